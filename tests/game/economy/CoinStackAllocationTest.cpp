// Coins flying to the character and stacking on its back, hidden places included, and being
// paid out again allocate nothing once warm: pooled coins, the flight, the insert with its
// sound, the layout, the gold counter.
#include "engine/input/Input.h"
#include "game/core/PoolManager.h"
#include "game/economy/Strat_Res.h"
#include "game/economy/Strat_ResCollector.h"
#include "game/meta/GameManager.h"
#include "game/player/Strat_Player.h"
#include "shared/AllocCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace strat {
namespace {

TEST(CoinStackSteadyPlay, FlyingInStackingAndPayingOutAllocatesNothing) {
    WorldConfig config;
    config.contentDir = STRAT_SOURCE_DIR "/content";
    World world(config);
    ASSERT_TRUE(world.LoadSceneNow("CharacterRange"));
    Strat_Player* player = Strat_Player::Instance(world);
    ASSERT_NE(player, nullptr);
    auto* stack = player->GetComponent<Strat_ResCollector>();
    ToolBox::PoolManager* pools = GameManager::Instance()->PoolManager.get();
    const SceneObject* coin = world.Template("Coin");
    ASSERT_NE(coin, nullptr);
    pools->PopulateWith(ToolBox::PoolType::Entities, coin, 40);
    for (SceneObject* d : world.FindByPath("/Targets")->children()) d->SetActive(false);

    int frame = 0;
    int spawned = 0;
    auto step = [&] {
        // A slow circle; a coin beside the character every tenth of a second.
        const float a = float(frame) * 0.01f;
        world.input().SetDeviceAxis("Horizontal", 0.2f * std::cos(a));
        world.input().SetDeviceAxis("Vertical", 0.2f * std::sin(a));
        if (frame % 6 == 0) {
            const Vec3 side = player->object().right() * 1.4f;
            pools->Spawn(ToolBox::PoolType::Entities, coin, player->object().position() + side,
                         Quat(1, 0, 0, 0));
            ++spawned;
        }
        // Paid out from 30 up: the top item leaves, hidden ones move up into view.
        if (stack->MyRes.size() > 30)
            if (Strat_Res* r = stack->EjectRes(Strat_ResEnum::gold))
                pools->Despawn(ToolBox::PoolType::Entities, &r->object());
        ++frame;
        world.Step(1.0f / 60);
    };
    for (int i = 0; i < 1200; ++i) step();
    ASSERT_GE(stack->MyRes.size(), 30u) << "coins were stacked";
    const int before = spawned;
    bench::AllocationScope scope;
    for (int i = 0; i < 600; ++i) step();
    EXPECT_EQ(scope.Count(), 0u);
    EXPECT_GE(stack->MyRes.size(), 30u);
    EXPECT_GT(spawned, before + 90);
}

} // namespace
} // namespace strat
