// The VehiclesTest scene seen from the level camera: the character driving its vehicle up the
// field while both mounted guns fire at the targets, and the bought plane circling the
// character under the widened view. Saves <build>/screenshots/vehicle_driving.png and
// plane_circling.png for a look by eye.
#include "engine/render/CameraRig.h"
#include "game/combat/Strat_BaseWeapon.h"
#include "game/units/Strat_CariedTurret.h"

#include "../VehiclesScene.h"
#include "helpers/ShotWorld.h"

#include <gtest/gtest.h>

namespace strat {
namespace {

TEST(VehiclesShot, DrivingWithBothGunsFiring) {
    test::ShotWorld screen;
    STRAT_OPEN_SHOT_WORLD(screen);
    World& world = *screen.world;
    world.random().Seed(5);
    test::VehiclesScene scene(world);
    ASSERT_TRUE(scene.Open(true));
    for (SceneObject* d : world.FindByPath("/Targets")->children())
        d->GetComponent<Strat_HealthController>()->MaxHealth = 1e6f;
    scene.carPick->Pickup();
    ASSERT_TRUE(scene.car->Driven);

    // Up the field between the targets, until both guns aim at one and shots are out.
    Input& in = world.input();
    in.SetDeviceAxis("Vertical", 1);
    auto firing = [&] {
        for (const Ref<Strat_CariedTurret>& t : scene.car->MyTurrets)
            if (!t->Target || !t->Weapon->InAngle()) return false;
        return true;
    };
    for (int f = 0; f < 60 * 8 && !(scene.car->object().position().z > 16 && firing()); ++f) scene.Frames(1);
    in.SetDeviceAxis("Vertical", 0.6f);
    scene.Frames(9); // the first shots of the bursts on their way
    EXPECT_TRUE(firing());
    EXPECT_GT(scene.car->CurrentSpeed, 0);
    EXPECT_TRUE(scene.car->tfx) << "dust behind the wheels";
    EXPECT_TRUE(scene.Shown("PickupPanel/PlaceButton"));
    EXPECT_TRUE(screen.Save("vehicle_driving.png"));
    in.SetDeviceAxis("Vertical", 0);
}

TEST(VehiclesShot, ThePlaneCirclesTheCharacterUnderAWiderView) {
    test::ShotWorld screen;
    STRAT_OPEN_SHOT_WORLD(screen);
    World& world = *screen.world;
    test::VehiclesScene scene(world);
    ASSERT_TRUE(scene.Open());
    scene.plane->Activate();
    for (int f = 0; f < 60 * 12 && scene.plane->stg != 1; ++f) scene.Frames(1);
    scene.Seconds(1.5f);
    // Passing the near side of its circle, where it shows over the middle of the field.
    const SceneObject& flying = *scene.plane->ActiveObject;
    const Vec3 me = scene.player->object().position();
    auto beside = [&] { return flying.position().z < me.z - 3 && flying.position().x > me.x + 1.5f; };
    for (int f = 0; f < 60 * 6 && !beside(); ++f) scene.Frames(1);
    EXPECT_TRUE(beside());
    ASSERT_EQ(scene.plane->stg, 1);
    EXPECT_NEAR(scene.manager->ViewCamera->FieldOfView, scene.plane->FOVOnActivation, 0.5f);
    EXPECT_TRUE(screen.Save("plane_circling.png"));
}

} // namespace
} // namespace strat
