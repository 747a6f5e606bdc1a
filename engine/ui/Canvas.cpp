/*
 * Fits screen-space canvases to the screen by way of their object's scale. scaleFactor works out
 * the pixels per unit from the current screen, size divides the screen by it, and Apply writes it
 * to the transform. World-space canvases keep their own transform and take their size from a
 * UiRect.
 */
#include "engine/ui/Canvas.h"

#include "engine/core/ComponentType.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

namespace strat {

float Canvas::scaleFactor() const {
    if (!screenSpace() || ReferenceResolution.x <= 0 || ReferenceResolution.y <= 0) return 1;
    const Vec2 screen = world().System<Screen>().size();
    if (screen.x <= 0 || screen.y <= 0) return 1;
    if (ScaleMode == CanvasScale::Fit)
        return std::min(screen.x / ReferenceResolution.x, screen.y / ReferenceResolution.y);
    // Blending in log space keeps the scale between the two ratios symmetric.
    const float w = std::log2(screen.x / ReferenceResolution.x);
    const float h = std::log2(screen.y / ReferenceResolution.y);
    // With width ratio 2, height ratio 0.5 and an even blend, the logs 1 and -1 meet at 0, giving
    // scale 1; a plain average would give 1.25.
    return std::exp2(w + (h - w) * std::clamp(MatchWidthOrHeight, 0.0f, 1.0f));
}

Vec2 Canvas::size() const {
    if (screenSpace()) return world().System<Screen>().size() / scaleFactor();
    if (UiRect* r = object().GetComponent<UiRect>()) return r->Size;
    return Vec2(0);
}

void Canvas::Apply() {
    if (!screenSpace()) return;
    SceneObject& o = object();
    const float s = scaleFactor();
    // Each setter is called only on a difference, so repeated calls leave a settled canvas
    // untouched.
    if (o.localPosition() != Vec3(0)) o.SetLocalPosition(Vec3(0));
    if (o.localRotation() != Quat(1, 0, 0, 0)) o.SetLocalRotation(Quat(1, 0, 0, 0));
    if (o.localScale() != Vec3(s, s, 1)) o.SetLocalScale(Vec3(s, s, 1));
}

// Placed by the UI system's layout, not here: code adding a canvas sets its mode afterwards.
void Canvas::OnEnabled() { world().System<UiSystem>().Add(this); }
void Canvas::OnDisabled() { world().System<UiSystem>().Remove(this); }

STRAT_REGISTER_COMPONENT(Canvas)

} // namespace strat
