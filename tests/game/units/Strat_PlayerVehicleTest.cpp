// The drivable vehicle on the VehiclesTest scene: how it speeds up, turns and coasts, getting
// in and out through the HUD, and the deaths that end (or must not end) the driving.
#include "game/units/Strat_PlayerVehicle.h"

#include "engine/nav/NavMeshSystem.h"
#include "engine/render/Renderer.h"
#include "game/combat/Strat_BaseWeapon.h"
#include "game/units/Strat_CariedTurret.h"

#include "VehiclesScene.h"

#include "helpers/ShippedContent.h"

#include <gtest/gtest.h>

namespace strat {
namespace {

using test::VehiclesScene;

// Fixture shared by the tests below: it opens the scene and keeps its vehicle and character at
// hand. Tests either write the vehicle's fields directly and step frames, or go through GetIn and
// the HUD taps when the pick-up state matters too.
struct PlayerVehicleTest : ::testing::Test {
    World world{test::ShippedContent()};
    VehiclesScene scene{world};
    Strat_PlayerVehicle* car = nullptr;
    Strat_Player* player = nullptr;

    // A fatal failure in here keeps gtest from running the test body, so no test goes on with a
    // scene that did not open.
    void SetUp() override {
        ASSERT_TRUE(scene.Open());
        car = scene.car;
        player = scene.player;
    }
    float Heading() const { return math::ToEuler(car->object().rotation()).y; }
    // True when no renderer in the list is showing; null entries are skipped. An empty list gives
    // false, so a character whose renderers were never collected cannot pass for a hidden one.
    bool Hidden() const {
        for (const Ref<Renderer>& r : player->Renderers)
            if (r && r->enabled()) return false;
        return !player->Renderers.empty();
    }
    // In the vehicle as the pick-up button does it.
    void GetIn() {
        // The vehicle is brought to the character, two units along +Z, and the frames before the
        // tap give the HUD time to offer the pick-up button.
        car->object().SetPosition(player->object().position() + Vec3(0, 0, 2));
        scene.Frames(3);
        ASSERT_TRUE(scene.TapPickup());
        ASSERT_EQ(player->CurrentVehicle.get(), car);
    }
};

TEST_F(PlayerVehicleTest, LetGoAtFullSpeedItCoastsStraightAndStopsAfterOneAndAQuarterSeconds) {
    car->CurrentSpeed = 5;
    const Vec3 start = car->object().position();
    const Vec3 fwd = car->object().forward();
    // Slowing by 4 a second takes 4/60 off the speed each frame, so 5 lasts 75 frames. After 74 a
    // last 0.067 is left; the check for zero comes at 76, a frame late, so rounding cannot upset
    // it.
    scene.Frames(74);
    EXPECT_GT(car->CurrentSpeed, 0);
    scene.Frames(2);
    EXPECT_EQ(car->CurrentSpeed, 0);
    const Vec3 moved = car->object().position() - start;
    // 5²/(2·4) = 3.125 for a smooth slow-down; each frame moves at its own new speed, so the
    // frames fall short of it by half a frame's travel at the first speed.
    EXPECT_NEAR(glm::dot(moved, fwd), 3.125f, 0.05f);
    // What remains after taking out the part along the starting forward is sideways drift.
    EXPECT_NEAR(glm::length(moved - fwd * glm::dot(moved, fwd)), 0, 1e-3f) << "straight on";
}

TEST_F(PlayerVehicleTest, NinetyDegreesOffItSlowsTurnsHarderEachFrameAndIsBackToFullSpeedOnCourse) {
    ASSERT_NEAR(Heading(), 0, 1e-3f);
    car->Input = {1, 0, 0};
    float bonus = car->angBns;
    int offFrames = 0;
    // The 600 frames are only a cap against looping for ever; the assertion after the loop tells
    // that case from a normal finish.
    while (math::Angle(car->Input, car->object().forward()) > Strat_PlayerVehicle::kWrongWayDegrees &&
           offFrames < 600) {
        scene.Frames(1);
        ++offFrames;
        // The frame that brings the heading within the limit leaves the loop unchecked, because
        // the growing bonus and the 0.6 speed cap are expected only while the vehicle is still off
        // course.
        if (math::Angle(car->Input, car->object().forward()) <= Strat_PlayerVehicle::kWrongWayDegrees) break;
        EXPECT_NEAR(car->angBns, bonus + VehiclesScene::kDt, 1e-5f) << "frame " << offFrames;
        EXPECT_LE(car->CurrentSpeed, 0.6f * car->MoveSpeed + 1e-5f);
        bonus = car->angBns;
    }
    ASSERT_LT(offFrames, 600) << "it never came round";
    EXPECT_GT(offFrames, 30) << "a standing vehicle turns only as it gathers speed";
    // One more frame on course must put the turning bonus back to 1 in a single step, however far
    // it had grown.
    scene.Frames(1);
    EXPECT_EQ(car->angBns, 1);
    scene.Seconds(2);
    // The input points along +X, which is a yaw of 90 degrees.
    EXPECT_NEAR(Heading(), 90, 1);
    EXPECT_NEAR(car->CurrentSpeed, car->MoveSpeed, 1e-4f);
}

TEST_F(PlayerVehicleTest, APushShorterThanTheRootOfZeroPointThreeIsNoInput) {
    struct Case {
        float length;
        bool steers;
    };
    // The limit is on the squared length: 0.54² = 0.2916 stays under 0.3 and counts as let go,
    // while 0.55² = 0.3025 is over it and steers.
    for (const Case c : {Case{0.54f, false}, Case{0.55f, true}}) {
        SCOPED_TRACE(c.length);
        // Both cases use the same vehicle, so heading, speed and turning bonus are put back before
        // each one.
        car->object().SetRotation(Quat(1, 0, 0, 0));
        car->CurrentSpeed = 2;
        car->angBns = 1;
        car->Input = Vec3(c.length, 0, 0);
        scene.Frames(30);
        if (c.steers) {
            EXPECT_GT(Heading(), 5);
        } else {
            EXPECT_NEAR(Heading(), 0, 1e-3f);
            // Braking from 2 at 4 a second takes exactly the 30 frames stepped, hence a tolerance
            // instead of a strict zero.
            EXPECT_NEAR(car->CurrentSpeed, 0, 1e-4f) << "braked as if let go";
        }
    }
}

TEST_F(PlayerVehicleTest, DeathWhileDrivenLetsTheCharacterOutAndItFightsAgain) {
    GetIn();
    EXPECT_FALSE(player->NMA->enabled());
    EXPECT_TRUE(Hidden());
    player->object().SetRotation(Quat(1, 0, 0, 0));
    car->Input = {0, 0, 1};
    scene.Seconds(0.5f);
    VehiclesScene::Kill(*car->Owner);

    // No frame is stepped between the kill and these checks: letting the character out has to be
    // finished by the death itself, not by a later update.
    EXPECT_FALSE(car->Driven);
    EXPECT_EQ(car->Input, Vec3(0));
    EXPECT_FALSE(scene.carPick->Picked);
    EXPECT_EQ(player->CurrentPicked.get(), nullptr);
    EXPECT_EQ(player->CurrentVehicle.get(), nullptr);
    EXPECT_TRUE(player->NMA->enabled());
    EXPECT_FALSE(Hidden());
    ASSERT_EQ(car->MyTurrets.size(), 2u);
    for (const Ref<Strat_CariedTurret>& t : car->MyTurrets)
        EXPECT_EQ(t->Owner->PercentHealth(), 0) << "dies with the car";

    // On foot again: a target ahead is shot at.
    SceneObject* dummy = world.FindByPath("/Targets")->children()[0];
    auto* target = dummy->GetComponent<Strat_HealthController>();
    // Set five units ahead of wherever the character was let out, so the shooting check does not
    // depend on how far the car had driven.
    dummy->SetPosition(player->object().position() + player->object().forward() * 5.0f);
    dummy->SetActive(true);
    scene.Seconds(2);
    EXPECT_LT(target->PercentHealth(), 1);
    EXPECT_FALSE(scene.Shown("PickupPanel/PlaceButton"));
}

TEST_F(PlayerVehicleTest, AParkedVehicleDyingLeavesTheDrivingOfAnotherAlone) {
    // A second vehicle from the same template, never entered. Its death runs the same handling as
    // the driven one's, which must touch the character only if that very vehicle is being driven.
    SceneObject* other = world.Instantiate(*world.Template("PlayerVehicle"), {8, 0, 0}, Quat(1, 0, 0, 0));
    scene.Frames(1);
    GetIn();
    VehiclesScene::Kill(*other->GetComponent<Strat_HealthController>());
    scene.Frames(1);
    EXPECT_EQ(player->CurrentVehicle.get(), car);
    EXPECT_EQ(player->CurrentPicked.get(), scene.carPick);
    EXPECT_TRUE(car->Driven);
    EXPECT_FALSE(player->NMA->enabled());
    EXPECT_TRUE(Hidden());
    EXPECT_TRUE(scene.Shown("PickupPanel/PlaceButton"));
}

TEST_F(PlayerVehicleTest, ACharacterDyingInsideStopsTheVehicleAndStaysDown) {
    GetIn();
    world.input().SetDeviceAxis("Vertical", 1);
    scene.Seconds(1);
    ASSERT_GT(car->CurrentSpeed, 3);
    VehiclesScene::Kill(*player->MyHealthController);
    // The stick is still held; less than the two seconds before the world freezes.
    scene.Seconds(1.5f);
    EXPECT_EQ(car->CurrentSpeed, 0);
    const Vec3 stopped = car->object().position();
    // With the stick still pushed, ten more frames must not move it at all: the held input no
    // longer reaches the vehicle.
    scene.Frames(10);
    EXPECT_EQ(car->object().position(), stopped);

    // The second death has to clear the character's links to the vehicle without the rest of
    // getting out, which would switch the agent on again.
    VehiclesScene::Kill(*car->Owner);
    EXPECT_EQ(player->CurrentVehicle.get(), nullptr);
    EXPECT_EQ(player->CurrentPicked.get(), nullptr);
    EXPECT_FALSE(player->NMA->enabled()) << "a corpse does not walk the mesh";
    world.input().SetDeviceAxis("Vertical", 0);
}

TEST_F(PlayerVehicleTest, PuttingAUnitDownFromThePanelWhileDrivingKeepsTheWayOut) {
    Strat_Pickable* soldier = world
                                  .Instantiate(*world.Template("PickableSoldier"),
                                               player->object().position() + Vec3(0, 0, -1), Quat(1, 0, 0, 0))
                                  ->GetComponent<Strat_Pickable>();
    // The soldier is picked up first and the vehicle second, so the character holds both and the
    // vehicle is the current pick.
    scene.Frames(3);
    ASSERT_TRUE(scene.TapPickup());
    scene.Seconds(0.6f);
    ASSERT_TRUE(soldier->Picked);
    GetIn();
    Strat_PickupButton* button = world.FindComponent<Strat_PickupUI>()->ButtonOf("soldier");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(scene.Tap(&button->object()));
    EXPECT_FALSE(soldier->Picked);
    // The soldier's own panel button drops a unit that is not the current pick. Clearing the
    // current pick here would leave the place button with nothing to let go of, and the driver
    // stuck inside.
    EXPECT_EQ(player->CurrentPicked.get(), scene.carPick) << "still driving";
    scene.Frames(1);
    ASSERT_TRUE(scene.TapPlace());
    EXPECT_EQ(player->CurrentVehicle.get(), nullptr);
    EXPECT_FALSE(scene.carPick->Picked);
}

TEST_F(PlayerVehicleTest, WalkInPickUpDriveThirtyMetresAndGetOutBesideIt) {
    // Only fingers on the screen: the joystick and the two buttons.
    const Vec3 parked = car->object().position();
    ASSERT_TRUE(scene.JoystickWalkTo(parked + Vec3(-1.5f, 0, -1.5f), 0.4f));
    scene.Frames(2);
    ASSERT_TRUE(scene.Shown("PickupPanel/PickupButton"));
    ASSERT_FALSE(scene.Shown("PickupPanel/PlaceButton"));
    ASSERT_TRUE(scene.TapPickup());
    EXPECT_TRUE(car->Driven);
    scene.Frames(1);
    EXPECT_FALSE(scene.Shown("PickupPanel/PickupButton"));
    EXPECT_TRUE(scene.Shown("PickupPanel/PlaceButton")) << "the way out shows while driving";

    // The callback sets the push each time it is asked and returns false to let go, once the flat
    // distance from the parking spot reaches 30; height is left out of it.
    scene.Joystick(
        [&](Vec2& push) {
            const Vec3 d = car->object().position() - parked;
            push = {0, 120};
            return std::sqrt(d.x * d.x + d.z * d.z) < 30;
        },
        12);
    scene.Seconds(1.5f); // let go: it rolls to a stop
    EXPECT_EQ(car->CurrentSpeed, 0);
    const Vec3 at = car->object().position();
    EXPECT_GT(at.z - parked.z, 30);
    EXPECT_NEAR(at.x, parked.x, 0.5f) << "straight up the screen";
    // The character is carried along at the vehicle's seat point even though it is hidden.
    EXPECT_NEAR(glm::distance(player->object().position(), car->PlayerPos->position()), 0, 1e-3f);

    ASSERT_TRUE(scene.TapPlace());
    EXPECT_FALSE(car->Driven);
    EXPECT_EQ(player->CurrentVehicle.get(), nullptr);
    scene.Frames(2);
    EXPECT_FALSE(scene.Shown("PickupPanel/PlaceButton"));
    const Vec3 me = player->object().position();
    // In the vehicle's own axes x is the sideways distance, so the check holds whichever way the
    // car ended up facing.
    const Vec3 local = car->object().InverseTransformPoint(me);
    EXPECT_GT(std::abs(local.x), 1.2f) << "beside the vehicle, not in it";
    EXPECT_LT(glm::distance(me, at), 3);
    Vec3 onMesh;
    // Getting out must put the character on walkable ground: a mesh point has to exist within 0.2
    // of it, and lie no more than 0.1 away.
    ASSERT_TRUE(world.System<NavMeshSystem>().SamplePosition(me, 0.2f, onMesh));
    EXPECT_NEAR(glm::distance(onMesh, me), 0, 0.1f);
    EXPECT_TRUE(player->NMA->isOnNavMesh());
    EXPECT_FALSE(Hidden());
}

} // namespace
} // namespace strat
