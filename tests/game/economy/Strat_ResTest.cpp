// A coin's life on its own: waiting out its first 0.4 s, the accelerating flight to the
// collector that touched it, joining the stack, and starting over when a pool hands it out again.
#include "game/economy/Strat_Res.h"

#include "game/core/PoolManager.h"
#include "game/economy/Strat_ResCollector.h"
#include "helpers/EconomyScene.h"

#include <gtest/gtest.h>

namespace strat {
namespace {

using test::EconomyScene;
constexpr float kDt = EconomyScene::kDt;

TEST(Strat_Res, WaitsOutItsFirstFractionOfASecondThenFliesInAtGrowingSpeedAndJoinsTheStack) {
    EconomyScene s;
    Strat_ResCollector* c = s.Collector({0, 0, 0});
    // A wide trigger, so the coin is touched from 6 units away and its flight can be timed.
    Strat_Res* coin = s.Coin({6, 0, 0}, Strat_ResEnum::gold, 0.2f, 6.5f);
    SceneObject& o = coin->object();

    // Touched from the first tick, but not drawn before it is 0.4 s old.
    int frame = 0;
    for (; coin->Lifespan() < 0.4f - 1e-4f; ++frame) {
        s.Frames(1);
        ASSERT_EQ(coin->MagnetTo.get(), nullptr) << "at " << coin->Lifespan() << " s";
        ASSERT_EQ(o.position(), Vec3(6, 0, 0));
    }
    for (int guard = 0; !coin->MagnetTo.get() && guard < 5; ++guard) s.Frames(1);
    ASSERT_EQ(coin->MagnetTo.get(), c);

    // Drawn in this frame's physics tick, it made its first step in the frame's tick: speed up
    // by 10 u/s², then move by the new speed.
    EXPECT_GT(coin->Lifespan(), 0.4f);
    float vel = 4.6f + 10 * kDt;
    float x = 6 - vel * kDt;
    EXPECT_NEAR(coin->Velocity(), vel, 1e-4f);
    EXPECT_NEAR(o.position().x, x, 1e-4f);
    while (!coin->picked) {
        s.Frames(1);
        if (coin->picked) break;
        vel += 10 * kDt;
        x -= vel * kDt;
        ASSERT_NEAR(coin->Velocity(), vel, 1e-4f);
        ASSERT_NEAR(o.position().x, x, 1e-4f);
        ASSERT_GE(glm::distance(o.position(), c->object().position()), 1.0f) << "inside 1 unit it joins";
    }
    // Joined once within 1 unit: on top of the stack, a child of its base.
    EXPECT_GT(x, 1 - 1e-4f);
    EXPECT_EQ(&*o.parent(), c->ResourcesPar.get());
    ASSERT_EQ(c->MyRes.size(), 1u);
    EXPECT_EQ(c->MyRes[0].get(), coin);
    EXPECT_EQ(o.localPosition(), Vec3(0));
    EXPECT_EQ(coin->Holder(), c);
}

TEST(Strat_Res, ALaterReceivingCollectorTakesACoinOverAndOneThatStopsReceivingIsLeft) {
    EconomyScene s;
    Strat_ResCollector* near = s.Collector({0, 0, 0});
    Strat_ResCollector* far = s.Collector({0, 0, 40}, false, "Far");
    Strat_Res* coin = s.Coin({5, 0, 0}, Strat_ResEnum::gold, 0.2f, 5.5f);
    s.Seconds(0.45f);
    ASSERT_EQ(coin->MagnetTo.get(), near);

    // Another collector walks in: the coin turns to it.
    far->object().SetPosition({3, 0, 0});
    s.Frames(2);
    EXPECT_EQ(coin->MagnetTo.get(), far);

    // A collector that stops receiving mid-flight lets the coin go where it is.
    near->object().SetPosition({0, 0, 60});
    far->RecievesRes = false;
    s.Frames(1);
    EXPECT_EQ(coin->MagnetTo.get(), nullptr);
    const Vec3 at = coin->object().position();
    s.Frames(30);
    EXPECT_EQ(coin->object().position(), at);
    EXPECT_FALSE(coin->picked);
    EXPECT_TRUE(far->MyRes.empty());
}

TEST(Strat_Res, ACopyTakenAgainFromAPoolStartsOverWhateverItWasWhenGivenBack) {
    EconomyScene s;
    ToolBox::PoolManager pools(s.world);
    SceneObject* templ = s.world.CreateTemplate("PooledCoin");
    templ->AddComponent<SphereCollider>()->IsTrigger = true;
    templ->AddComponent<Strat_Res>()->height = 0.2f;
    Strat_ResCollector* c = s.Collector({0, 0, 0});
    s.Stack(*c, 30);

    struct Case {
        const char* name;
        // Brings a spawned coin into the state it is given back in.
        void (*prepare)(EconomyScene&, Strat_ResCollector&, Strat_Res&);
    };
    const Case cases[] = {
        {"paid out, in flight to a zone (picked, detached)",
         [](EconomyScene&, Strat_ResCollector& col, Strat_Res& r) {
             col.InsertRes(&r);
             ASSERT_EQ(col.EjectRes(Strat_ResEnum::gold), &r);
         }},
        {"hidden on a stack", [](EconomyScene&, Strat_ResCollector& col,
                                 Strat_Res& r) { col.InsertRes(&r); }}, // above DisplayMax: hidden
        {"flying to a collector", [](EconomyScene& es, Strat_ResCollector& col, Strat_Res& r) {
             r.MagnetTo = &col;
             es.Frames(3);
         }}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Strat_Res* r =
            pools.Spawn<Strat_Res>(ToolBox::PoolType::Entities, templ, {0, 0, 20}, Quat(1, 0, 0, 0));
        ASSERT_NE(r, nullptr);
        s.Frames(1);
        k.prepare(s, *c, *r);
        const size_t held = c->MyRes.size();
        const bool wasHeld = r->Holder() == c;
        pools.Despawn(&r->object());
        EXPECT_EQ(c->MyRes.size(), wasHeld ? held - 1 : held) << "a stack lets go of a coin given back";

        Strat_Res* again =
            pools.Spawn<Strat_Res>(ToolBox::PoolType::Entities, templ, {8, 0, 8}, Quat(1, 0, 0, 0));
        ASSERT_EQ(again, r) << "the same copy";
        EXPECT_FALSE(again->picked);
        EXPECT_EQ(again->MagnetTo.get(), nullptr);
        EXPECT_EQ(again->Holder(), nullptr);
        EXPECT_FLOAT_EQ(again->Velocity(), 4.6f);
        EXPECT_FLOAT_EQ(again->Lifespan(), 0);
        EXPECT_TRUE(again->object().activeInTree());
        // And a collector that walks up draws it again.
        Strat_ResCollector* taker = s.Collector({8.5f, 0, 8}, false, "Taker");
        s.Seconds(1);
        EXPECT_EQ(again->Holder(), taker);
        taker->EjectRes(Strat_ResEnum::gold);
        pools.Despawn(&again->object());
        s.world.Destroy(&taker->object());
        s.Frames(1);
    }
}

} // namespace
} // namespace strat
