/*
 * Answers overlap, distance and ray questions about spheres, capsules and boxes in closed form. A
 * sphere is treated as a point with a radius and a capsule as a segment with a radius, so their
 * overlap tests compare a squared core distance with a squared radius and need no square root.
 * Boxes are handled by moving points and directions into the box's own frame, where its faces lie
 * at plus and minus half. OverlapSlow() and RayShape() pick the method by shape kind, and both
 * answer false for meshes.
 */
#include "engine/physics/Geometry.h"

#include <algorithm>
#include <cmath>

namespace strat::physics {

ShapeGeo MakeSphere(const Vec3& center, float radius) {
    ShapeGeo s;
    s.kind = ShapeKind::Sphere;
    s.center = center;
    s.radius = radius;
    return s;
}

ShapeGeo MakeCapsule(const Vec3& center, const Vec3& dir, float segHalf, float radius) {
    ShapeGeo s;
    s.kind = ShapeKind::Capsule;
    s.center = center;
    // The other two axes keep their defaults and need not be perpendicular to dir; the capsule
    // code here reads only axis[1].
    s.axis[1] = dir;
    s.segHalf = segHalf;
    s.radius = radius;
    return s;
}

void PlaceBox(ShapeGeo& s, const Vec3& center, const Quat& rotation, const Vec3& half) {
    s.kind = ShapeKind::Box;
    s.center = center;
    // The matrix columns are the box's axes in world space.
    const glm::mat3 m = glm::mat3_cast(rotation);
    s.axis[0] = m[0];
    s.axis[1] = m[1];
    s.axis[2] = m[2];
    s.half = half;
    s.radius = 0;
    s.segHalf = 0;
}

ShapeGeo MakeBox(const Vec3& center, const Quat& rotation, const Vec3& half) {
    ShapeGeo s;
    PlaceBox(s, center, rotation, half);
    return s;
}

Bounds BoundsOf(const ShapeGeo& s) {
    switch (s.kind) {
    case ShapeKind::Sphere:
        return Bounds::FromCenterExtents(s.center, Vec3(s.radius));
    case ShapeKind::Capsule: {
        const Vec3 e = glm::abs(s.axis[1]) * s.segHalf + Vec3(s.radius);
        return Bounds::FromCenterExtents(s.center, e);
    }
    case ShapeKind::Box: {
        // Adds up how far the three half edges reach along each world axis. A box with half
        // extents of 1 turned 45 degrees about Y reaches 0.707 + 0.707 = 1.414 in X and Z and
        // still 1 in Y.
        const Vec3 e =
            glm::abs(s.axis[0]) * s.half.x + glm::abs(s.axis[1]) * s.half.y + glm::abs(s.axis[2]) * s.half.z;
        return Bounds::FromCenterExtents(s.center, e);
    }
    case ShapeKind::Mesh:
        break;
    }
    return Bounds::FromCenterExtents(s.center, Vec3(0));
}

// Parameters s and t run from 0 to 1 along the first and second segment. The method finds the best
// s for the unbounded second line, derives t from it, and if t leaves its range, pins t to that
// end and solves s again.
float SegmentSegmentDist2(const Vec3& p0, const Vec3& p1, const Vec3& q0, const Vec3& q1) {
    // Closest points of two segments, degenerate segments included.
    const Vec3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
    const float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
    constexpr float kEps = 1e-12f;
    float s, t;
    // Both segments are points, so neither division below would be possible.
    if (a <= kEps && e <= kEps) { return glm::dot(r, r); }
    if (a <= kEps) {
        s = 0;
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = glm::dot(d1, r);
        if (e <= kEps) {
            t = 0;
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = glm::dot(d1, d2);
            const float denom = a * e - b * b;
            // Parallel segments have no unique answer, so s starts at 0 and the t clamp corrects
            // it. For (0,0,0)-(1,0,0) and (3,1,0)-(5,1,0), t comes out as -1.5 and is pinned to 0,
            // s becomes 1, and the squared distance is 4 + 1 = 5.
            s = denom > kEps ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    const Vec3 d = (p0 + d1 * s) - (q0 + d2 * t);
    return glm::dot(d, d);
}

namespace {
Vec3 ToLocal(const ShapeGeo& box, const Vec3& p) {
    const Vec3 d = p - box.center;
    return {glm::dot(d, box.axis[0]), glm::dot(d, box.axis[1]), glm::dot(d, box.axis[2])};
}
Vec3 DirToLocal(const ShapeGeo& box, const Vec3& d) {
    return {glm::dot(d, box.axis[0]), glm::dot(d, box.axis[1]), glm::dot(d, box.axis[2])};
}
Vec3 ToWorld(const ShapeGeo& box, const Vec3& l) {
    return box.center + box.axis[0] * l.x + box.axis[1] * l.y + box.axis[2] * l.z;
}
} // namespace

Vec3 ClosestPointOnBox(const ShapeGeo& box, const Vec3& p) {
    // A point inside is unchanged by the clamp, so its distance to the box is 0.
    const Vec3 l = glm::clamp(ToLocal(box, p), -box.half, box.half);
    return ToWorld(box, l);
}

float SegmentBoxDist2(const Vec3& a, const Vec3& b, const ShapeGeo& box) {
    // The squared distance along the segment is convex and quadratic between the points where
    // the segment crosses a face plane: minimise each piece in closed form.
    const Vec3 p = ToLocal(box, a);
    const Vec3 d = DirToLocal(box, b - a);
    // Room for both ends of the segment plus at most two face crossings on each of the three axes.
    float cuts[8];
    int n = 0;
    cuts[n++] = 0;
    for (int i = 0; i < 3; ++i) {
        // The segment runs parallel to this pair of faces, so it has no crossing and the division
        // would blow up.
        if (std::abs(d[i]) < 1e-12f) continue;
        for (float side : {-1.0f, 1.0f}) {
            const float t = (side * box.half[i] - p[i]) / d[i];
            if (t > 0 && t < 1) cuts[n++] = t;
        }
    }
    cuts[n++] = 1;
    std::sort(cuts, cuts + n);
    float best = std::numeric_limits<float>::max();
    for (int k = 0; k + 1 < n; ++k) {
        const float t0 = cuts[k], t1 = cuts[k + 1];
        // No face plane is crossed within a piece, so its midpoint tells which side of the box the
        // whole piece lies on. An axis on which it lies between the faces adds no distance.
        const float tm = (t0 + t1) * 0.5f;
        float qa = 0, qb = 0, qc = 0;
        for (int i = 0; i < 3; ++i) {
            const float at = p[i] + tm * d[i];
            float c0;
            if (at > box.half[i])
                c0 = p[i] - box.half[i];
            else if (at < -box.half[i])
                c0 = p[i] + box.half[i];
            else
                continue;
            qa += d[i] * d[i];
            qb += 2 * c0 * d[i];
            qc += c0 * c0;
        }
        // Takes the lowest point of the parabola, held within the piece. When qa is 0 the distance
        // is constant, so any t will do. With half extents of 1, the segment (-3,2,0)-(3,2,0) is
        // cut at 1/3 and 2/3, and the middle piece gives 1.
        const float t = qa > 0 ? std::clamp(-qb / (2 * qa), t0, t1) : t0;
        best = std::min(best, (qa * t + qb) * t + qc);
    }
    // Rounding can push a distance of zero slightly negative.
    return std::max(best, 0.0f);
}

bool BoxBox(const ShapeGeo& a, const ShapeGeo& b) {
    // Separating axes: 3 + 3 face normals and 9 edge cross products.
    float R[3][3], AR[3][3];
    constexpr float kEps = 1e-6f;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // R holds b's axes as seen from a, so the tests below need only dot products already
            // at hand.
            R[i][j] = glm::dot(a.axis[i], b.axis[j]);
            // Nearly parallel edges have a cross product close to zero, where rounding noise alone
            // could look like a gap. The small addition prevents that.
            AR[i][j] = std::abs(R[i][j]) + kEps;
        }
    const Vec3 tw = b.center - a.center;
    const float t[3] = {glm::dot(tw, a.axis[0]), glm::dot(tw, a.axis[1]), glm::dot(tw, a.axis[2])};
    const Vec3& ea = a.half;
    const Vec3& eb = b.half;
    // On each candidate axis the boxes are apart when the centre distance reaches the sum of their
    // projected half sizes; one such axis settles it.
    for (int i = 0; i < 3; ++i) {
        const float ra = ea[i], rb = eb[0] * AR[i][0] + eb[1] * AR[i][1] + eb[2] * AR[i][2];
        if (std::abs(t[i]) >= ra + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {
        const float ra = ea[0] * AR[0][j] + ea[1] * AR[1][j] + ea[2] * AR[2][j], rb = eb[j];
        if (std::abs(t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j]) >= ra + rb) return false;
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            const float ra = ea[i1] * AR[i2][j] + ea[i2] * AR[i1][j];
            const float rb = eb[j1] * AR[i][j2] + eb[j2] * AR[i][j1];
            // The cross product is left unnormalised, because its length scales both sides of the
            // comparison equally.
            if (std::abs(t[i2] * R[i1][j] - t[i1] * R[i2][j]) >= ra + rb) return false;
        }
    }
    return true;
}

bool OverlapSlow(const ShapeGeo& a, const ShapeGeo& b) {
    // Orders the pair by kind, so the cases below handle each combination once. This depends on
    // the order of the ShapeKind values: a new kind needs its pairs placed accordingly.
    if (int(a.kind) > int(b.kind)) return OverlapSlow(b, a);
    switch (a.kind) {
    case ShapeKind::Sphere: {
        const float r = a.radius + b.radius;
        switch (b.kind) {
        case ShapeKind::Sphere: {
            const Vec3 d = a.center - b.center;
            return glm::dot(d, d) < r * r;
        }
        case ShapeKind::Capsule:
            return PointSegmentDist2(a.center, b.segA(), b.segB()) < r * r;
        case ShapeKind::Box: {
            const Vec3 d = a.center - ClosestPointOnBox(b, a.center);
            // A sphere centred inside the box has distance 0 and overlaps whenever its radius is
            // not 0.
            return glm::dot(d, d) < a.radius * a.radius;
        }
        default:
            return false;
        }
    }
    case ShapeKind::Capsule: {
        if (b.kind == ShapeKind::Capsule) {
            const float r = a.radius + b.radius;
            return SegmentSegmentDist2(a.segA(), a.segB(), b.segA(), b.segB()) < r * r;
        }
        if (b.kind == ShapeKind::Box) return SegmentBoxDist2(a.segA(), a.segB(), b) < a.radius * a.radius;
        return false;
    }
    case ShapeKind::Box:
        return b.kind == ShapeKind::Box && BoxBox(a, b);
    case ShapeKind::Mesh:
        return false;
    }
    return false;
}

namespace {
// Solves t * t + 2 * b * t + cc = 0 for a unit direction and takes the smaller root, the entry
// point. From (-3,0,0) along +X towards a unit sphere at the origin, b is -3, cc is 8, disc is 1
// and t is 2. On a miss t is left untouched.
bool RaySphere(const Vec3& c, float r, const Vec3& o, const Vec3& d, float& t) {
    const Vec3 m = o - c;
    const float b = glm::dot(m, d);
    const float cc = glm::dot(m, m) - r * r;
    if (cc <= 0) return false; // starts inside
    // The start is outside and the ray heads away from the centre.
    if (b > 0) return false;
    const float disc = b * b - cc;
    if (disc < 0) return false;
    t = -b - std::sqrt(disc);
    return true;
}
} // namespace

bool RayShape(const ShapeGeo& s, const Vec3& o, const Vec3& d, float maxDist, float& dist, Vec3& normal) {
    float t = 0;
    switch (s.kind) {
    case ShapeKind::Sphere:
        if (!RaySphere(s.center, s.radius, o, d, t) || t > maxDist) return false;
        dist = t;
        normal = glm::normalize(o + d * t - s.center);
        return true;
    case ShapeKind::Capsule: {
        const Vec3 pa = s.segA(), pb = s.segB();
        if (PointSegmentDist2(o, pa, pb) <= s.radius * s.radius) return false;
        const Vec3 ba = pb - pa, oa = o - pa;
        const float baba = glm::dot(ba, ba);
        bool hit = false;
        // Tries the side first, as an infinite cylinder around the segment. Both end spheres lie
        // within that cylinder, so an entry between the ends comes before any cap hit.
        if (baba > 1e-12f) {
            const float bard = glm::dot(ba, d), baoa = glm::dot(ba, oa), rdoa = glm::dot(d, oa),
                        oaoa = glm::dot(oa, oa);
            const float qa = baba - bard * bard;
            const float qb = baba * rdoa - baoa * bard;
            const float qc = baba * oaoa - baoa * baoa - s.radius * s.radius * baba;
            const float h = qb * qb - qa * qc;
            // A ray along the capsule's axis makes qa vanish and can only enter through a cap.
            if (qa > 1e-12f && h >= 0) {
                const float tc = (-qb - std::sqrt(h)) / qa;
                const float y = baoa + tc * bard;
                // Here y is the position along the segment scaled by its length, so 0 to baba
                // spans the part between the caps.
                if (y > 0 && y < baba && tc >= 0) {
                    t = tc;
                    hit = true;
                }
            }
        }
        if (!hit) {
            float t1 = 0, t2 = 0;
            const bool h1 = RaySphere(pa, s.radius, o, d, t1), h2 = RaySphere(pb, s.radius, o, d, t2);
            if (!h1 && !h2) return false;
            t = h1 && h2 ? std::min(t1, t2) : (h1 ? t1 : t2);
        }
        if (t > maxDist) return false;
        const Vec3 p = o + d * t;
        const Vec3 ab = pb - pa;
        const float len2 = glm::dot(ab, ab);
        // The normal points from the nearest core point to the hit, which suits side and caps
        // alike. A zero-length segment uses its single point.
        const float u = len2 > 0 ? std::clamp(glm::dot(p - pa, ab) / len2, 0.0f, 1.0f) : 0.0f;
        dist = t;
        normal = glm::normalize(p - (pa + ab * u));
        return true;
    }
    case ShapeKind::Box: {
        const Vec3 lo = ToLocal(s, o), ld = DirToLocal(s, d);
        // Intersects the ray's intervals between the three pairs of faces: tmin is the latest
        // entry and tmax the earliest exit. With half extents of 1, a start at (-3,0,0) and
        // direction +X, the X pair gives 2 to 4, so the hit is at 2 with normal -axis[0].
        float tmin = -std::numeric_limits<float>::max(), tmax = std::numeric_limits<float>::max();
        int axis = -1;
        float sign = 0;
        for (int i = 0; i < 3; ++i) {
            if (std::abs(ld[i]) < 1e-12f) {
                // A ray parallel to these faces stays between them or misses altogether; running
                // exactly along a face counts as a miss.
                if (lo[i] <= -s.half[i] || lo[i] >= s.half[i]) return false;
                continue;
            }
            float t0 = (-s.half[i] - lo[i]) / ld[i], t1 = (s.half[i] - lo[i]) / ld[i];
            // Moving in the positive direction enters through the low face, whose normal is
            // negative. The swap marks the opposite case.
            float sg = -1;
            if (t0 > t1) {
                std::swap(t0, t1);
                sg = 1;
            }
            if (t0 > tmin) {
                tmin = t0;
                axis = i;
                sign = sg;
            }
            tmax = std::min(tmax, t1);
            if (tmin > tmax) return false;
        }
        // A negative tmin also covers a box that lies wholly behind the start.
        if (axis < 0 || tmin < 0 || tmin > maxDist) return false; // inside, or no entry face
        dist = tmin;
        normal = s.axis[axis] * sign;
        return true;
    }
    case ShapeKind::Mesh:
        return false;
    }
    return false;
}

} // namespace strat::physics
