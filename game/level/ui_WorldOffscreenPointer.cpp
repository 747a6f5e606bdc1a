/*
 * Makes one arrow from the template at start, then on each tick asks Place where it belongs and
 * either moves it or hides it. Place works only from its arguments: it projects the point, reports
 * false when that falls inside the pixel rectangle, and otherwise clamps it to the nearest edge.
 * The arrow is also hidden while the target, camera or parent is missing.
 */
#include "game/level/ui_WorldOffscreenPointer.h"

#include "engine/render/Camera.h"
#include "engine/ui/UiRect.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace strat {

STRAT_REGISTER_COMPONENT(ui_WorldOffscreenPointer)

void ui_WorldOffscreenPointer::OnStart() {
    // An assigned parent wins over the tagged canvas; with neither, no arrow is made and OnTick
    // has nothing to move.
    if (!PointerParent)
        if (SceneObject* canvas = world().FindWithTag("OffscreenPointerCanvas"))
            PointerParent = canvas->GetComponent<UiRect>();
    if (UiRect* parent = PointerParent.get(); parent && PointerTemplate)
        Pointer = world().Instantiate(*PointerTemplate, &parent->object());
}

void ui_WorldOffscreenPointer::OnDisabled() {
    if (Pointer) Pointer->SetActive(false);
}

bool ui_WorldOffscreenPointer::Place(const Camera& camera, Vec3 world, Vec2 parentSize, Vec2& anchored,
                                     float& rotation) {
    const Vec2 screen(float(camera.pixelWidth()), float(camera.pixelHeight()));
    Vec3 s = camera.WorldToScreen(world);
    if (s.z < 0) {
        const SceneObject& eye = camera.object();
        const Vec3 forward = eye.forward();
        const Vec3 offset = world - eye.position();
        // Taking away the part along forward leaves the part at right angles to it: forward (0, 0,
        // 1) and offset (3, 1, -5) give (3, 1, 0). Dividing by the squared length allows a forward
        // that isn't of unit length, and one near zero skips the division.
        const Vec3 side = glm::dot(forward, forward) < std::numeric_limits<float>::min()
                              ? offset
                              : offset - forward * (glm::dot(offset, forward) / glm::dot(forward, forward));
        s = camera.WorldToScreen(side + eye.position() + forward * 8.0f);
    }
    if (s.x >= 0 && s.x <= screen.x && s.y >= 0 && s.y <= screen.y) return false;
    const Vec2 c(std::clamp(s.x, 0.0f, screen.x), std::clamp(s.y, 0.0f, screen.y));
    // Rescales pixels to the parent's units: x 960 of 1920 in a parent 800 wide gives 400.
    anchored = Vec2(c.x / screen.x * parentSize.x, c.y / screen.y * parentSize.y);
    // Runs from the point back to the edge, because the resting arrow points down and it is its
    // upper end that gets turned onto v. A point off the right edge gives a v to the left and a
    // rotation of +90.
    const Vec2 v = c - Vec2(s.x, s.y);
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    const float a = length < 1e-15f ? 0.0f : math::Angle(Vec3(v, 0), Vec3(0, 1, 0));
    rotation = v.x > 0 ? -a : a;
    return true;
}

void ui_WorldOffscreenPointer::OnTick() {
    SceneObject* arrow = Pointer.get();
    const SceneObject* target = PointedObject.get();
    const Camera* camera = Camera::Main(world());
    const UiRect* parent = PointerParent.get();
    if (!arrow) return;
    if (!target || !target->activeInTree() || !camera || !parent) {
        arrow->SetActive(false);
        return;
    }
    Vec2 anchored{0};
    float rotation = 0;
    if (!Place(*camera, target->position(), parent->size(), anchored, rotation)) {
        arrow->SetActive(false);
        return;
    }
    arrow->SetActive(true);
    if (UiRect* rect = arrow->GetComponent<UiRect>()) {
        rect->Rotation = rotation;
        rect->SetAnchoredPosition(anchored);
    }
}

} // namespace strat
