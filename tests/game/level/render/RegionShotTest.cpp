// The test level played through its first region, for a look by eye: the road green once the
// waves are beaten, the flag half lowered with the capture bar, and the road red towards the
// next region after the capture. Saves the PNGs under <build>/screenshots/.
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiSystem.h"
#include "game/combat/Strat_HealthController.h"
#include "game/level/EnemySpawner.h"
#include "game/level/FlagScript.h"
#include "game/level/Region.h"
#include "game/level/Strat_WaveSystem.h"
#include "game/player/Strat_Player.h"
#include "game/units/Strat_BaseGunnerEnemy.h"
#include "helpers/ShotWorld.h"

namespace strat {
namespace {

// Plays the first region of RegionsTest with joystick touches and direct damage, checking wave and
// flag state around three screenshots. The order matters: the waves must end before the character
// walks on to the flag. The lambdas share one World and step it frame by frame, and the loops have
// frame limits, so a stalled level ends in a failed check instead of a hang.
TEST(RegionShot, TheRoadTurnsGreenTheFlagIsLoweredAndTheRoadTurnsRed) {
    test::ShotWorld screen;
    STRAT_OPEN_SHOT_WORLD(screen);
    World& world = *screen.world;
    ASSERT_TRUE(world.LoadSceneNow("RegionsTest"));
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) world.Step(1.0f / 60);
    };
    frames(2);
    Strat_Player* player = Strat_Player::Instance(world);
    ASSERT_NE(player, nullptr);
    SceneObject* base = world.FindByPath("/LevelHUD/Hud/Joystick/Base");
    ASSERT_NE(base, nullptr);
    UiSystem& ui = world.System<UiSystem>();
    // The touch starts at the stick's rest point for one frame, then is held 120 above it until
    // the character reaches z or 600 frames pass. Nothing is returned, so a walk that falls short
    // shows only in later checks.
    auto walkTo = [&](float z) {
        const Vec2 rest = Vec2(base->position());
        ui.InjectPointer(1, rest, true);
        frames(1);
        ui.InjectPointer(1, rest + Vec2(0, 120), true);
        for (int i = 0; i < 600 && player->object().position().z < z; ++i) frames(1);
        ui.InjectPointer(1, rest + Vec2(0, 120), false);
        frames(1);
    };
    // Null, unstarted and already beaten targets are skipped, so the loop below can call this on
    // the same lists each frame.
    auto kill = [](Strat_HealthController* hc) {
        if (!hc || !hc->started() || hc->PercentHealth() <= 0) return;
        Strat_DamageInstance d;
        d.Damage = 1e5f;
        hc->DealDamage(d);
    };

    walkTo(5.5f);
    Region* region = world.FindByPath("/Region0")->GetComponent<Region>();
    Strat_WaveSystem* waves = region->RegionWaves.get();
    for (int i = 0; i < 60 * 40 && !waves->WavesEnded; ++i) {
        for (const auto& g : region->EnemiesInRegion) kill(g ? g->Owner.get() : nullptr);
        for (const auto& e : waves->CurrentWave) kill(e.get());
        frames(1);
    }
    ASSERT_TRUE(waves->WavesEnded);
    frames(30);
    EXPECT_TRUE(screen.Save("road_green.png"));

    walkTo(16.5f);
    const FlagScript* flag = world.FindByPath("/Region0/Flag")->GetComponent<FlagScript>();
    // Stops on the first frame with cap at 0.55 or more, which leaves the flag part-way for the
    // shot.
    for (int i = 0; i < 120 && flag->cap < 0.55f; ++i) frames(1);
    EXPECT_FALSE(flag->Captured);
    EXPECT_TRUE(screen.Save("flag_lowering.png"));
    for (int i = 0; i < 120 && !flag->Captured; ++i) frames(1);
    ASSERT_TRUE(flag->Captured);
    frames(90);
    EXPECT_TRUE(screen.Save("road_red.png"));
}

} // namespace
} // namespace strat
