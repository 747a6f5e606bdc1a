#pragma once
// An arrow at the screen edge pointing at an object outside the view (a wave spawner). The
// arrow is a copy of PointerTemplate under PointerParent, or under the rectangle of the object
// tagged "OffscreenPointerCanvas" when no parent is set; it is hidden while the object is on
// screen. The template's arrow points down (-y) at rest and its rect is anchored at the
// parent's bottom-left.
#include "engine/core/Math.h"
#include "engine/core/World.h"

namespace strat {

class UiRect;
class Camera;

class ui_WorldOffscreenPointer : public Component {
public:
    Ref<SceneObject> PointedObject;
    Ref<UiRect> PointerParent; // may be empty
    Ref<SceneObject> PointerTemplate;
    Ref<SceneObject> Pointer; // the arrow made from the template

    void Reflect(Reflector& r) override {
        r("PointedObject", PointedObject)("PointerParent", PointerParent)("PointerTemplate", PointerTemplate);
    }
    void OnStart() override;
    void OnDisabled() override;
    void OnTick() override;

    // Where the arrow goes for a world point seen by the camera: false when the point counts
    // as on screen. `anchored` is in the parent's units, `rotation` degrees about the screen
    // normal. A point behind the camera is taken at its sideways and vertical offset 8 units in
    // front of it.
    static bool Place(const Camera& camera, Vec3 world, Vec2 parentSize, Vec2& anchored, float& rotation);
};

} // namespace strat
