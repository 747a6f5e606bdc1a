// Overlap queries and ray casts over the physics world's spatial indexes.
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PhysicsWorldImpl.h"

#include <algorithm>
#include <cmath>

namespace strat {

namespace {
using Impl = PhysicsWorld::Impl;

// Two stages: the indexes give candidates whose boxes meet the shape's bounds, then an exact test
// decides. Previous contents of out are dropped, and the count returned is its new size. Hits
// gather in m.found, scratch space shared by the whole world, so one call must finish before
// another starts.
int Collect(Impl& m, const physics::ShapeGeo& shape, uint32_t layerMask, std::vector<Collider*>& out,
            bool includeTriggers) {
    out.clear();
    m.BuildIndexes();
    m.found.clear();
    m.QueryAll(physics::BoundsOf(shape), layerMask, true, [&](const physics::IndexItem& it) {
        const Impl::Proxy& p = m.proxies[it.id];
        // An indexed proxy can have lost its collider or be queued for destruction, so the record
        // is checked again here.
        if (!p.collider || p.dead || (p.trigger && !includeTriggers)) return;
        // A mesh proxy's geo holds just its kind and centre, so its triangles have to be tested
        // through ShapeVsMesh.
        const bool hit = p.desc.kind == physics::ShapeKind::Mesh ? m.ShapeVsMesh(shape, p)
                                                                 : physics::Overlap(shape, p.geo);
        if (hit) m.found.push_back({p.serial, p.collider});
    });
    // Serials are handed out at registration, so sorting by them makes the result independent of
    // the order in which the indexes are visited.
    std::sort(m.found.begin(), m.found.end(),
              [](const Impl::Found& a, const Impl::Found& b) { return a.serial < b.serial; });
    for (const Impl::Found& f : m.found) out.push_back(f.collider);
    return int(out.size());
}

// Entry and exit distances of a ray through a box; false when it misses.
bool RayBox(const Bounds& b, const Vec3& o, const Vec3& d, float& t0, float& t1) {
    // Starting at 0 rejects boxes wholly behind the origin and gives an entry distance of 0 when
    // the origin is inside.
    t0 = 0;
    t1 = std::numeric_limits<float>::max();
    for (int i = 0; i < 3; ++i) {
        // Nearly parallel to this pair of faces: dividing would blow up, and the origin alone
        // tells whether the ray lies between them.
        if (std::abs(d[i]) < 1e-12f) {
            if (o[i] < b.min[i] || o[i] > b.max[i]) return false;
            continue;
        }
        float a = (b.min[i] - o[i]) / d[i], c = (b.max[i] - o[i]) / d[i];
        // A negative direction meets the max face first: for a box from 2 to 4, origin 10 and
        // direction -1, a = 8 and c = 6 become 6 and 8.
        if (a > c) std::swap(a, c);
        t0 = std::max(t0, a);
        t1 = std::min(t1, c);
        if (t0 > t1) return false;
    }
    return true;
}
} // namespace

int PhysicsWorld::OverlapSphere(const Vec3& center, float radius, uint32_t layerMask,
                                std::vector<Collider*>& out, bool includeTriggers) {
    // A negative radius counts as its magnitude.
    return Collect(*impl_, physics::MakeSphere(center, std::abs(radius)), layerMask, out, includeTriggers);
}

int PhysicsWorld::OverlapBox(const Vec3& center, const Vec3& halfExtents, const Quat& rotation,
                             uint32_t layerMask, std::vector<Collider*>& out, bool includeTriggers) {
    return Collect(*impl_, physics::MakeBox(center, rotation, glm::abs(halfExtents)), layerMask, out,
                   includeTriggers);
}

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDist, uint32_t layerMask,
                           RaycastHit& hit, bool includeTriggers) {
    Impl& m = *impl_;
    hit = RaycastHit{};
    const float len = glm::length(direction);
    // Written as negated comparisons so that NaN lengths and distances are refused too.
    if (!(len > 1e-12f) || !(maxDist > 0)) return false;
    const Vec3 dir = direction / len;
    m.BuildIndexes();
    // Walk the ray in chunks, nearest first, over the part that crosses anything indexed.
    Bounds all{Vec3(std::numeric_limits<float>::max()), Vec3(-std::numeric_limits<float>::max())};
    bool any = false;
    for (const physics::SpatialIndex* index : {&m.staticIndex, &m.codeIndex, &m.bodyIndex, &m.looseIndex}) {
        Bounds b;
        if (index->Extent(b)) {
            all.Encapsulate(b);
            any = true;
        }
    }
    float tBegin, tEnd;
    if (!any || !RayBox(all, origin, dir, tBegin, tEnd)) return false;
    tEnd = std::min(tEnd, maxDist);
    if (tBegin > tEnd) return false;
    const uint32_t stamp = ++m.stampCounter;
    float best = maxDist;
    bool found = false;
    constexpr float kChunk = 16;
    // With tBegin 5 and tEnd 40 the chunks are 5 to 21, 21 to 37 and 37 to 40.
    for (float s = tBegin; s <= tEnd; s += kChunk) {
        const float e = std::min(s + kChunk, tEnd);
        const Vec3 a = origin + dir * s, b = origin + dir * e;
        const Bounds seg{glm::min(a, b), glm::max(a, b)};
        m.QueryAll(seg, layerMask, true, [&](const physics::IndexItem& it) {
            Impl::Proxy& p = m.proxies[it.id];
            // A proxy spanning several chunks is tested once. That is enough, because each test
            // runs from the origin to best, not just across the current chunk.
            if (p.stamp == stamp) return;
            p.stamp = stamp;
            if (!p.collider || p.dead || (p.trigger && !includeTriggers)) return;
            float t = 0;
            Vec3 n{0};
            if (p.desc.kind == physics::ShapeKind::Mesh) {
                if (p.meshEmpty || !p.object) return;
                // The ray ends at the best distance so far, so the hit fraction below is scaled by
                // best: 0.25 of 20 gives 5.
                const btVector3 from = ToBt(origin), to = ToBt(origin + dir * best);
                btCollisionWorld::ClosestRayResultCallback cb(from, to);
                btTransform tf, tt;
                tf.setIdentity();
                tt.setIdentity();
                tf.setOrigin(from);
                tt.setOrigin(to);
                btCollisionWorld::rayTestSingle(tf, tt, p.object.get(), p.object->getCollisionShape(),
                                                p.object->getWorldTransform(), cb);
                if (!cb.hasHit()) return;
                t = cb.m_closestHitFraction * best;
                n = glm::normalize(FromBt(cb.m_hitNormalWorld));
            } else if (!physics::RayShape(p.geo, origin, dir, best, t, n)) {
                return;
            }
            // The first hit is accepted even at exactly maxDist; after that, a tie keeps the
            // earlier hit.
            if (found && t >= best) return;
            found = true;
            best = t;
            hit.collider = p.collider;
            hit.distance = t;
            hit.normal = n;
            hit.point = origin + dir * t;
        });
        // Anything hit nearer than the chunk's end was inside one of the chunks searched.
        if (found && best <= e) break;
        // Without this, a range that is an exact multiple of kChunk would search one more chunk of
        // zero length at tEnd.
        if (e >= tEnd) break;
    }
    return found;
}

} // namespace strat
