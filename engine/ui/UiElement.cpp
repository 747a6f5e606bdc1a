/*
 * Transforms an element's flat local quad into world space and queues it under its texture and
 * pass.
 */
#include "engine/ui/UiElement.h"

namespace strat {

void UiDrawContext::Quad(const Vec2 corners[4], const Vec2 uv[4], const Color& color,
                         const Texture* texture) {
    Vec3 p[4];
    for (int i = 0; i < 4; ++i) p[i] = Vec3(toWorld * Vec4(corners[i], 0, 1));
    list->Use(texture, pass);
    list->Quad(p, uv, color.ToVec4());
}

} // namespace strat
