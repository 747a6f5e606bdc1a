#pragma once
// World-space primitive shapes and the exact tests between them. Trigger reports only need
// "do these overlap", so primitive pairs are answered here in closed form instead of by a
// general narrow phase; only triangle meshes go through Bullet.
#include "engine/physics/Bounds.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace strat::physics {

enum class ShapeKind : uint8_t { Sphere, Capsule, Box, Mesh };

struct ShapeGeo {
    ShapeKind kind = ShapeKind::Sphere;
    Vec3 center{0};
    // Unit axes of the shape's frame (box faces; axis[1] is the capsule's long axis).
    Vec3 axis[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vec3 half{0};      // box: half extents along the axes
    float radius = 0;  // sphere, capsule
    float segHalf = 0; // capsule: half length of the inner segment (0 for a sphere-like capsule)

    Vec3 segA() const { return center - axis[1] * segHalf; }
    Vec3 segB() const { return center + axis[1] * segHalf; }
};

ShapeGeo MakeSphere(const Vec3& center, float radius);
// The capsule's segment runs along `dir` (unit); total length is 2 * (segHalf + radius).
ShapeGeo MakeCapsule(const Vec3& center, const Vec3& dir, float segHalf, float radius);
ShapeGeo MakeBox(const Vec3& center, const Quat& rotation, const Vec3& half);
// The same box written over every field of `s` (the sync fills its records in place).
void PlaceBox(ShapeGeo& s, const Vec3& center, const Quat& rotation, const Vec3& half);

Bounds BoundsOf(const ShapeGeo& s); // not for meshes

// Strict overlap (touching surfaces do not overlap). Both shapes must be primitives.
inline bool Overlap(const ShapeGeo& a, const ShapeGeo& b);

// Squared distance helpers, exposed for tests.
inline float PointSegmentDist2(const Vec3& p, const Vec3& a, const Vec3& b) {
    const Vec3 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    float t = len2 > 0 ? glm::dot(p - a, ab) / len2 : 0.0f;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    const Vec3 d = p - (a + ab * t);
    return glm::dot(d, d);
}
float SegmentSegmentDist2(const Vec3& p0, const Vec3& p1, const Vec3& q0, const Vec3& q1);
Vec3 ClosestPointOnBox(const ShapeGeo& box, const Vec3& p);
float SegmentBoxDist2(const Vec3& a, const Vec3& b, const ShapeGeo& box);
bool BoxBox(const ShapeGeo& a, const ShapeGeo& b);

// Ray against a primitive; `dir` is unit length. A ray starting inside the shape does not hit
// it. On a hit within maxDist: distance along the ray and the outward surface normal.
bool RayShape(const ShapeGeo& s, const Vec3& origin, const Vec3& dir, float maxDist, float& dist,
              Vec3& normal);

bool OverlapSlow(const ShapeGeo& a, const ShapeGeo& b);

// For two spheres or capsules, the squared distance between their cores (a centre or a
// segment), which their radii then cover; false for other kinds.
inline bool CoreDist2(const ShapeGeo& a, const ShapeGeo& b, float& d2) {
    const bool aSphere = a.kind == ShapeKind::Sphere, bSphere = b.kind == ShapeKind::Sphere;
    if (aSphere && bSphere) {
        const Vec3 d = a.center - b.center;
        d2 = glm::dot(d, d);
    } else if (aSphere && b.kind == ShapeKind::Capsule) {
        d2 = PointSegmentDist2(a.center, b.segA(), b.segB());
    } else if (a.kind == ShapeKind::Capsule && bSphere) {
        d2 = PointSegmentDist2(b.center, a.segA(), a.segB());
    } else if (a.kind == ShapeKind::Capsule && b.kind == ShapeKind::Capsule) {
        d2 = SegmentSegmentDist2(a.segA(), a.segB(), b.segA(), b.segB());
    } else {
        return false;
    }
    return true;
}

// The pairs that trigger volumes meet most (spheres and capsules) are tested inline.
inline bool Overlap(const ShapeGeo& a, const ShapeGeo& b) {
    float d2;
    if (!CoreDist2(a, b, d2)) return OverlapSlow(a, b);
    const float r = a.radius + b.radius;
    return d2 < r * r;
}

// Overlap(a, b), and for spheres and capsules the surfaces' distance from turning the answer
// over: the gap between them, or how deep they overlap. -1 where that is not known (boxes).
inline bool OverlapGap(const ShapeGeo& a, const ShapeGeo& b, float& gap) {
    float d2;
    if (!CoreDist2(a, b, d2)) {
        gap = -1;
        return OverlapSlow(a, b);
    }
    const float r = a.radius + b.radius;
    gap = std::abs(std::sqrt(d2) - r);
    return d2 < r * r;
}

// How far any point of a sphere, capsule or box moved at most from `a` to `b`, given how far
// its centre went (its radius change included); infinite when the kind changed.
inline float MotionBound(const ShapeGeo& a, const ShapeGeo& b, float centreMoved) {
    if (a.kind != b.kind) return std::numeric_limits<float>::infinity();
    float m = centreMoved + std::abs(b.radius - a.radius);
    // Most shapes only move: their frame is read only when it turned or changed size.
    if (b.kind == ShapeKind::Capsule && (b.segHalf != a.segHalf || b.axis[1] != a.axis[1]))
        m += glm::length(b.axis[1] * b.segHalf - a.axis[1] * a.segHalf);
    if (b.kind == ShapeKind::Box && (b.half != a.half || b.axis[0] != a.axis[0] || b.axis[1] != a.axis[1]))
        for (int k = 0; k < 3; ++k) m += glm::length(b.axis[k] * b.half[k] - a.axis[k] * a.half[k]);
    return m;
}

} // namespace strat::physics
