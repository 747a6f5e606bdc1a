// Physics bodies: gravity, constant and explosion forces, collisions with level geometry, with
// each other and with objects moved by code.
#include "PhysicsFixture.h"

namespace strat {
namespace {

using testing::PhysicsTest;
using BodyTest = PhysicsTest;

PhysicsBody* Ball(World& w, const char* name, Vec3 pos, float mass = 1) {
    SceneObject* o = w.CreateObject(name);
    o->SetPosition(pos);
    o->AddComponent<SphereCollider>()->Radius = 0.5f;
    auto* b = o->AddComponent<PhysicsBody>();
    b->Mass = mass;
    return b;
}

TEST_F(BodyTest, GravityAndAConstantHalfGravityForce) {
    PhysicsBody* falling = Ball(world, "Falling", {0, 100, 0}, 2);
    PhysicsBody* pushed = Ball(world, "Pushed", {10, 100, 0}, 2);
    pushed->UseGravity = false;
    pushed->object().AddComponent<ConstantForce>()->Force = 0.5f * physics().gravity() * pushed->Mass;
    PhysicsBody* floating = Ball(world, "Floating", {20, 100, 0}, 2);
    floating->UseGravity = false;
    Ticks(50); // one second
    const float drop = 100 - falling->object().position().y;
    EXPECT_NEAR(drop, 4.905f, 0.02f * 4.905f);
    // Under constant acceleration the integration is exact, not one step ahead.
    EXPECT_NEAR(drop, 4.905f, 0.005f);
    EXPECT_NEAR(100 - pushed->object().position().y, drop / 2, 0.01f * drop);
    EXPECT_FLOAT_EQ(floating->object().position().y, 100);
    EXPECT_NEAR(falling->velocity().y, -9.81f, 0.15f);
}

TEST_F(BodyTest, WorldGravityIsSettable) {
    physics().SetGravity({0, -1, 0});
    PhysicsBody* b = Ball(world, "B", {0, 10, 0});
    Ticks(50);
    EXPECT_NEAR(10 - b->object().position().y, 0.5f, 0.01f);
}

TEST_F(BodyTest, ExplosionPushesAwayWithLinearFalloffUpToItsRadius) {
    physics().SetGravity({0, 0, 0});
    // Sphere surfaces at 2, 5 and 9 m from the blast, radius 8.
    PhysicsBody* near = Ball(world, "Near", {2.5f, 0, 0});
    PhysicsBody* mid = Ball(world, "Mid", {0, 0, -5.5f});
    PhysicsBody* far = Ball(world, "Far", {-9.5f, 0, 0});
    Ticks(1);
    for (PhysicsBody* b : {near, mid, far}) b->AddExplosionForce(100, {0, 0, 0}, 8, 0, ForceMode::Impulse);
    // The nearest point of a sphere's bounds on its axis is its surface point.
    const Vec3 vn = near->velocity(), vm = mid->velocity();
    EXPECT_GT(vn.x, 0);
    EXPECT_NEAR(vn.y, 0, 1e-4f);
    EXPECT_NEAR(vn.x, 100 * (1 - 2.0f / 8), 0.01f);
    EXPECT_LT(vm.z, 0);
    EXPECT_NEAR(-vm.z, 100 * (1 - 5.0f / 8), 0.01f);
    EXPECT_EQ(far->velocity(), Vec3(0));
    Ticks(5);
    EXPECT_GT(near->object().position().x, 2.5f);
    EXPECT_EQ(far->object().position(), Vec3(-9.5f, 0, 0));

    // The upward modifier lowers the apparent blast point: the push gains an upward part.
    PhysicsBody* lifted = Ball(world, "Lifted", {4.5f, 0, 0});
    Ticks(1);
    lifted->AddExplosionForce(100, {0, 0, 0}, 8, 2, ForceMode::VelocityChange);
    const Vec3 v = lifted->velocity();
    EXPECT_NEAR(v.y / v.x, 2.0f / 4.5f, 1e-3f);
    EXPECT_NEAR(glm::length(v), 100 * (1 - 4.0f / 8), 0.01f);
}

TEST_F(BodyTest, ForceModesScaleWithMassAsTheirUnitsSay) {
    physics().SetGravity({0, 0, 0});
    struct Case {
        ForceMode mode;
        float mass;
        float expectedSpeed; // after one step of AddForce((10, 0, 0))
    };
    const Case cases[] = {{ForceMode::Force, 2, 10.0f / 2 * 0.02f},
                          {ForceMode::Acceleration, 2, 10.0f * 0.02f},
                          {ForceMode::Impulse, 2, 10.0f / 2},
                          {ForceMode::VelocityChange, 2, 10.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        PhysicsBody* b = Ball(world, "B", {0, float(int(c.mode)) * 10, 0}, c.mass);
        Ticks(1);
        b->AddForce({10, 0, 0}, c.mode);
        Ticks(1);
        EXPECT_NEAR(b->velocity().x, c.expectedSpeed, 1e-4f);
    }
    // Kinematic bodies ignore forces.
    PhysicsBody* k = Ball(world, "K", {0, -10, 0});
    k->IsKinematic = true;
    Ticks(1);
    k->AddForce({10, 0, 0}, ForceMode::VelocityChange);
    Ticks(1);
    EXPECT_EQ(k->object().position(), Vec3(0, -10, 0));
}

TEST_F(BodyTest, TorqueTurnsAndFreezeRotationHolds) {
    physics().SetGravity({0, 0, 0});
    PhysicsBody* spun = Ball(world, "Spun", {0, 0, 0});
    PhysicsBody* frozen = Ball(world, "Frozen", {5, 0, 0});
    frozen->FreezeRotation = true;
    Ticks(1);
    spun->AddTorque({0, 1, 0}, ForceMode::Impulse);
    frozen->AddTorque({0, 1, 0}, ForceMode::Impulse);
    Ticks(10);
    EXPECT_GT(spun->angularVelocity().y, 1);
    EXPECT_GT(math::QuatAngle(spun->object().rotation(), Quat(1, 0, 0, 0)), 1);
    EXPECT_EQ(frozen->object().rotation(), Quat(1, 0, 0, 0));
}

TEST_F(BodyTest, BodiesLandOnLevelGeometryAndOnEachOther) {
    SceneObject* ground = Object("Ground", {0, -0.5f, 0}, true);
    Box(ground, {20, 1, 20});
    SceneObject* ramp = Object("Floor", {30, 0, 0}, true);
    ramp->SetLocalScale({10, 1, 10});
    auto* mesh = ramp->AddComponent<MeshCollider>();
    mesh->Mesh = "plane";
    PhysicsBody* onBox = Ball(world, "OnBox", {0, 3, 0});
    PhysicsBody* onMesh = Ball(world, "OnMesh", {30, 3, 0});
    auto crate = [&](const char* name, Vec3 pos) {
        SceneObject* o = Object(name, pos);
        Box(o, {1, 1, 1});
        return o->AddComponent<PhysicsBody>();
    };
    PhysicsBody* bottom = crate("Bottom", {5, 0.5f, 0});
    PhysicsBody* top = crate("Top", {5, 2, 0});
    Ticks(150);
    EXPECT_NEAR(onBox->object().position().y, 0.5f, 0.05f);
    EXPECT_NEAR(onMesh->object().position().y, 0.5f, 0.05f);
    EXPECT_NEAR(bottom->object().position().y, 0.5f, 0.05f);
    EXPECT_NEAR(top->object().position().y, 1.5f, 0.05f);
    EXPECT_NEAR(onBox->velocity().y, 0, 0.1f);
}

TEST_F(BodyTest, SolidsMovedByCodePushBodies) {
    SceneObject* ground = Object("Ground", {0, -0.5f, 0}, true);
    Box(ground, {40, 1, 40});
    SceneObject* crate = Object("Crate", {0, 0.5f, 0});
    Box(crate, {1, 1, 1});
    auto* body = crate->AddComponent<PhysicsBody>();
    body->FreezeRotation = true;
    SceneObject* pusher = Object("Pusher", {-10, 0.5f, 0});
    Box(pusher, {1, 1, 1});
    Ticks(20);
    EXPECT_NEAR(crate->position().x, 0, 0.01f);
    EXPECT_EQ(physics().lastStep().bulletKinematics, 0); // far away: not handed to Bullet
    for (int i = 0; i < 140; ++i) {
        pusher->Translate({0.1f, 0, 0});
        Ticks(1);
    }
    EXPECT_GT(crate->position().x, 3);
    EXPECT_GT(physics().lastStep().bulletKinematics, 0);
    EXPECT_GT(crate->position().x, pusher->position().x + 0.8f); // in front, not passed through
}

TEST_F(BodyTest, KinematicSwitchAndVelocityOutsideTheSimulation) {
    physics().SetGravity({0, 0, 0});
    PhysicsBody* b = Ball(world, "B", {0, 0, 0});
    Ticks(1);
    b->SetVelocity({1, 0, 0});
    Ticks(50);
    EXPECT_NEAR(b->object().position().x, 1, 0.01f);
    b->IsKinematic = true;
    Ticks(1);
    EXPECT_FALSE(b->simulated());
    const float x = b->object().position().x;
    Ticks(10);
    EXPECT_EQ(b->object().position().x, x);
    b->object().SetPosition({5, 0, 0}); // moved by code while kinematic
    b->IsKinematic = false;
    Ticks(50);
    EXPECT_NEAR(b->object().position().x, 6, 0.05f); // keeps the velocity it had
    // A body disabled and enabled again starts from what it had.
    b->SetEnabled(false);
    EXPECT_NEAR(b->velocity().x, 1, 1e-4f);
    b->SetEnabled(true);
    Ticks(50);
    EXPECT_NEAR(b->object().position().x, 7, 0.05f);
}

TEST_F(BodyTest, ABodyReleasedFromKinematicGetsThePushGivenInTheSameTick) {
    physics().SetGravity({0, 0, 0});
    PhysicsBody* released = Ball(world, "Released", {2.5f, 0, 0});
    PhysicsBody* held = Ball(world, "Held", {-2.5f, 0, 0});
    for (PhysicsBody* b : {released, held}) b->IsKinematic = true;
    Ticks(1);
    // Released and pushed between steps, as a death listener does: not simulated yet, so the
    // push waits for the step that takes the body in. One still held gets nothing.
    released->IsKinematic = false;
    EXPECT_TRUE(released->awaitingSimulation());
    for (PhysicsBody* b : {released, held}) b->AddExplosionForce(100, {0, 0, 0}, 8, 0, ForceMode::Impulse);
    EXPECT_FALSE(held->awaitingSimulation());
    Ticks(1);
    EXPECT_TRUE(released->simulated());
    EXPECT_NEAR(released->velocity().x, 100 * (1 - 2.0f / 8), 0.01f);
    EXPECT_EQ(held->velocity(), Vec3(0));
    // Given once: the next steps add nothing more.
    Ticks(5);
    EXPECT_NEAR(released->velocity().x, 75, 0.01f);

    // A push to a body that turns kinematic again before the step is dropped.
    PhysicsBody* again = Ball(world, "Again", {0, 0, 3});
    again->IsKinematic = true;
    Ticks(1);
    again->IsKinematic = false;
    again->AddForce({0, 0, 500}, ForceMode::VelocityChange);
    again->IsKinematic = true;
    Ticks(1);
    again->IsKinematic = false;
    Ticks(2);
    EXPECT_EQ(again->velocity(), Vec3(0));
}

} // namespace
} // namespace strat
