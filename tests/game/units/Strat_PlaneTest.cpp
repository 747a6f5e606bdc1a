// Planes: a bought flight on the VehiclesTest scene (take-off, circling the character with the
// camera widened, landing along the route), buying again while late coins land, and a plane
// whose flying object is left shown in the scene.
#include "game/units/Strat_Plane.h"

#include "engine/core/ComponentType.h"
#include "game/level/MovePath.h"
#include "game/units/Strat_PlaneBuy.h"

#include "VehiclesScene.h"

#include "helpers/ShippedContent.h"

#include <gtest/gtest.h>

#include <vector>

namespace strat {
namespace {

using test::VehiclesScene;

struct PlaneTest : ::testing::Test {
    World world{test::ShippedContent()};
    VehiclesScene scene{world};
    Strat_Plane* plane = nullptr;
    SceneObject* flying = nullptr;

    void SetUp() override {
        ASSERT_TRUE(scene.Open());
        plane = scene.plane;
        flying = plane->ActiveObject.get();
        ASSERT_NE(flying, nullptr);
    }
    // What the zone does when the character pays the whole price: every coin is sent (on its
    // way), and the last one sent runs the filled action.
    void SendPrice() {
        Strat_PayZone& z = *scene.zone;
        ASSERT_LT(z.FilledIn + z.Cache, z.Cost) << "the zone is open";
        z.Cache += z.Cost - z.FilledIn;
        ASSERT_TRUE(z.FilledAction);
        z.FilledAction();
    }
    // The coins in flight land, one a frame.
    void LandCoins() {
        Strat_PayZone& z = *scene.zone;
        while (z.Cache > 0) {
            --z.Cache;
            ++z.FilledIn;
            scene.Frames(1);
        }
    }
};

TEST_F(PlaneTest, AThreePointFlightClimbsCirclesWithTheCharacterOnItsLeftAndLandsInReverse) {
    ASSERT_EQ(plane->LandingPath->GetPath().size(), 3u);
    EXPECT_FALSE(flying->activeSelf());
    plane->Length = 14;
    plane->Activate();
    const Vec3 parking = plane->MPth[0];
    EXPECT_EQ(scene.manager->trgFOV, plane->FOVOnActivation) << "the camera widens";
    scene.Seconds(1);
    EXPECT_NEAR(flying->position().y, 2, 0.05f) << "2 units a second";
    EXPECT_EQ(plane->stg, 0);

    const Vec3 character = scene.player->object().position();
    int leftFrames = 0;
    for (int stage = plane->stg; plane->tmr >= 0; stage = plane->stg) {
        scene.Frames(1);
        if (plane->stg != 1 || stage != 1) continue; // the frame it reached the end stays put
        EXPECT_EQ(flying->position().y, plane->FlyHeight);
        Vec3 to = character - flying->position();
        to.y = 0;
        if (glm::length(to) > plane->CircleRadius) continue;
        // It comes in nose first and turns across within half a second; from then on the
        // character stays off its left wing.
        const float side = math::SignedAngle(flying->forward(), to, {0, 1, 0});
        EXPECT_LE(side, 0) << "never on its right";
        if (++leftFrames > 30) { EXPECT_LT(side, -45) << "the character is on its left"; }
    }
    EXPECT_GT(leftFrames, 60 * 3) << "circling for seconds, close to the character";
    EXPECT_EQ(scene.manager->trgFOV, plane->FOVOnActivation);

    // Home: to the route's end, then down the route backwards, descending.
    std::vector<int> visited;
    float lastHeight = plane->FlyHeight;
    for (int f = 0; f < 60 * 30 && flying->activeSelf(); ++f) {
        scene.Frames(1);
        if (plane->stg == 0) {
            if (visited.empty() || visited.back() != plane->_pid) visited.push_back(plane->_pid);
            EXPECT_LE(plane->h, lastHeight);
            lastHeight = plane->h;
        }
    }
    EXPECT_EQ(visited, (std::vector<int>{2, 1, 0, -1}));
    EXPECT_FALSE(flying->activeSelf());
    EXPECT_TRUE(plane->IdleObject->activeSelf());
    EXPECT_EQ(plane->h, 0);
    Vec3 off = flying->position() - parking;
    off.y = 0;
    EXPECT_LE(glm::length(off), Strat_Plane::kReachRadius);
    EXPECT_EQ(scene.manager->trgFOV, scene.manager->baseFov) << "the camera is back";
}

TEST_F(PlaneTest, ASecondPurchaseWhileTheFirstCoinsStillLandBuysASecondFlight) {
    SendPrice();
    EXPECT_TRUE(flying->activeSelf());
    // The coins take longer to land than the zone waits after a purchase.
    scene.Seconds(0.5f);
    EXPECT_EQ(scene.zone->FilledIn, 0);
    EXPECT_GT(scene.zone->Cache, 0);
    LandCoins();
    scene.Frames(1);
    EXPECT_EQ(scene.zone->FilledIn, 0) << "open again once the last coin is in";
    scene.Seconds(4);
    ASSERT_GT(plane->h, 3);

    SendPrice();
    EXPECT_EQ(plane->tmr, plane->Length);
    EXPECT_EQ(plane->_pid, 0);
    EXPECT_EQ(plane->h, 0) << "every flight starts on the ground";
    EXPECT_EQ(flying->position(), plane->MPth[0]);
    scene.Frames(2);
    EXPECT_NEAR(flying->position().y, 4 * VehiclesScene::kDt, 1e-4f) << "climbing from the ground";
    LandCoins();
    scene.Seconds(0.3f);
    EXPECT_EQ(scene.zone->FilledIn, 0);
}

TEST(PlaneStartTest, AFlyingObjectShownAtStartIsParkedAndAnEmptyRouteFliesNothing) {
    World world{test::ShippedContent()};
    SceneObject* root = world.CreateObject("Airfield");
    SceneObject* parked = world.CreateObject("Parked", root);
    SceneObject* flying = world.CreateObject("Flying", root);
    auto* route = world.CreateObject("Route", root)->AddComponent<MovePath>();
    auto* plane = root->AddComponent<Strat_Plane>();
    plane->LandingPath = route;
    plane->IdleObject = parked;
    plane->ActiveObject = flying;
    parked->SetActive(false);
    for (int i = 0; i < 3; ++i) world.Step(VehiclesScene::kDt);
    EXPECT_FALSE(flying->activeSelf());
    EXPECT_TRUE(parked->activeSelf());

    plane->Activate();
    for (int i = 0; i < 3; ++i) world.Step(VehiclesScene::kDt);
    EXPECT_FALSE(flying->activeSelf());
    EXPECT_LT(plane->tmr, 0);
}

} // namespace
} // namespace strat
