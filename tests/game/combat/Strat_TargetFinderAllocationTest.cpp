// A sight volume with a crowd walking through it allocates nothing once warmed up: enters,
// exits and the pruning of the dead reuse the list's storage.
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "game/combat/Strat_HealthController.h"
#include "game/combat/Strat_TargetFinder.h"
#include "shared/AllocCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace strat {
namespace {

using HC = Strat_HealthController;

TEST(TargetFinderAllocationTest, ACrowdWalkingThroughTheSightVolumeAllocatesNothing) {
    World world;
    SceneObject* hero = world.CreateObject("Hero");
    HC* side = hero->AddComponent<HC>();
    SceneObject* sight = world.CreateObject("Sight", hero);
    auto* volume = sight->AddComponent<CapsuleCollider>();
    volume->IsTrigger = true;
    volume->Radius = 5;
    volume->Height = 10;
    auto* finder = sight->AddComponent<Strat_TargetFinder>();
    finder->Cldr = volume;
    finder->Parent = side;

    std::vector<HC*> crowd;
    for (int i = 0; i < 24; ++i) {
        SceneObject* o = world.CreateObject("Enemy" + std::to_string(i));
        o->AddComponent<BoxCollider>();
        HC* hc = o->AddComponent<HC>();
        hc->Team = 1;
        crowd.push_back(hc);
    }
    size_t most = 0;
    int frame = 0;
    // Each walks to and fro across the volume at its own phase; every 60 frames one of them drops
    // dead inside (health 0, collider still on, so only the pruning removes it) and gets up.
    auto step = [&] {
        ++frame;
        for (size_t i = 0; i < crowd.size(); ++i) {
            const float x = 9 * std::sin(0.05f * float(frame) + 0.7f * float(i));
            crowd[i]->object().SetPosition({x, 0, float(i % 5) - 2});
        }
        HC& victim = *crowd[size_t(frame / 60) % crowd.size()];
        victim.CurrentHealth = frame % 60 < 30 ? 0 : victim.MaxHealth;
        finder->SetRadius(5);
        world.Step(1.0f / 60);
        most = std::max(most, finder->Targets().size());
    };
    for (int i = 0; i < 600; ++i) step();
    bench::AllocationScope scope;
    for (int i = 0; i < 600; ++i) step();
    const uint64_t allocations = scope.Count();
    EXPECT_GT(most, 8u); // the volume really was busy
    EXPECT_EQ(allocations, 0u) << double(allocations) / 600 << " allocations per frame";
}

} // namespace
} // namespace strat
