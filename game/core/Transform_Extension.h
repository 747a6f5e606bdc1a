#pragma once
// Turning and measuring in the ground plane (X-Z). A positive angle is a turn from +Z towards +X,
// clockwise seen from above: a target to the right of the forward direction.
#include "engine/core/SceneObject.h"

namespace strat {

class Transform_Extension {
public:
    // Signed angle in degrees from the object's forward to the target, in the ground plane;
    // 0 when the target is at the object's own ground position, +180 straight behind.
    static float AngleXZ(const SceneObject& transform, const Vec3& target);
    // Turn about world up until the object faces the target in the ground plane; pitch and roll kept.
    static void LookXZ(SceneObject& transform, const Vec3& target);
    static void LookXZ(SceneObject& transform, const SceneObject& target) {
        LookXZ(transform, target.position());
    }
    static void Rotate_LookTargetXZ(SceneObject& transform, const Vec3& target) { LookXZ(transform, target); }
    static void Rotate_LookTargetXZ(SceneObject& transform, const SceneObject& target) {
        LookXZ(transform, target.position());
    }
    static float DistanceXZ(const SceneObject& transform, const Vec3& point);
};

} // namespace strat
