// Overlap queries, ray casts and collider bounds.
#include "PhysicsFixture.h"

#include <algorithm>

namespace strat {
namespace {

using testing::PhysicsTest;
using QueryTest = PhysicsTest;

std::vector<std::string> Names(const std::vector<Collider*>& cs) {
    std::vector<std::string> n;
    for (Collider* c : cs) n.push_back(c->object().name());
    return n;
}

TEST_F(QueryTest, OverlapQueriesAreExactAndFilterLayersAndTriggers) {
    // A box turned 45 degrees: its bounds reach x = 1.41, the box itself only at its corner.
    SceneObject* box = Object("Box", {0, 0, 0});
    box->SetRotation(math::Euler(0, 45, 0));
    Box(box, {2, 2, 2});
    SceneObject* cap = Object("Capsule", {5, 0, 0});
    auto* c = Add<CapsuleCollider>(cap);
    c->Direction = 0; // lying along X: reaches from x = 4 to 6
    SceneObject* zone = Object("Zone", {0, 0, 5}, true);
    Sphere(zone, 1, true);
    SceneObject* ground = Object("Ground", {0, -1, 0}, true);
    ground->SetLocalScale({10, 1, 10});
    ground->AddComponent<MeshCollider>()->Mesh = "plane";
    SceneObject* far = Object("Far", {0, 0, -6});
    far->SetLayer(3);
    Sphere(far, 1);
    physics().SyncTransforms();

    std::vector<Collider*> out;
    struct Case {
        Vec3 center;
        float radius;
        uint32_t mask;
        bool triggers;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{1.3f, 0, 1.3f}, 0.3f, kAllLayers, false, {}},        // inside the bounds' corner, off the box
        {{1.3f, 0, 0}, 0.3f, kAllLayers, false, {"Box"}},      // near the box's corner point
        {{3.8f, 0, 0}, 0.3f, kAllLayers, false, {"Capsule"}},  // at the capsule's rounded end
        {{5, 0.7f, 0}, 0.25f, kAllLayers, false, {"Capsule"}}, // above its middle
        {{5, 0.8f, 1}, 0.25f, kAllLayers, false, {}},          // beside it
        {{0, 0, 5}, 0.5f, kAllLayers, false, {}},              // triggers are left out...
        {{0, 0, 5}, 0.5f, kAllLayers, true, {"Zone"}},         // ...unless asked for
        {{0, -0.8f, 3}, 0.3f, kAllLayers, false, {"Ground"}},  // the mesh plane
        {{0, -0.5f, 3}, 0.3f, kAllLayers, false, {}},          // just above it
        {{0, 0, -6}, 0.5f, LayerBit(0), false, {}},            // other layers are left out
        {{0, 0, -6}, 0.5f, LayerBit(3), false, {"Far"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.center.x << "," << k.center.y << "," << k.center.z);
        physics().OverlapSphere(k.center, k.radius, k.mask, out, k.triggers);
        EXPECT_EQ(Names(out), k.expected);
    }
    // A long thin box across everything, turned to miss the capsule's end.
    physics().OverlapBox({3, 0, 0}, {4, 0.2f, 0.2f}, Quat(1, 0, 0, 0), kAllLayers, out);
    EXPECT_EQ(Names(out), (std::vector<std::string>{"Box", "Capsule"}));
    // Its box meets the capsule's box, the shapes stay 0.2 m apart.
    physics().OverlapBox({5, 0, 1.8f}, {2, 0.2f, 0.2f}, math::Euler(0, 45, 0), kAllLayers, out);
    EXPECT_TRUE(out.empty());
}

TEST_F(QueryTest, QueriesSeeTheLastStepUntilSynced) {
    SceneObject* a = Object("A", {0, 0, 0});
    Sphere(a, 0.5f);
    std::vector<Collider*> out;
    EXPECT_EQ(physics().OverlapSphere({0, 0, 0}, 0.1f, kAllLayers, out), 1); // new colliders at once
    a->SetPosition({10, 0, 0});
    EXPECT_EQ(physics().OverlapSphere({0, 0, 0}, 0.1f, kAllLayers, out), 1);
    physics().SyncTransforms();
    EXPECT_EQ(physics().OverlapSphere({0, 0, 0}, 0.1f, kAllLayers, out), 0);
    EXPECT_EQ(physics().OverlapSphere({10, 0, 0}, 0.1f, kAllLayers, out), 1);
    a->GetComponent<Collider>()->SetEnabled(false);
    EXPECT_EQ(physics().OverlapSphere({10, 0, 0}, 0.1f, kAllLayers, out), 0);
}

TEST_F(QueryTest, RaycastFindsTheNearestSurface) {
    SceneObject* wall = Object("Wall", {0, 0, 10}, true);
    Box(wall, {10, 10, 1}); // front face at z = 9.5
    SceneObject* ball = Object("Ball", {2, 0, 5});
    Sphere(ball, 1);
    SceneObject* pole = Object("Pole", {-2, 0, 5});
    Add<CapsuleCollider>(pole)->Radius = 0.5f; // upright, from y = -1 to 1
    SceneObject* zone = Object("Zone", {0, 0, 3});
    Sphere(zone, 1, true);
    SceneObject* floor = Object("Floor", {0, -3, 0}, true);
    floor->SetLocalScale({10, 1, 10});
    floor->AddComponent<MeshCollider>()->Mesh = "plane";
    SceneObject* drifting = Object("Drifting", {6, 0, 5});
    Sphere(drifting, 0.5f);
    drifting->AddComponent<PhysicsBody>()->UseGravity = false; // a body moves only with the simulation
    Ticks(1);
    struct Case {
        Vec3 origin, dir;
        float maxDist;
        bool triggers;
        const char* expected;
        float distance;
        Vec3 normal;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 1}, 100, false, "Wall", 9.5f, {0, 0, -1}},
        {{0, 0, 0}, {0, 0, 1}, 100, true, "Zone", 2, {0, 0, -1}},
        {{0, 0, 0}, {0, 0, 1}, 9, false, nullptr, 0, {}},
        {{2, 0, 0}, {0, 0, 2}, 100, false, "Ball", 4, {0, 0, -1}}, // direction need not be unit
        {{-2, 0, 0}, {0, 0, 1}, 100, false, "Pole", 4.5f, {0, 0, -1}},
        {{-2, 5, 5}, {0, -1, 0}, 100, false, "Pole", 4, {0, 1, 0}}, // onto its rounded top
        {{3, 0, 0}, {0, -1, 0}, 100, false, "Floor", 3, {0, 1, 0}},
        {{2, 0, 5}, {1, 0, 0}, 3, false, nullptr, 0, {}}, // starts inside the ball
        {{2, 0, 5}, {1, 0, 0}, 100, false, "Drifting", 3.5f, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected ? c.expected : "none");
        RaycastHit hit;
        const bool got = physics().Raycast(c.origin, c.dir, c.maxDist, kAllLayers, hit, c.triggers);
        ASSERT_EQ(got, c.expected != nullptr);
        if (!got) continue;
        EXPECT_EQ(hit.collider->object().name(), c.expected);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        EXPECT_NEAR(glm::length(hit.normal - c.normal), 0, 1e-3f);
        EXPECT_NEAR(glm::length(hit.point - (c.origin + glm::normalize(c.dir) * c.distance)), 0, 1e-3f);
    }
    // A long ray across a big empty world still finds what lies far along it.
    SceneObject* distant = Object("Distant", {0, 0, 900});
    Sphere(distant, 1);
    physics().SyncTransforms();
    RaycastHit hit;
    ASSERT_TRUE(physics().Raycast({0, 0, 899 - 500}, {0, 0, 1}, 1e9f, LayerBit(0), hit));
    EXPECT_NEAR(hit.distance, 500, 1e-2f);
}

TEST_F(QueryTest, BoundsAndClosestPointOnBounds) {
    SceneObject* o = Object("Crate", {1, 2, 3});
    o->SetRotation(math::Euler(0, 45, 0));
    o->SetLocalScale({2, 1, 1});
    auto* box = Box(o, {1, 1, 1});
    box->Center = {0, 0.5f, 0};
    const Bounds b = box->bounds();
    // Half extents 1 x 0.5 x 0.5 turned 45 degrees: (1 + 0.5) / sqrt(2) across X and Z.
    const float e = 1.5f / std::sqrt(2.0f);
    EXPECT_NEAR(b.min.x, 1 - e, 1e-5f);
    EXPECT_NEAR(b.max.z, 3 + e, 1e-5f);
    EXPECT_NEAR(b.min.y, 2, 1e-5f);
    EXPECT_NEAR(b.max.y, 3, 1e-5f);
    struct Case {
        Vec3 p, expected;
    };
    const Case cases[] = {
        {{1, 2.5f, 3}, {1, 2.5f, 3}},      // inside: itself
        {{1, 10, 3}, {1, 3, 3}},           // above
        {{-5, 0, 3}, {1 - e, 2, 3}},       // beside and below
        {{10, 10, 10}, {1 + e, 3, 3 + e}}, // off a corner
    };
    for (const Case& c : cases) EXPECT_NEAR(glm::length(box->ClosestPointOnBox(c.p) - c.expected), 0, 1e-5f);

    auto* sphere = Sphere(Object("Ball", {0, 0, 0}), 1);
    sphere->object().SetLocalScale({1, 3, 1});
    EXPECT_NEAR(sphere->bounds().max.x, 3, 1e-5f); // a sphere takes the largest scale
    SceneObject* plane = Object("Plane", {0, 1, 0});
    plane->SetLocalScale({10, 1, 10});
    auto* mesh = plane->AddComponent<MeshCollider>();
    mesh->Mesh = "plane";
    EXPECT_NEAR(mesh->bounds().max.z, 5, 1e-5f);
    EXPECT_NEAR(mesh->bounds().max.y, 1, 1e-5f);
}

} // namespace
} // namespace strat
