// Random play over 10,000 frames: collectors walk onto coins, pay one out (a stub pay zone that
// takes it with EjectRes and destroys it), die and scatter, come back, and enemies drop new
// coins. Coins are never made or lost on the way: coins in the world + on stacks + paid = made,
// every coin is in at most one stack and at most once there, and a coin outside every stack is
// free to be taken.
#include "helpers/EconomyScene.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace strat {
namespace {

using test::EconomyScene;

TEST(CoinConservation, RandomPicksPaymentsDeathsAndRespawnsNeverMakeOrLoseACoin) {
    EconomyScene s;
    std::mt19937 rng(20261223);
    auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    std::vector<Strat_ResCollector*> collectors;
    for (int i = 0; i < 3; ++i) {
        Strat_ResCollector* c = s.Collector({uniform(-8, 8), 0, uniform(-8, 8)}, true, "Collector");
        c->DisplayMax = 5; // hidden places are exercised too
        collectors.push_back(c);
    }
    int made = 0, paid = 0;
    auto drop = [&] {
        s.Coin({uniform(-8, 8), 0, uniform(-8, 8)});
        ++made;
    };
    for (int i = 0; i < 40; ++i) drop();
    s.Frames(1);

    std::vector<Strat_Res*> coins;
    for (int step = 0; step < 10000; ++step) {
        Strat_ResCollector* c = collectors[rng() % collectors.size()];
        auto* hc = c->GetComponent<Strat_HealthController>();
        const unsigned roll = rng() % 100;
        if (roll < 40) { // walk onto a coin (or just somewhere)
            coins.clear();
            s.world.FindComponents(coins, true);
            const Vec3 to = coins.empty() || roll < 10 ? Vec3(uniform(-8, 8), 0, uniform(-8, 8))
                                                       : coins[rng() % coins.size()]->object().position();
            c->object().SetPosition({to.x + uniform(-0.5f, 0.5f), 0, to.z + uniform(-0.5f, 0.5f)});
        } else if (roll < 70) { // pay one coin into a zone
            if (Strat_Res* r = c->EjectRes(Strat_ResEnum::gold)) {
                EXPECT_TRUE(r->picked);
                s.world.Destroy(&r->object());
                ++paid;
            }
        } else if (roll < 75) {
            if (hc->Alive) EconomyScene::Kill(*c);
        } else if (roll < 85) {
            if (!hc->Alive) {
                hc->ResetForReuse();
                c->RecievesRes = true;
            }
        } else if (roll < 90) {
            drop();
        }
        s.Frames(1);

        coins.clear();
        s.world.FindComponents(coins, true);
        std::map<const Strat_Res*, int> listed;
        int stacked = 0;
        for (Strat_ResCollector* k : collectors)
            for (const Ref<Strat_Res>& r : k->MyRes) {
                ASSERT_NE(r.get(), nullptr) << "step " << step;
                ASSERT_EQ(r->Holder(), k) << "step " << step;
                ++listed[r.get()];
                ++stacked;
            }
        for (const auto& [r, n] : listed) ASSERT_EQ(n, 1) << "a coin listed twice, step " << step;
        for (const Strat_Res* r : coins)
            ASSERT_TRUE(r->Holder() || !r->picked)
                << "a coin outside every stack that no one can take, step " << step;
        ASSERT_EQ(int(coins.size()) + paid, made) << "step " << step;
        ASSERT_LE(stacked, int(coins.size())) << "a stack lists a coin that is gone";
    }
    EXPECT_GT(paid, 100) << "the run paid out";
    EXPECT_GT(made, 300);
}

} // namespace
} // namespace strat
