/*
 * Computes rectangles from anchors, size and pivot, and keeps the layout fields and the object's
 * transform in step. Sizes are found by recursion: a rect asks its parent's layout rectangle,
 * which asks its own parent, up to a screen-space canvas or an object that is no part of a UI.
 * Applying a layout compares fields and transform with what the last one recorded, settles which
 * side changed, writes the transform and records again.
 */
#include "engine/ui/UiRect.h"

#include "engine/core/ComponentType.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"

#include <cmath>

namespace strat {

namespace {
// Result lies above -180 and up to 180: 270 gives -90, and -180 gives 180.
float WrapDegrees(float d) {
    d = std::fmod(d, 360.0f);
    if (d > 180) d -= 360;
    if (d <= -180) d += 360;
    return d;
}
Canvas* ScreenCanvasOn(const SceneObject& o) {
    Canvas* c = o.GetComponent<Canvas>();
    return c && c->screenSpace() ? c : nullptr;
}
} // namespace

std::optional<Rect> LayoutRectOf(const SceneObject& o) {
    // Tested before the rect, since a screen-space canvas's size overrules a UiRect on the same
    // object.
    if (Canvas* c = ScreenCanvasOn(o)) return Rect{Vec2(0), c->size()};
    if (UiRect* r = o.GetComponent<UiRect>()) return r->rect();
    if (o.GetComponent<Canvas>()) return Rect{}; // a world-space canvas without a rect: a point
    return std::nullopt;
}

Rect UiRect::RectIn(const std::optional<Rect>& parentRect) const {
    // In a parent 200 wide, anchors 0 to 1 with Size -20 give 180; equal anchors leave just Size.
    const Vec2 s = parentRect ? parentRect->size * (AnchorMax - AnchorMin) + Size : Size;
    return {-Pivot * s, s};
}

Vec2 UiRect::size() const {
    if (Canvas* c = ScreenCanvasOn(object())) return c->size();
    if (const SceneObject* p = object().parent())
        if (auto pr = LayoutRectOf(*p)) return pr->size * (AnchorMax - AnchorMin) + Size;
    return Size;
}

Rect UiRect::rect() const {
    const Vec2 s = size();
    if (ScreenCanvasOn(object())) return {Vec2(0), s};
    return {-Pivot * s, s};
}

void UiRect::SetAnchoredPosition(Vec2 p) {
    AnchoredPosition = p;
    Apply();
}

void UiRect::SetSize(Vec2 s) {
    Size = s;
    Apply();
}

void UiRect::GetWorldCorners(Vec3 out[4]) const {
    const Rect r = rect();
    const Mat4 m = object().localToWorld();
    const Vec2 c[4] = {r.min, {r.max().x, r.min.y}, r.max(), {r.min.x, r.max().y}};
    for (int i = 0; i < 4; ++i) out[i] = Vec3(m * Vec4(c[i], 0, 1));
}

void UiRect::Apply() {
    SceneObject& o = object();
    if (o.GetComponent<Canvas>()) return; // canvases place themselves or are placed in the world
    const SceneObject* parent = o.parent();
    ApplyIn(parent ? LayoutRectOf(*parent) : std::nullopt);
}

void UiRect::ApplyIn(const std::optional<Rect>& pr) {
    SceneObject& o = object();
    // Returns before applied_ is set, so the first layout under a UI parent still counts as the
    // first.
    if (!pr) return;
    // With a parent from -100, 200 wide, anchors 0 to 0.5 and pivot 0.5, the reference is -100 +
    // 200 * 0.25 = -50.
    const Vec2 ref = pr->min + pr->size * (AnchorMin + (AnchorMax - AnchorMin) * Pivot);

    const bool positionEdited = applied_ && AnchoredPosition != appliedPosition_;
    const bool rotationEdited = applied_ && Rotation != appliedRotation_;
    const bool moved = applied_ && o.poseVersion() != appliedVersion_;
    if (!applied_) {
        // Depth is no layout field, so it is remembered here and put back with every position
        // written.
        z_ = o.localPosition().z;
        // A rotation given on the transform stands unless the field says otherwise.
        if (Rotation == 0) Rotation = WrapDegrees(math::ToEuler(o.localRotation()).z);
    } else if (moved) {
        if (!positionEdited) {
            // The inverse of the sum below, so an adopted position comes out where the transform
            // already is.
            AnchoredPosition = Vec2(o.localPosition()) - ref;
            z_ = o.localPosition().z;
        }
        if (!rotationEdited) Rotation = WrapDegrees(math::ToEuler(o.localRotation()).z);
    }
    const Vec3 want(ref + AnchoredPosition, z_);
    if (o.localPosition() != want) o.SetLocalPosition(want);
    if (!applied_ || rotationEdited || moved) {
        const Quat q = math::Euler(0, 0, Rotation);
        // The tolerance absorbs rounding from the trip through Euler angles.
        if (math::QuatAngle(q, o.localRotation()) > 1e-3f) o.SetLocalRotation(q);
    }
    applied_ = true;
    // Read after the writes above, so the layout's own changes do not pass for a move next time.
    appliedVersion_ = o.poseVersion();
    appliedPosition_ = AnchoredPosition;
    appliedRotation_ = Rotation;
}

STRAT_REGISTER_COMPONENT(UiRect)

} // namespace strat
