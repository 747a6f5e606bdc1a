// The scripting scene for a look by eye: the fly-over holding over the enemy camp, and the repair
// bay's open zone with its price once its turret is down. Saves the PNGs under
// <build>/screenshots/.
#include "game/combat/Strat_HealthController.h"
#include "game/level/ShowCameraAndEnableObjects.h"
#include "game/level/Strat_RepairBay.h"
#include "helpers/ShotWorld.h"

namespace strat::testing {
namespace {

TEST(ScriptingShotTest, FlyOverAndRepairBay) {
    test::ShotWorld screen;
    STRAT_OPEN_SHOT_WORLD(screen);
    World& world = *screen.world;
    ASSERT_TRUE(world.LoadSceneNow("ScriptingTest"));
    auto seconds = [&](float s) {
        for (int i = 0; i < int(s * 60); ++i) world.Step(1.0f / 60.0f);
    };
    seconds(2.5f);
    const auto* fly = world.FindComponent<ShowCameraAndEnableObjects>();
    ASSERT_NE(fly, nullptr);
    EXPECT_EQ(fly->state, 1);
    EXPECT_TRUE(screen.Save("scripting_flyover.png"));

    seconds(3);
    auto* bay = world.FindComponent<Strat_RepairBay>();
    ASSERT_NE(bay, nullptr);
    ASSERT_NE(bay->SHC.get(), nullptr);
    Strat_DamageInstance hit;
    hit.Damage = 10000;
    bay->SHC->DealDamage(hit);
    seconds(0.5f);
    EXPECT_TRUE(bay->CostTag->activeInTree());
    EXPECT_TRUE(screen.Save("scripting_repair_tag.png"));
}

} // namespace
} // namespace strat::testing
