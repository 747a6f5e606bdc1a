/*
 * Measures signed angles and distances in the X-Z plane and turns objects by them; LookXZ feeds
 * the angle from AngleXZ straight into a turn about Y.
 */
#include "game/core/Transform_Extension.h"

#include <algorithm>
#include <cmath>

namespace strat {

float Transform_Extension::AngleXZ(const SceneObject& transform, const Vec3& target) {
    const Vec3 p = transform.position();
    const Vec3 fwd = transform.forward();
    const float dx = target.x - p.x, dz = target.z - p.z;
    const float fx = fwd.x, fz = fwd.z;
    const float n = std::sqrt((dx * dx + dz * dz) * (fx * fx + fz * fz));
    // The tiny-n case avoids dividing by zero when the target is directly above or below or the
    // forward is vertical. The clamp stops rounding from pushing the cosine past 1, where acos
    // gives NaN.
    const float angle =
        n < 1e-15f ? 0.0f : std::acos(std::clamp((dx * fx + dz * fz) / n, -1.0f, 1.0f)) * 57.29578f;
    // Facing +Z (fx 0, fz 1) with the target at dx 1, dz 0, this is 1, so the angle is +90.
    const float sign = dx * fz - dz * fx >= 0 ? 1.0f : -1.0f;
    return sign * angle;
}

void Transform_Extension::LookXZ(SceneObject& transform, const Vec3& target) {
    const float angle = AngleXZ(transform, target);
    // A turn about world up, applied after the current rotation, leaves pitch and roll alone.
    transform.SetRotation(math::AngleAxis(angle, {0, 1, 0}) * transform.rotation());
}

float Transform_Extension::DistanceXZ(const SceneObject& transform, const Vec3& point) {
    const Vec3 p = transform.position();
    return std::sqrt((p.x - point.x) * (p.x - point.x) + (p.z - point.z) * (p.z - point.z));
}

} // namespace strat
