// Pay zones: when they take coins (enough held, the entry delay, one per physics tick), how the
// coins fly in and count, and that every coin that leaves a stack is counted and goes home.
#include "engine/ui/UiImage.h"
#include "engine/ui/UiText.h"
#include "game/level/Strat_LevelManager.h"

#include "ZoneScene.h"

#include <gtest/gtest.h>

#include <cmath>

namespace strat {
namespace {

using test::ZoneScene;
// Follows coins from a collector's stack into a pay zone and checks the books at each stage. A
// coin leaves the stack (Held), counts in Cache while it flies and moves to FilledIn when it
// lands, so the three together stay equal to what was stacked. FilledAction runs as the last coin
// needed is sent, not when it lands. Most tests therefore advance by single ticks or short spans
// and stop while coins are still in the air.
constexpr auto kGold = Strat_ResEnum::gold;

struct PayZoneTest : ::testing::Test, ZoneScene {
    Strat_ResCollector* hero = Collector({0, 0, 0});
    int bought = 0;

    // Setting FilledAction is what gives the zone an owner; without one it takes no coins. A test
    // that replaces the action has to count bought itself.
    Strat_PayZone* OwnedZone(int cost, float reach = 0) {
        Strat_PayZone* z = Zone({0, 0, 0}, cost, reach);
        z->FilledAction = [this] { ++bought; };
        return z;
    }
    int Held() const { return hero->ResCount(kGold); }
};

// Each row breaks one condition for a sale and keeps the others met, so a coin taken points to the
// condition that was ignored.
struct TakesNothingCase {
    const char* what;
    int coins, cost;
    bool owned, placingDisabled;
};

TEST_F(PayZoneTest, ZonesThatCannotSellTakeNothingHoweverLongTheCollectorStays) {
    const TakesNothingCase cases[] = {
        {"nine coins for a price of ten", 9, 10, true, false},
        {"a zone without an owner", 10, 10, false, false},
        {"placing disabled while the level is won", 10, 10, true, true},
        {"a price of nothing", 10, 0, true, false},
    };
    Strat_LevelManager* level = world.CreateObject("LevelManager")->AddComponent<Strat_LevelManager>();
    for (const TakesNothingCase& c : cases) {
        SCOPED_TRACE(c.what);
        level->DisablePlacing = c.placingDisabled;
        // Coins left from the previous row are destroyed and a frame is run before restacking.
        // Otherwise the nine of the first row would add to the ten of the second and the held
        // count would be wrong.
        for (Ref<Strat_Res>& r : hero->MyRes) world.Destroy(&r->object());
        Frames(1);
        Stack(*hero, c.coins);
        Strat_PayZone* z = c.owned ? OwnedZone(c.cost) : Zone({0, 0, 0}, c.cost);
        // With no delay to wait out, an untouched stack cannot be put down to a zone that was
        // still counting down.
        z->first_delay = 0;
        auto* fill = z->object().AddComponent<UiImage>();
        auto* delay = world.CreateObject("Delay", &z->object())->AddComponent<UiImage>();
        z->FillImg = fill;
        z->FillDelayTimer = delay;
        TickSeconds(5);
        EXPECT_EQ(Held(), c.coins);
        EXPECT_EQ(z->FilledIn + z->Cache, 0);
        EXPECT_EQ(bought, 0);
        // No division by a price or a delay of 0 reaches the bars.
        EXPECT_TRUE(std::isfinite(fill->FillAmount) && fill->FillAmount >= 0 && fill->FillAmount <= 1);
        EXPECT_FLOAT_EQ(delay->FillAmount, 1);
        if (c.cost == 0) { EXPECT_FLOAT_EQ(fill->FillAmount, 1); }
        // The next row puts its zone on the same spot, so this one must not stay there beside it.
        world.Destroy(&z->object());
    }
}

TEST_F(PayZoneTest, ExactlyThePriceWaitsTheDelayThenSendsOneCoinAtATimeAndBuysAtTheTenthSend) {
    Stack(*hero, 10);
    Strat_PayZone* z = OwnedZone(10, 1.5f);
    auto* need = world.CreateObject("Need", &z->object())->AddComponent<UiText>();
    z->NeededText = need;
    int heldAtPurchase = -1, filledAtPurchase = -1, cacheAtPurchase = -1;
    // Snapshots are taken inside the action because the books move on right after it: 0 held, 9
    // landed and 1 in the air make up the 10.
    z->FilledAction = [&] {
        ++bought;
        heldAtPurchase = Held();
        filledAtPurchase = z->FilledIn;
        cacheAtPurchase = z->Cache;
    };
    int firstSendTick = -1, maxInFlight = 0;
    // Single ticks are needed to see the first send and the peak of Cache. The limit of 300 turns
    // a zone that never fills into a failed check rather than an endless loop.
    for (int tick = 1; tick <= 300 && z->FilledIn < 10; ++tick) {
        Ticks(1);
        if (firstSendTick < 0 && Held() < 10) firstSendTick = tick;
        maxInFlight = std::max(maxInFlight, z->Cache);
    }
    // 0.7 s of stay ticks after the entry, then the first coin.
    EXPECT_GE(firstSendTick * kTick, 0.7f);
    EXPECT_LE(firstSendTick * kTick, 0.78f);
    EXPECT_EQ(maxInFlight, 1) << "the next coin waits for the one in the air";
    EXPECT_EQ(bought, 1);
    EXPECT_EQ(heldAtPurchase, 0);
    EXPECT_EQ(filledAtPurchase, 9) << "bought as the tenth leaves, before it lands";
    EXPECT_EQ(cacheAtPurchase, 1);
    Ticks(1);
    EXPECT_EQ(z->FilledIn, 10);
    EXPECT_EQ(need->Text, "0");
    EXPECT_EQ(CoinsInWorld(), 0) << "landed plain coins are destroyed";
}

// Records the stack at every physics tick.
class StackSpy : public Component {
public:
    Ref<Strat_ResCollector> watched;
    std::vector<int> counts;
    // Reads watched without a check, so it has to be set before the first physics tick.
    void OnPhysicsTick() override { counts.push_back(watched->ResCount(kGold)); }
};
STRAT_REGISTER_COMPONENT(StackSpy)

TEST_F(PayZoneTest, FortyCoinsLeaveOnePerPhysicsTickUntilThePriceIsOnItsWay) {
    Stack(*hero, 40);
    Strat_PayZone* z = OwnedZone(10, 5);
    auto* spy = world.CreateObject("Spy")->AddComponent<StackSpy>();
    spy->watched = hero;
    TickSeconds(2);
    // Only changes are kept: counts of 40, 40, 39, 38 give drops of 1, 1. Two coins leaving in one
    // tick would show as a 2, so ten ones prove both the number and the pace.
    std::vector<int> drops;
    for (size_t i = 1; i < spy->counts.size(); ++i)
        if (spy->counts[i] != spy->counts[i - 1]) drops.push_back(spy->counts[i - 1] - spy->counts[i]);
    EXPECT_EQ(drops, std::vector<int>(10, 1));
    // Consecutive: the ten sends span ten ticks.
    size_t first = 0;
    while (spy->counts[first] == 40) ++first;
    // The drops alone would not reveal idle ticks between sends. Here first is the tick that reads
    // 39, so without a gap eight ticks later reads 31 and nine later 30.
    EXPECT_EQ(spy->counts[first + 9], 30);
    EXPECT_EQ(spy->counts[first + 8], 31);
    EXPECT_EQ(bought, 1);
    EXPECT_EQ(z->FilledIn, 10) << "all landed; the zone stays full without an owner that re-opens it";
    EXPECT_EQ(Held(), 30);
}

TEST_F(PayZoneTest, SteppingOutAndBackInRestartsTheDelayAndKeepsWhatWasCounted) {
    Stack(*hero, 10);
    Strat_PayZone* z = OwnedZone(10);
    for (int i = 0; i < 300 && z->FilledIn < 3; ++i) Ticks(1);
    ASSERT_EQ(z->FilledIn, 3);
    const int counted = z->FilledIn, inAir = z->Cache, held = Held();
    ASSERT_EQ(counted + inAir + held, 10);
    hero->object().SetPosition({10, 0, 0});
    TickSeconds(1);
    EXPECT_EQ(Held(), held) << "nothing taken outside";
    EXPECT_EQ(z->FilledIn, counted + inAir) << "what was on its way still lands and counts";
    hero->object().SetPosition({0, 0, 0});
    // 0.6 s is short of the 0.7 s delay, and the 0.2 s added below brings it to 0.8 s, just past
    // it. A delay carried over from the first visit would let a coin go in this first span.
    TickSeconds(0.6f);
    EXPECT_EQ(Held(), held) << "the delay starts over at the entry";
    TickSeconds(0.2f);
    EXPECT_LT(Held(), held);
    TickSeconds(3);
    EXPECT_EQ(z->FilledIn, 10);
    EXPECT_EQ(Held(), 0);
    EXPECT_EQ(bought, 1);
}

TEST_F(PayZoneTest, DisabledMidPaymentCountsTheCoinsInTheAirAndSendsThemHome) {
    SceneObject* coin = CoinTemplate();
    StackPooled(*hero, *coin, 40);
    Strat_PayZone* z = OwnedZone(10, 5);
    for (int i = 0; i < 300 && z->Cache < 6; ++i) Ticks(1);
    ASSERT_EQ(z->Cache, 6);
    // Copied first, because switching the zone off empties its own list and the coins could not be
    // followed to their pool.
    std::vector<Ref<SceneObject>> flying = z->TempFlyCoin;
    z->SetEnabled(false);
    EXPECT_EQ(z->Cache, 0);
    EXPECT_TRUE(z->TempFlyCoin.empty());
    EXPECT_EQ(z->FilledIn, 6);
    EXPECT_EQ(Held() + z->FilledIn, 40) << "every coin is on the stack or counted";
    Frames(1);
    for (const Ref<SceneObject>& r : flying) {
        ASSERT_TRUE(r) << "pooled coins go back to their pool, not away";
        EXPECT_FALSE(r->activeSelf());
        EXPECT_EQ(r->parent()->name(), "Pool:Entities");
    }
    // Switched on again it goes on from six.
    z->SetEnabled(true);
    // Six are already counted, so four more are sent: 34 held become 30, and the purchase happens
    // once, at the last of them.
    TickSeconds(5);
    EXPECT_EQ(z->FilledIn, 10);
    EXPECT_EQ(Held(), 30);
    EXPECT_EQ(bought, 1);

    // Marked paid by hand while coins are in the air: the credit stops at the price.
    z->FilledIn = 0;
    for (int i = 0; i < 300 && z->Cache < 4; ++i) Ticks(1);
    ASSERT_EQ(z->Cache, 4);
    // Four coins in the air on top of a full 10 would make 14 if they were credited without a
    // limit.
    z->FilledIn = z->Cost;
    z->SetEnabled(false);
    EXPECT_EQ(z->FilledIn, 10);
}

TEST_F(PayZoneTest, LandedCoinsGoBackToThePoolThatMadeThemAndPlainOnesAreDestroyed) {
    SceneObject* coin = CoinTemplate();
    Stack(*hero, 5);
    StackPooled(*hero, *coin, 5);
    std::vector<Ref<SceneObject>> pooled, plain;
    // Items stand in the order they were stacked, so the first five are the plain coins. The
    // references are taken now because the payment empties the stack.
    for (size_t i = 0; i < hero->MyRes.size(); ++i)
        (i < 5 ? plain : pooled).emplace_back(&hero->MyRes[i]->object());
    OwnedZone(10);
    TickSeconds(6);
    ASSERT_EQ(bought, 1);
    for (const Ref<SceneObject>& r : plain) EXPECT_FALSE(r);
    for (const Ref<SceneObject>& r : pooled) {
        ASSERT_TRUE(r);
        EXPECT_FALSE(r->activeSelf());
    }
    // The pool hands the same five out again: nothing new is made, nothing piles up.
    const size_t objects = world.objectCount();
    StackPooled(*hero, *coin, 5);
    EXPECT_EQ(world.objectCount(), objects);
    EXPECT_EQ(Held(), 5);
}

} // namespace
} // namespace strat
