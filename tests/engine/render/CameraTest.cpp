// Projection of the main camera and the camera rig that drives it. No GL needed: the render
// system knows the screen size without a window.
#include "engine/render/Camera.h"
#include "engine/core/World.h"
#include "engine/render/CameraRig.h"
#include "engine/render/RenderSystem.h"

#include <gtest/gtest.h>

#include <cmath>

namespace strat {
namespace {

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override { world.System<RenderSystem>().SetScreenSize(540, 960); }
    Camera* MakeCamera(Vec3 position, Quat rotation, const char* tag = "MainCamera") {
        SceneObject* o = world.CreateObject("Camera");
        o->SetTag(tag);
        o->SetPositionAndRotation(position, rotation);
        return o->AddComponent<Camera>();
    }
    World world;
};

TEST_F(CameraTest, WorldToScreenMatchesHandComputedProjections) {
    const float tan30 = std::tan(30 * math::kDeg2Rad), aspect = 540.0f / 960.0f;
    struct Case {
        const char* name;
        Projection projection;
        Vec3 camera;
        Vec3 euler;
        Vec3 point;
        Vec3 expected;
    };
    const Case cases[] = {
        // Looking along +Z from 10 units back: the origin is the centre, 10 deep.
        {"centre", Projection::Perspective, {0, 0, -10}, {0, 0, 0}, {0, 0, 0}, {270, 480, 10}},
        {"right",
         Projection::Perspective,
         {0, 0, -10},
         {0, 0, 0},
         {1, 0, 0},
         {270 + 0.1f / (tan30 * aspect) * 270, 480, 10}},
        {"up",
         Projection::Perspective,
         {0, 0, -10},
         {0, 0, 0},
         {0, 2, 0},
         {270, 480 + 0.2f / tan30 * 480, 10}},
        {"behind", Projection::Perspective, {0, 0, -10}, {0, 0, 0}, {0, 0, -15}, {270, 480, -5}},
        // Half-height 5: y 3 is 3/5 of the way to the top, x 2 is 2/(5*aspect) of the half-width.
        {"ortho",
         Projection::Orthographic,
         {0, 0, -10},
         {0, 0, 0},
         {2, 3, 0},
         {270 + 2 / (5 * aspect) * 270, 480 + 3.0f / 5 * 480, 10}},
        // Looking straight down from 10 up: world +Z is up the screen, +X stays right.
        {"down",
         Projection::Orthographic,
         {0, 10, 0},
         {90, 0, 0},
         {1, 0, 2},
         {270 + 1 / (5 * aspect) * 270, 480 + 2.0f / 5 * 480, 10}},
        // Turned right to face +X: world +Z is now on the left.
        {"yawed",
         Projection::Perspective,
         {-10, 0, 0},
         {0, 90, 0},
         {0, 0, 1},
         {270 - 0.1f / (tan30 * aspect) * 270, 480, 10}},
    };
    for (const Case& c : cases) {
        Camera* cam = MakeCamera(c.camera, math::Euler(c.euler));
        cam->Projection = c.projection;
        const Vec3 s = cam->WorldToScreen(c.point);
        EXPECT_NEAR(s.x, c.expected.x, 0.05f) << c.name;
        EXPECT_NEAR(s.y, c.expected.y, 0.05f) << c.name;
        EXPECT_NEAR(s.z, c.expected.z, 1e-3f) << c.name;
        // Back again through the pixel at the same depth.
        if (s.z > 0) {
            const Vec3 back = cam->ScreenToWorld(s);
            EXPECT_NEAR(glm::length(back - c.point), 0, 1e-3f) << c.name;
            const Ray ray = cam->ScreenRay(Vec2(s));
            const Vec3 toPoint = c.point - ray.origin;
            EXPECT_NEAR(glm::length(glm::cross(toPoint, ray.direction)), 0, 1e-3f) << c.name;
        }
        world.Destroy(&cam->object());
        world.Step(0);
    }
}

TEST_F(CameraTest, MainCameraIsTheTaggedOneAndFollowsTheScreenSize) {
    Camera* other = MakeCamera({0, 0, 0}, {1, 0, 0, 0}, "Untagged");
    EXPECT_EQ(Camera::Main(world), other);
    Camera* main = MakeCamera({0, 0, -10}, {1, 0, 0, 0});
    EXPECT_EQ(Camera::Main(world), main);
    world.System<RenderSystem>().SetScreenSize(1080, 1920);
    EXPECT_EQ(main->pixelWidth(), 1080);
    EXPECT_NEAR(main->WorldToScreen({0, 0, 0}).x, 540, 1e-3f);
    main->SetEnabled(false);
    EXPECT_EQ(Camera::Main(world), other);
}

class CameraRigTest : public CameraTest {
protected:
    void SetUp() override {
        CameraTest::SetUp();
        cam = MakeCamera({0, 0, 0}, {1, 0, 0, 0});
        target = world.CreateObject("Player");
        target->SetPosition({5, 0, 5});
        SceneObject* r = world.CreateObject("Rig");
        rig = r->AddComponent<CameraRig>();
        rig->Follow = target;
        rig->LookAt = target;
        rig->FollowOffset = {0, 10, -8};
        rig->FieldOfView = 40;
        rig->OrthographicSize = 7;
    }
    void Frames(int n, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i) world.Step(dt);
    }
    Camera* cam = nullptr;
    SceneObject* target = nullptr;
    CameraRig* rig = nullptr;
};

TEST_F(CameraRigTest, DrivesTheMainCameraToFollowOffsetLookingAtTheTargetWithItsLens) {
    Frames(1);
    EXPECT_NEAR(glm::length(cam->object().position() - Vec3(5, 10, -3)), 0, 1e-4f);
    EXPECT_NEAR(glm::length(rig->object().position() - Vec3(5, 10, -3)), 0, 1e-4f);
    const Vec3 s = cam->WorldToScreen(target->position());
    EXPECT_NEAR(s.x, 270, 0.01f);
    EXPECT_NEAR(s.y, 480, 0.01f);
    EXPECT_FLOAT_EQ(cam->FieldOfView, 40);
    EXPECT_FLOAT_EQ(cam->OrthographicSize, 7);

    // Gameplay writes the lens and the offset at run time (zoom, a growing squad).
    rig->FieldOfView = 55;
    rig->FollowOffset = {0, 20, -16};
    target->SetPosition({-5, 0, 0});
    Frames(1);
    EXPECT_FLOAT_EQ(cam->FieldOfView, 55);
    EXPECT_NEAR(glm::length(cam->object().position() - Vec3(-5, 20, -16)), 0, 1e-4f);
}

TEST_F(CameraRigTest, DampingLagsBehindAndArrives) {
    rig->Damping = 0.5f;
    Frames(1); // the first frame cuts to the target
    target->SetPosition({15, 0, 5});
    Frames(1);
    const float x1 = cam->object().position().x;
    EXPECT_GT(x1, 5);
    EXPECT_LT(x1, 14);
    Frames(300);
    EXPECT_NEAR(cam->object().position().x, 15, 0.01f);
}

TEST_F(CameraRigTest, HighestPriorityRigWinsAndAHandOverBlends) {
    Frames(1);
    SceneObject* flyover = world.CreateObject("Flyover");
    flyover->SetPosition({50, 30, 50});
    flyover->SetRotation(math::Euler(90, 0, 0));
    auto* second = flyover->AddComponent<CameraRig>();
    second->Priority = 20;
    second->BlendTime = 1;
    second->FieldOfView = 70;
    Frames(30); // half way through the blend
    const Vec3 mid = cam->object().position();
    EXPECT_GT(mid.x, 10);
    EXPECT_LT(mid.x, 45);
    EXPECT_GT(cam->FieldOfView, 40);
    EXPECT_LT(cam->FieldOfView, 70);
    Frames(40);
    EXPECT_NEAR(glm::length(cam->object().position() - Vec3(50, 30, 50)), 0, 1e-3f);
    EXPECT_FLOAT_EQ(cam->FieldOfView, 70);
    EXPECT_EQ(world.System<RenderSystem>().activeRig(), second);

    // Switched off, the first rig takes over again.
    second->SetEnabled(false);
    Frames(80);
    EXPECT_EQ(world.System<RenderSystem>().activeRig(), rig);
    EXPECT_NEAR(glm::length(cam->object().position() - Vec3(5, 10, -3)), 0, 1e-3f);
}

} // namespace
} // namespace strat
