/*
 * Stores a box as its low and high corners and derives centre, size and half size on demand. The
 * point and box tests count the surface as inside, and they expect min to be no greater than max
 * on each axis.
 */
#pragma once
// Axis-aligned box in world space (metres).
#include "engine/core/Math.h"

#include <algorithm>

namespace strat {

struct Bounds {
    Vec3 min{0};
    Vec3 max{0};

    static Bounds FromCenterExtents(const Vec3& center, const Vec3& extents) {
        return {center - extents, center + extents};
    }
    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 size() const { return max - min; }
    Vec3 extents() const { return (max - min) * 0.5f; }
    bool Contains(const Vec3& p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
    }
    bool Intersects(const Bounds& o) const {
        return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y &&
               min.z <= o.max.z && o.min.z <= max.z;
    }
    // The point of the box nearest to p (p itself when inside).
    Vec3 ClosestPoint(const Vec3& p) const { return glm::clamp(p, min, max); }
    // A default Bounds is the single point at the origin, so growing one pulls the origin in.
    // Start from the first item, or from an inverted box.
    void Encapsulate(const Bounds& o) {
        min = glm::min(min, o.min);
        max = glm::max(max, o.max);
    }
    void Expand(float amount) {
        min -= Vec3(amount);
        max += Vec3(amount);
    }
};

} // namespace strat
