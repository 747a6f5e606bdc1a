// Driving allocates nothing once warm: the vehicle's steering and moves on the mesh, its tyre
// dust, both mounted guns firing pooled shots at the targets, and a plane circling overhead.
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "game/combat/Strat_HealthController.h"
#include "game/player/Strat_Pickable.h"
#include "game/units/Strat_Plane.h"
#include "game/units/Strat_PlayerVehicle.h"
#include "shared/AllocCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace strat {
namespace {

TEST(VehicleSteadyPlay, DrivingWithGunsFiringUnderACirclingPlaneAllocatesNothing) {
    WorldConfig config;
    config.contentDir = STRAT_SOURCE_DIR "/content";
    World world(config);
    ASSERT_TRUE(world.LoadSceneNow("VehiclesTest"));
    // Targets that never fall, so the scene stays the same throughout.
    for (SceneObject* d : world.FindByPath("/Targets")->children()) {
        auto* hc = d->GetComponent<Strat_HealthController>();
        hc->MaxHealth = 1e9f;
        hc->CurrentHealth = 1e9f;
    }
    SceneObject* vehicle = world.FindByPath("/Vehicle");
    auto* plane = world.FindByPath("/Airfield")->GetComponent<Strat_Plane>();
    // Starting heading up the field, the circle it drives goes round the targets.
    vehicle->SetPosition({-8.3f, 0, 24});
    world.Step(1.0f / 60);
    vehicle->GetComponent<Strat_Pickable>()->Pickup();
    ASSERT_TRUE(vehicle->GetComponent<Strat_PlayerVehicle>()->Driven);
    plane->Length = 1e6f;
    plane->Activate();
    int frame = 0;
    auto step = [&] {
        // A slow circle to the right, 8 units across.
        const float a = float(frame++) * 0.01f;
        world.input().SetDeviceAxis("Horizontal", 0.8f * std::sin(a));
        world.input().SetDeviceAxis("Vertical", 0.8f * std::cos(a));
        world.Step(1.0f / 60);
    };
    for (int i = 0; i < 2600; ++i) step(); // four circles: every list and pool grows to its size
    bench::AllocationScope scope;
    for (int i = 0; i < 600; ++i) step();
    EXPECT_EQ(scope.Count(), 0u);
    EXPECT_EQ(plane->stg, 1) << "circling all along";
}

} // namespace
} // namespace strat
