/*
 * Emits an image as one quad, cropping the rectangle and its texture coordinates by the same
 * fraction, so a partial fill cuts the picture instead of squeezing it.
 */
#include "engine/ui/UiImage.h"

#include "engine/core/ComponentType.h"

#include "engine/render/Texture.h"

#include <algorithm>

namespace strat {

void UiImage::Populate(UiDrawContext& ctx) {
    UiRect* r = rect();
    if (!r) return;
    const float fill = std::clamp(FillAmount, 0.0f, 1.0f);
    const strat::Color c = Multiply(Color, tint_);
    if (fill <= 0 || c.a <= 0) return;
    // The lookup is repeated only when the name changes, and a null result is kept too.
    if (!resolvedOnce_ || resolved_ != Texture) {
        resolved_ = Texture;
        resolvedOnce_ = true;
        texture_ = ctx.textures ? ctx.textures->Find(Texture) : nullptr;
    }
    const Rect rc = r->rect();
    Vec2 mn = rc.min, mx = rc.max(), uv0{0, 0}, uv1{1, 1};
    const int axis = FillMethod == FillMethod::Horizontal ? 0 : 1;
    if (fill < 1) {
        if (FillOrigin == FillOrigin::Start) {
            mx[axis] = mn[axis] + rc.size[axis] * fill;
            uv1[axis] = fill;
        } else {
            // With x from 0 to 100 and a fill of 0.25, this leaves x 75 to 100 and u 0.75 to 1.
            mn[axis] = mx[axis] - rc.size[axis] * fill;
            uv0[axis] = 1 - fill;
        }
    }
    const Vec2 corners[4] = {mn, {mx.x, mn.y}, mx, {mn.x, mx.y}};
    const Vec2 uv[4] = {uv0, {uv1.x, uv0.y}, uv1, {uv0.x, uv1.y}};
    ctx.Quad(corners, uv, c, texture_);
}

STRAT_REGISTER_COMPONENT(UiImage)

} // namespace strat
