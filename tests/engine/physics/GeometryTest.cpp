// The closed-form overlap and ray tests, checked against Bullet's general narrow phase on random
// shapes, and the broad phase against a brute-force scan.
#include "engine/physics/Geometry.h"
#include "engine/core/WorkerPool.h"
#include "engine/physics/SpatialIndex.h"

#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace strat::physics {
namespace {

// Bullet's answer for two primitives; capsules along the shape's axis[1], as the engine builds them.
struct Oracle {
    // Each member here is handed a pointer to ones above it. C++ builds members in declaration
    // order and destroys them in reverse, so the dispatcher and broad phase must stay declared
    // before the world that uses them.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};

    // Adds grow to a radius or to a box's half extents, so a negative value shrinks the shape. The
    // caller owns the result and must keep it alive while a collision object points at it.
    static std::unique_ptr<btCollisionShape> Shape(const ShapeGeo& g, float grow) {
        switch (g.kind) {
        case ShapeKind::Sphere:
            return std::make_unique<btSphereShape>(g.radius + grow);
        case ShapeKind::Capsule:
            // Bullet's capsule height is the distance between the centres of its two caps, hence
            // twice segHalf without the radius. Growing the radius alone also lengthens the
            // capsule at both ends.
            return std::make_unique<btCapsuleShape>(g.radius + grow, 2 * g.segHalf);
        default: {
            auto box =
                std::make_unique<btBoxShape>(btVector3(g.half.x + grow, g.half.y + grow, g.half.z + grow));
            // Bullet's default margin of 0.04 is wider than the 0.02 the test grows or shrinks
            // shapes by, so the box gets a much smaller one.
            box->setMargin(0.001f);
            return box;
        }
        }
    }
    bool Overlap(const ShapeGeo& a, const ShapeGeo& b, float grow) {
        auto sa = Shape(a, grow), sb = Shape(b, grow);
        auto pose = [](const ShapeGeo& g) {
            const Vec3 &x = g.axis[0], &y = g.axis[1], &z = g.axis[2];
            // btMatrix3x3 takes its elements row by row. Listing all the x parts first puts the
            // shape's axes in the columns, which makes this the rotation from local to world
            // space.
            return btTransform(btMatrix3x3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z),
                               btVector3(g.center.x, g.center.y, g.center.z));
        };
        btCollisionObject oa, ob;
        oa.setCollisionShape(sa.get());
        ob.setCollisionShape(sb.get());
        oa.setWorldTransform(pose(a));
        ob.setWorldTransform(pose(b));
        // Bullet calls this once for each contact point it finds, so one penetrating point among
        // several is enough to set the flag.
        struct Hit : btCollisionWorld::ContactResultCallback {
            bool hit = false;
            btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                                     const btCollisionObjectWrapper*, int, int) override {
                // Bullet can also report points where the shapes are still slightly apart, with a
                // positive distance. Only real penetration counts, so shapes that exactly touch
                // are no hit.
                if (cp.getDistance() < 0) hit = true;
                return 0;
            }
        } cb;
        // Tests the two objects directly without adding them to the world, so nothing carries over
        // from one call to the next.
        world.contactPairTest(&oa, &ob, cb);
        return cb.hit;
    }
};

// Centres stay within 1.5 of the origin on each axis while sizes run from 0.1 to 1.2, so random
// pairs give plenty of both hits and misses.
ShapeGeo RandomShape(std::mt19937& rng, ShapeKind kind) {
    std::uniform_real_distribution<float> u(-1, 1), size(0.1f, 1.2f), angle(-180, 180);
    const Vec3 c{u(rng) * 1.5f, u(rng) * 1.5f, u(rng) * 1.5f};
    const Quat q = math::Euler(angle(rng), angle(rng), angle(rng));
    switch (kind) {
    case ShapeKind::Sphere:
        return MakeSphere(c, size(rng));
    case ShapeKind::Capsule: {
        ShapeGeo g = MakeBox(c, q, Vec3(0)); // for the frame
        g.kind = ShapeKind::Capsule;
        // Gives 0.06 to 0.72, so shrinking by 0.02 still leaves a positive radius.
        g.radius = size(rng) * 0.6f;
        // About one capsule in five gets a segment of zero length, the degenerate case where it is
        // really a sphere.
        g.segHalf = rng() % 5 == 0 ? 0.0f : size(rng);
        return g;
    }
    default:
        return MakeBox(c, q, {size(rng), size(rng), size(rng)});
    }
}

TEST(GeometryTest, PrimitiveOverlapsAgreeWithBullet) {
    Oracle oracle;
    std::mt19937 rng(7);
    const ShapeKind kinds[] = {ShapeKind::Sphere, ShapeKind::Capsule, ShapeKind::Box};
    for (ShapeKind ka : kinds)
        for (ShapeKind kb : kinds) {
            SCOPED_TRACE(::testing::Message() << int(ka) << " vs " << int(kb));
            int checked = 0, hits = 0;
            for (int i = 0; i < 600; ++i) {
                const ShapeGeo a = RandomShape(rng, ka), b = RandomShape(rng, kb);
                // Only cases where Bullet answers the same with both shapes 2 cm smaller or larger
                // count: its own tolerances decide the rest.
                const bool inner = oracle.Overlap(a, b, -0.02f), outer = oracle.Overlap(a, b, 0.02f);
                if (inner != outer) continue;
                ++checked;
                hits += inner;
                // Both argument orders must give the same answer, whichever shape comes first.
                ASSERT_EQ(Overlap(a, b), inner) << "case " << i;
                ASSERT_EQ(Overlap(b, a), inner) << "case " << i;
            }
            // Keeps the test from passing on too little: of 600 pairs more than 400 must be clear
            // cases, with over 50 hits and over 50 misses among them.
            EXPECT_GT(checked, 400);
            EXPECT_GT(hits, 50);
            EXPECT_LT(hits, checked - 50);
        }
}

TEST(GeometryTest, SegmentBoxDistanceMatchesSampling) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-3, 3);
    for (int i = 0; i < 300; ++i) {
        const ShapeGeo box =
            MakeBox({u(rng) * 0.3f, 0, 0}, math::Euler(u(rng) * 30, u(rng) * 30, 0), {1, 0.5f, 0.7f});
        const Vec3 a{u(rng), u(rng), u(rng)}, b{u(rng), u(rng), u(rng)};
        float best = 1e9f;
        for (int k = 0; k <= 4000; ++k) {
            const Vec3 p = a + (b - a) * (float(k) / 4000);
            const Vec3 d = p - ClosestPointOnBox(box, p);
            best = std::min(best, glm::dot(d, d));
        }
        // Compares distances, not squares. A segment is at most about 10.4 long, so 4000 steps lie
        // no more than 0.0026 apart and some sample is within 0.0013 of the true nearest point.
        // Sampling can overshoot by no more than that, which the 0.002 tolerance covers.
        ASSERT_NEAR(std::sqrt(SegmentBoxDist2(a, b, box)), std::sqrt(best), 2e-3f) << "case " << i;
    }
}

TEST(GeometryTest, RaysAgainstPrimitives) {
    const ShapeGeo sphere = MakeSphere({0, 0, 5}, 1);
    const ShapeGeo box = MakeBox({0, 0, 5}, math::Euler(0, 45, 0), {1, 1, 1});
    // Lies along X with its segment from x = -1 to 1 and radius 0.5, so its front is at z = 4.5
    // and its tips at x = 1.5 and -1.5.
    ShapeGeo capsule = MakeCapsule({0, 0, 5}, {1, 0, 0}, 1, 0.5f);
    struct Case {
        const ShapeGeo* shape;
        Vec3 origin, dir;
        float maxDist;
        bool hit;
        float dist;
        Vec3 normal;
    };
    // Half the diagonal of the box's 2 by 2 cross-section: turned 45 degrees, its nearest edge is
    // at z = 5 - 1.414.
    const float r2 = std::sqrt(2.0f);
    const Case cases[] = {
        {&sphere, {0, 0, 0}, {0, 0, 1}, 10, true, 4, {0, 0, -1}},
        {&sphere, {0, 0, 0}, {0, 0, 1}, 3.9f, false, 0, {}},
        {&sphere, {0, 0, 0}, {0, 0, -1}, 10, false, 0, {}},
        {&sphere, {0, 0, 5}, {0, 0, 1}, 10, false, 0, {}}, // from inside
        {&sphere, {0, 1.5f, 0}, {0, 0, 1}, 10, false, 0, {}},
        {&box, {0, 0, 0}, {0, 0, 1}, 10, true, 5 - r2, {0, 0, 0}}, // onto the edge the turn points at us
        {&box, {0, 3, 5}, {0, -1, 0}, 10, true, 2, {0, 1, 0}},
        {&capsule, {0, 0, 0}, {0, 0, 1}, 10, true, 4.5f, {0, 0, -1}},
        {&capsule, {5, 0, 5}, {-1, 0, 0}, 10, true, 3.5f, {1, 0, 0}}, // the rounded end
        {&capsule, {1.9f, 0, 0}, {0, 0, 1}, 10, false, 0, {}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        float d = 0;
        Vec3 n{0};
        ASSERT_EQ(RayShape(*c.shape, c.origin, c.dir, c.maxDist, d, n), c.hit);
        if (!c.hit) continue;
        EXPECT_NEAR(d, c.dist, 1e-4f);
        // A zero normal in the table means the direction is left open, as on an edge where two
        // faces meet. The unit length is still checked.
        if (c.normal != Vec3(0)) { EXPECT_NEAR(glm::length(n - c.normal), 0, 1e-4f); }
        EXPECT_NEAR(glm::length(n), 1, 1e-4f);
    }
}

TEST(GeometryTest, SpatialIndexFindsWhatABruteForceScanFinds) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(-300, 300), y(-2, 2);
    std::uniform_real_distribution<float> sizes[] = {std::uniform_real_distribution<float>(0.1f, 2),
                                                     std::uniform_real_distribution<float>(2, 30),
                                                     std::uniform_real_distribution<float>(30, 700)};
    std::vector<Bounds> boxes;
    std::vector<int> layers;
    // The same items built again with workers sharing the copying: the same index.
    SpatialIndex index, split;
    WorkerPool workers(4);
    for (int i = 0; i < 12000; ++i) {
        // Every 23rd item is huge, other multiples of 5 are medium and the rest small. Item 115
        // fits both rules and comes out huge, since 23 is tested first.
        const float s = sizes[i % 23 == 0 ? 2 : i % 5 == 0 ? 1 : 0](rng);
        const Vec3 c{pos(rng), y(rng), pos(rng)};
        boxes.push_back(Bounds::FromCenterExtents(c, {s * 0.5f, 1, s * 0.3f}));
        // An item's id is its position in both boxes and layers, which the brute-force scan relies
        // on.
        layers.push_back(i % 3);
        index.Add(uint32_t(i), layers.back(), boxes.back());
        split.Add(uint32_t(i), layers.back(), boxes.back());
    }
    // A few far outliers make the grids coarsen instead of growing without bound.
    for (float far : {1e6f, -3e5f}) {
        boxes.push_back(Bounds::FromCenterExtents({far, 0, -far}, {1, 1, 1}));
        layers.push_back(0);
        // The box is already pushed, so size minus one is its own position and the ids carry on
        // from 12000.
        index.Add(uint32_t(boxes.size() - 1), 0, boxes.back());
        split.Add(uint32_t(boxes.size() - 1), 0, boxes.back());
    }
    index.Build();
    split.Build(&workers);
    ASSERT_EQ(index.items().size(), split.items().size());
    // Compares position by position, so the parallel build must match in order and not just in
    // content.
    for (size_t k = 0; k < index.items().size(); ++k)
        ASSERT_EQ(index.items()[k].id, split.items()[k].id) << k;
    Bounds a, b;
    ASSERT_TRUE(index.Extent(a) && split.Extent(b));
    EXPECT_TRUE(a.min == b.min && a.max == b.max);
    for (int q = 0; q < 200; ++q) {
        const float s = sizes[q % 3](rng);
        Bounds query = Bounds::FromCenterExtents({pos(rng), y(rng), pos(rng)}, {s, 0.5f, s});
        if (q == 199) query = Bounds::FromCenterExtents({1e6f, 0, -1e6f}, {5, 5, 5});
        // Every fourth query accepts all layers, the others a single one: q = 5 gives 1 << 2,
        // layer 2 only.
        const uint32_t mask = q % 4 == 0 ? 0xffffffffu : (1u << (q % 3));
        std::vector<uint32_t> got, want;
        index.Query(query, mask, [&](const IndexItem& it) { got.push_back(it.id); });
        for (size_t i = 0; i < boxes.size(); ++i)
            if ((mask >> layers[i] & 1) && boxes[i].Intersects(query)) want.push_back(uint32_t(i));
        // The scan collects ids in ascending order, so only the index's answer needs sorting.
        // Sorting keeps duplicates, so an item reported twice still fails the comparison.
        std::sort(got.begin(), got.end());
        ASSERT_EQ(got, want) << "query " << q; // each once, none missed
    }
}

} // namespace
} // namespace strat::physics
