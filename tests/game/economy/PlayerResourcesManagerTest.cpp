// The store of named resources and the pick-ups that feed it: indices checked, negative counts
// refused, a failed deduction costs nothing; a pick-up is credited exactly once, however its
// flight ends, and starts over when a pool hands it out again.
#include "game/economy/PlayerResourcesManager.h"

#include "engine/physics/Collider.h"
#include "game/core/PoolManager.h"
#include "game/economy/DroppedResources.h"
#include "game/economy/PlayerScript.h"

#include <gtest/gtest.h>

#include <climits>

namespace strat {
namespace {

// Puts a store of two resources through valid and invalid writes, then sends pooled pick-ups to a
// player and counts what they credit. The first test calls the store directly and never steps the
// world. The second runs on PickupScene, where Drop takes a copy from the pool and Frames advances
// the world so that delay, flight and credit can happen. Its cases share one pool and one store,
// so each starts from what the last one left, and the expected total grows by 4 a case.
constexpr float kDt = 1.0f / 60;

PlayerResourcesManager* MakeStore(World& world) {
    auto* m = world.CreateObject("Resources")->AddComponent<PlayerResourcesManager>();
    // The order here fixes the indices the tests rely on, wood at 0 and iron at 1, so the list has
    // to be filled before InitRes.
    m->ResourcesDescriptors = {{"wood", "Wood", "", "", true}, {"iron", "Iron", "", "", true}};
    m->InitRes();
    return m;
}

TEST(PlayerResourcesManager, ChecksEveryIndexRefusesNegativeCountsAndAFailedDeductionCostsNothing) {
    World world;
    PlayerResourcesManager* m = MakeStore(world);
    EXPECT_EQ(PlayerResourcesManager::Instance(world), m);
    EXPECT_EQ(m->IdFromString("iron"), 1);
    EXPECT_EQ(m->IdFromString("gold"), -1);

    m->AddRes("wood", 3);
    m->AddRes(1, 5);
    // The lambdas capture nothing, which lets them convert to plain function pointers. Deductions
    // check their false result inside the lambda, because act returns nothing.
    struct Case {
        const char* name;
        void (*act)(PlayerResourcesManager&);
    };
    // None of these may change anything.
    const Case untouched[] = {
        {"unknown id", [](PlayerResourcesManager& s) { s.AddRes("gold", 4); }},
        {"index past the end", [](PlayerResourcesManager& s) { s.AddRes(2, 4); }},
        {"negative index", [](PlayerResourcesManager& s) { s.AddRes(-1, 4); }},
        {"negative count", [](PlayerResourcesManager& s) { s.AddRes(0, -2); }},
        {"deduct more than held", [](PlayerResourcesManager& s) { EXPECT_FALSE(s.DeductRes("wood", 5)); }},
        {"deduct a negative count", [](PlayerResourcesManager& s) { EXPECT_FALSE(s.DeductRes(0, -1)); }},
        {"deduct out of range", [](PlayerResourcesManager& s) { EXPECT_FALSE(s.DeductRes(7, 1)); }},
        {"deduct unknown", [](PlayerResourcesManager& s) { EXPECT_FALSE(s.DeductRes("gold", 1)); }},
    };
    // The store is not reset between cases, so 3 and 5 must survive all of them in a row. The size
    // check catches a write to index 2 that lengthens the list instead of being refused.
    for (const Case& c : untouched) {
        SCOPED_TRACE(c.name);
        c.act(*m);
        EXPECT_EQ(m->GetRes(0), 3);
        EXPECT_EQ(m->GetRes("iron"), 5);
        EXPECT_EQ(m->ResourcesInPosession.size(), 2u);
    }
    // A read that names no resource gives -1, which keeps it apart from a known resource with
    // nothing held, which gives 0.
    EXPECT_EQ(m->GetRes(-1), -1);
    EXPECT_EQ(m->GetRes(2), -1);
    EXPECT_EQ(m->GetRes("gold"), -1);

    EXPECT_TRUE(m->DeductRes("wood", 3));
    EXPECT_EQ(m->GetRes("wood"), 0);
    EXPECT_TRUE(m->DeductRes(1, 0));
    // Iron still holds 5 after the deduction of 0, so a plain addition would be 5 + INT_MAX and
    // overflow.
    m->AddRes(1, INT_MAX);
    EXPECT_EQ(m->GetRes(1), INT_MAX) << "saturates instead of wrapping";

    // A stock never initialised grows to the descriptors on the first write.
    m->ResourcesInPosession.clear();
    EXPECT_EQ(m->GetRes(1), 0);
    m->AddRes("iron", 2);
    EXPECT_EQ(m->GetRes(1), 2);
}

// Members are built in the order written, so world must stay above the pools and the store that
// are made from it.
struct PickupScene : ::testing::Test {
    World world;
    ToolBox::PoolManager pools{world};
    PlayerResourcesManager* store = MakeStore(world);
    SceneObject* templ = nullptr;
    SceneObject* player = nullptr;

    PickupScene() {
        templ = world.CreateTemplate("Crate");
        templ->AddComponent<SphereCollider>()->IsTrigger = true;
        auto* d = templ->AddComponent<DroppedResources>();
        d->ResID = "wood";
        d->ResCount = 4;
        player = world.CreateObject("Player");
        player->AddComponent<SphereCollider>()->Radius = 0.4f;
        player->AddComponent<PlayerScript>();
        player->SetPosition({0, 0, 50});
    }
    DroppedResources* Drop(const Vec3& at) {
        return pools.Spawn<DroppedResources>(ToolBox::PoolType::Entities, templ, at, Quat(1, 0, 0, 0));
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step(kDt);
    }
};

TEST_F(PickupScene, APickupWaitsItsDelayFliesToThePlayerAndIsCreditedOnceWhateverEndsItsFlight) {
    struct Case {
        const char* name;
        void (*interrupt)(PickupScene&, DroppedResources&); // mid-flight; null: let it arrive
    };
    const Case cases[] = {
        {"arrives", nullptr},
        {"switched off in flight", [](PickupScene&, DroppedResources& d) { d.SetEnabled(false); }},
        {"its object deactivated in flight",
         [](PickupScene&, DroppedResources& d) { d.object().SetActive(false); }},
        {"returned to its pool in flight",
         [](PickupScene& s, DroppedResources& d) { s.pools.Despawn(&d.object()); }},
    };
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DroppedResources* d = Drop({0, 0, 0});
        EXPECT_FALSE(d->IsConsumed()) << "a reused copy starts over";
        EXPECT_EQ(d->Magneting.get(), nullptr);
        // One case switches the component itself off, and the next may be handed that same copy,
        // so it is switched on here whatever the last case left.
        d->SetEnabled(true);
        // Walking in before the delay is over draws nothing; walking in after it does.
        player->SetPosition({0.5f, 0, 0});
        Frames(3);
        EXPECT_EQ(d->Magneting.get(), nullptr);
        // Three frames in reach were 0.05 s. Thirty more out of reach bring the age to 33/60 =
        // 0.55 s, so the delay runs out untouched and the single frame after the return is enough
        // to draw it.
        player->SetPosition({0, 0, 50});
        Frames(30);
        player->SetPosition({0.8f, 0, 0});
        Frames(1);
        ASSERT_EQ(d->Magneting.get(), player);
        EXPECT_EQ(store->GetRes("wood"), expected) << "not before it arrives";
        player->SetPosition({6, 0, 0}); // so that it flies a while
        Frames(10);
        EXPECT_FALSE(d->IsConsumed());
        if (c.interrupt) c.interrupt(*this, *d);
        // Long enough, at about 6.7 s, for the uninterrupted flight to arrive. The interrupted
        // cases wait as long, so a late second credit would show in the total.
        Frames(400);
        expected += 4;
        EXPECT_EQ(store->GetRes("wood"), expected);
        EXPECT_TRUE(d->IsConsumed());
        EXPECT_FALSE(d->object().activeSelf()) << "back in its pool";
        // Taken out and given back again by hand: no second credit.
        pools.Despawn(&d->object());
        Frames(2);
        EXPECT_EQ(store->GetRes("wood"), expected);
        player->SetPosition({0, 0, 50});
    }
}

} // namespace
} // namespace strat
