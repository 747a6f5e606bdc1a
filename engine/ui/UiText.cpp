/*
 * Measures its string and, when drawn, turns the glyph quads that the default font lays out in the
 * element's rectangle into world-space quads in the draw list.
 */
#include "engine/ui/UiText.h"

#include "engine/core/ComponentType.h"

namespace strat {

Vec2 UiText::preferredSize() const { return Font::Default().Measure(Text, FontSize, LineSpacing); }

void UiText::Populate(UiDrawContext& ctx) {
    UiRect* r = rect();
    const Font& font = Font::Default();
    const strat::Color c = Multiply(Color, tint_);
    if (!r || Text.empty() || !font.loaded() || c.a <= 0) return;
    const Rect rc = r->rect();
    const Vec4 color = c.ToVec4();
    ctx.list->Use(&font.atlas(), ctx.pass);
    font.Layout(Text, FontSize, rc.min, rc.size, Alignment, Wrap, LineSpacing, [&](const Font::Quad& q) {
        // Corners and texture coordinates run in the same order round the quad, so each corner
        // keeps its own part of the glyph.
        const Vec3 p[4] = {
            Vec3(ctx.toWorld * Vec4(q.min, 0, 1)), Vec3(ctx.toWorld * Vec4(q.max.x, q.min.y, 0, 1)),
            Vec3(ctx.toWorld * Vec4(q.max, 0, 1)), Vec3(ctx.toWorld * Vec4(q.min.x, q.max.y, 0, 1))};
        const Vec2 uv[4] = {q.uvMin, {q.uvMax.x, q.uvMin.y}, q.uvMax, {q.uvMin.x, q.uvMax.y}};
        ctx.list->Quad(p, uv, color);
    });
}

STRAT_REGISTER_COMPONENT(UiText)

} // namespace strat
