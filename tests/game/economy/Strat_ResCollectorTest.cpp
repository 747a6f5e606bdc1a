// The stack: layout by height, shown and hidden places, ejecting by type, one stack per item,
// and the scatter at death that leaves every coin for someone else to take once.
#include "game/economy/Strat_ResCollector.h"

#include "game/economy/Strat_Res.h"
#include "helpers/EconomyScene.h"

#include <gtest/gtest.h>

#include <set>

namespace strat {
namespace {

using test::EconomyScene;
using enum Strat_ResEnum;

// Treats a collector's stack as an ordered list, bottom item first, and checks what inserting,
// ejecting, destroying and dying do to it. An item's height follows from the items under it, so
// whatever leaves the middle moves those above it down. Holding is exclusive: an item belongs to
// one stack until it is ejected, destroyed or scattered. Most steps take effect at once and are
// checked without running frames; the world is stepped for queued destruction, for the start of a
// collector and for coins drawn in flight.
TEST(Strat_ResCollector, ItemsSitOnTheSummedHeightsBelowThemAndPastDisplayMaxAreHidden) {
    EconomyScene s;
    Strat_ResCollector* c = s.Collector({0, 0, 0});
    s.Stack(*c, 30);
    ASSERT_EQ(c->MyRes.size(), 30u);
    EXPECT_NEAR(c->MyRes[9]->object().localPosition().y, 1.8f, 1e-5f) << "the tenth at 9 x 0.2";
    for (int i = 0; i < 30; ++i) {
        // Places 0 to 25 are shown, which makes 26 items, and 26 to 29 are hidden. Hidden ones
        // stay in the list and are still counted and parented.
        SceneObject& o = c->MyRes[size_t(i)]->object();
        EXPECT_EQ(o.parent(), c->ResourcesPar.get());
        EXPECT_EQ(o.activeSelf(), i <= 25) << "item " << i;
        EXPECT_TRUE(c->MyRes[size_t(i)]->picked);
    }

    // The top (hidden) item leaves first, from the top of the shown stack (25 x its height).
    Strat_Res* top = c->MyRes[29].get();
    // Compared in world space, since the ejected item has no parent any more. It appears 25 x 0.2
    // = 5 above the base, not at its own summed height of 29 x 0.2 = 5.8.
    const Vec3 base = c->ResourcesPar->position();
    EXPECT_EQ(c->EjectRes(gold), top);
    EXPECT_NEAR(glm::distance(top->object().position(), base + Vec3(0, 25 * 0.2f, 0)), 0, 1e-4f);
    EXPECT_EQ(top->object().parent(), nullptr);
    EXPECT_TRUE(top->object().activeSelf()) << "shown";
    EXPECT_TRUE(top->picked) << "the pay zone moves it, no collector takes it";
    EXPECT_EQ(top->Holder(), nullptr);
    EXPECT_TRUE(c->MyRes[25]->object().activeSelf());
    EXPECT_EQ(c->ResCount(gold), 29);
}

TEST(Strat_ResCollector, EjectTakesTheHighestItemOfTheTypeAndTheRestCloseUpInOrder) {
    EconomyScene s;
    Strat_ResCollector* c = s.Collector({0, 0, 0});
    s.Stack(*c, 2, gold);
    s.Stack(*c, 1, xp);
    s.Stack(*c, 1, gold);
    s.Stack(*c, 2, xp);
    // A copy, so that the original places can still be named while the stack shrinks.
    const std::vector<Ref<Strat_Res>> before = c->MyRes; // g g x g x x

    // The highest gold is at place 3, below two xp items, so the search goes by type and does not
    // simply take the top. The item from place 4 then drops from 0.8 to 0.6.
    EXPECT_EQ(c->EjectRes(gold), before[3].get());
    ASSERT_EQ(c->MyRes.size(), 5u);
    const int order[] = {0, 1, 2, 4, 5};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(c->MyRes[i].get(), before[size_t(order[i])].get());
        EXPECT_NEAR(c->MyRes[i]->object().localPosition().y, 0.2f * float(i), 1e-5f);
    }
    EXPECT_EQ(c->ResCount(gold), 2);
    EXPECT_EQ(c->ResCount(xp), 3);
    EXPECT_EQ(c->EjectRes(gold), before[1].get());
    EXPECT_EQ(c->EjectRes(gold), before[0].get());
    EXPECT_EQ(c->EjectRes(gold), nullptr) << "only xp left";
    EXPECT_EQ(c->ResCount(xp), 3);

    Strat_ResCollector* empty = s.Collector({5, 0, 0}, false, "Empty");
    EXPECT_EQ(empty->EjectRes(gold), nullptr);
    EXPECT_EQ(empty->ResCount(gold), 0);
}

TEST(Strat_ResCollector, AnItemIsNeverHeldTwiceNorByTwoStacks) {
    EconomyScene s;
    Strat_ResCollector* a = s.Collector({0, 0, 0});
    Strat_ResCollector* b = s.Collector({5, 0, 0}, false, "Other");
    Strat_Res* coin = s.Coin({0, 0, 20});
    a->InsertRes(coin);
    a->InsertRes(coin);
    // The first holder keeps the coin: a second stack is refused just as a repeated insert is.
    b->InsertRes(coin);
    EXPECT_EQ(a->MyRes.size(), 1u);
    EXPECT_TRUE(b->MyRes.empty());
    EXPECT_EQ(coin->object().parent(), a->ResourcesPar.get());
    a->InsertRes(nullptr);
    EXPECT_EQ(a->ResCount(gold), 1);

    // Destroyed in the stack: gone from the count, the rest close up.
    s.Stack(*a, 2);
    s.world.Destroy(&coin->object());
    // The destruction needs a frame to go through. UpdateResStack then closes the gap, and the
    // item at place 2 comes down from 0.4 to 0.2.
    s.Frames(1);
    a->UpdateResStack();
    EXPECT_EQ(a->ResCount(gold), 2);
    EXPECT_NEAR(a->MyRes[1]->object().localPosition().y, 0.2f, 1e-5f);
}

TEST(Strat_ResCollector, ADeadCollectorScattersItsWholeStackForOthersToTakeEachCoinOnce) {
    EconomyScene s;
    Strat_ResCollector* dead = s.Collector({0, 0, 0}, true, "Dead");
    s.Frames(1); // its start subscribes to its health controller
    s.Stack(*dead, 30);
    // Taken before the kill, which empties the stack and would leave nothing to follow the coins
    // by.
    const std::vector<Ref<Strat_Res>> coins = dead->MyRes;

    EconomyScene::Kill(*dead);
    EXPECT_FALSE(dead->RecievesRes);
    EXPECT_TRUE(dead->MyRes.empty()) << "the stack lets go of them";
    for (const Ref<Strat_Res>& r : coins) {
        SceneObject& o = r->object();
        EXPECT_FALSE(r->picked);
        EXPECT_EQ(r->MagnetTo.get(), nullptr);
        EXPECT_EQ(r->Holder(), nullptr);
        EXPECT_EQ(o.parent(), nullptr);
        EXPECT_TRUE(o.activeSelf()) << "hidden ones are shown too";
        EXPECT_LE(std::abs(o.position().x), 1.0f);
        EXPECT_LE(std::abs(o.position().z), 1.0f);
        EXPECT_EQ(o.position().y, 0) << "at the collector's height";
    }
    // Well past the 0.4 s a coin waits before it can be drawn, with the dead collector still
    // standing among them.
    s.Seconds(2);
    for (const Ref<Strat_Res>& r : coins) EXPECT_FALSE(r->picked) << "nobody took them back";
    EXPECT_TRUE(dead->MyRes.empty());

    // Another collector sweeps the spot in two lanes and takes every one, once.
    Strat_ResCollector* next = s.Collector({-3, 0, -0.5f}, false, "Next");
    // Each lane takes 120 frames from x = -3 to 2.95 in steps of 0.05. Coins lie within 1 of the
    // centre, so lanes at z = -0.5 and 0.5 pass each one at no more than 0.5 to the side.
    for (int f = 0; f < 240; ++f) {
        const float lane = f < 120 ? -0.5f : 0.5f;
        next->object().SetPosition({-3 + 6 * float(f % 120) / 120, 0, lane});
        s.Frames(1);
    }
    // Gives coins drawn near the end of the sweep time to finish their flight.
    s.Seconds(1);
    EXPECT_EQ(next->ResCount(gold), 30);
    // A count of 30 could hide one coin held twice and another missed, so the pointers are counted
    // as a set.
    std::set<const Strat_Res*> distinct;
    for (const Ref<Strat_Res>& r : next->MyRes) distinct.insert(r.get());
    EXPECT_EQ(distinct.size(), 30u);
    EXPECT_TRUE(dead->MyRes.empty());
}

} // namespace
} // namespace strat
