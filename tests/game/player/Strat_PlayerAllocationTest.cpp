// The character walking and shooting allocates nothing once warm: moves on the mesh, animator
// parameters, the aim, pooled shots and hit effects, shot sounds and footsteps.
#include "engine/input/Input.h"
#include "game/combat/Strat_HealthController.h"
#include "game/player/Strat_Player.h"
#include "shared/AllocCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace strat {
namespace {

TEST(CharacterSteadyPlay, WalkingAndShootingAllocatesNothing) {
    WorldConfig config;
    config.contentDir = STRAT_SOURCE_DIR "/content";
    World world(config);
    ASSERT_TRUE(world.LoadSceneNow("CharacterRange"));
    ASSERT_NE(Strat_Player::Instance(world), nullptr);
    // Targets that never fall, so the scene stays the same throughout.
    for (SceneObject* d : world.FindByPath("/Targets")->children()) {
        auto* hc = d->GetComponent<Strat_HealthController>();
        hc->MaxHealth = 1e9f;
        hc->CurrentHealth = 1e9f;
    }
    int frame = 0;
    auto step = [&] {
        // A slow circle around the start: the aim moves from dummy to dummy.
        const float a = float(frame++) * 0.01f;
        world.input().SetDeviceAxis("Horizontal", 0.5f * std::cos(a));
        world.input().SetDeviceAxis("Vertical", 0.5f * std::sin(a));
        world.Step(1.0f / 60);
    };
    for (int i = 0; i < 2600; ++i) step(); // four circles: every list and pool grows to its size
    bench::AllocationScope scope;
    for (int i = 0; i < 600; ++i) step();
    EXPECT_EQ(scope.Count(), 0u);
}

} // namespace
} // namespace strat
