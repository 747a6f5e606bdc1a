// Lifetime of pooled effects and shots: each goes home to the pool that made it.
#include "game/combat/Strat_FxLifetime.h"
#include "game/core/PoolManager.h"
#include "game/meta/GameManager.h"

#include <gtest/gtest.h>

namespace strat {
namespace {

using ToolBox::PoolType;

TEST(FxLifetimeTest, ACopyGoesBackToThePoolThatMadeItWhateverItsKey) {
    World world;
    world.CreateObject("GameManager")->AddComponent<GameManager>();
    auto& pools = *GameManager::Instance()->PoolManager;
    SceneObject* tmpl = world.CreateTemplate("Flash");
    tmpl->AddComponent<Strat_FxLifetime>()->Lifespan = 0.5f;

    for (PoolType key : ToolBox::kAllPoolTypes) {
        const std::string holder =
            std::string("[POOLS]/Pool:") + std::string(EnumNames(PoolType{})[int(key)]);
        SceneObject* copy = pools.Spawn(key, tmpl, {1, 0, 0}, {});
        ASSERT_NE(copy, nullptr);
        for (int i = 0; i < 40; ++i) world.Step(1.0f / 60);
        EXPECT_FALSE(copy->activeSelf()) << holder;
        EXPECT_EQ(copy->parent(), world.FindObject(holder)) << holder;
        EXPECT_EQ(pools.Spawn(key, tmpl, {}, {}), copy) << holder; // reused from that pool
        pools.Despawn(key, copy);
    }

    // A plain copy belongs to no pool: it is removed.
    const Ref<SceneObject> plain = world.Instantiate(*tmpl);
    for (int i = 0; i < 40; ++i) world.Step(1.0f / 60);
    EXPECT_FALSE(plain);
}

} // namespace
} // namespace strat
