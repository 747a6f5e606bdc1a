// Buildings bought once at their zone, zones shown as already paid, and the paid/price label.
#include "game/economy/Strat_BuyableBuilding.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiText.h"
#include "game/economy/Strat_AutoBuyOnStart.h"
#include "game/economy/Strat_FillStockpile.h"

#include "ZoneScene.h"

#include <gtest/gtest.h>

namespace strat {
namespace {

using test::ZoneScene;
constexpr auto kGold = Strat_ResEnum::gold;

struct BuildingTest : ::testing::Test, ZoneScene {
    Strat_ResCollector* hero = Collector({0, 0, 0});
};

TEST_F(BuildingTest, PayingShowsTheBuildingHidesItsZoneAndCountsTheCoinsStillInTheAir) {
    // The zone hides itself at the send of the last coin, while coins fly 5 m: they are counted
    // and go home instead of hanging in the air.
    Stack(*hero, 25);
    Strat_PayZone* zone = Zone({0, 0, 0}, 10, 5);
    SceneObject* site = world.CreateObject("Site");
    SceneObject* tower = world.CreateObject("Tower", site);
    SceneObject* plot = world.CreateObject("Plot", site);
    tower->SetActive(false);
    auto* b = site->AddComponent<Strat_BuyableBuilding>();
    b->Zone = zone;
    b->EnableOnBuy = {tower};
    b->DisableOnBuy = {&zone->object(), plot};
    TickSeconds(4);
    EXPECT_TRUE(tower->activeSelf());
    EXPECT_FALSE(plot->activeSelf());
    EXPECT_FALSE(zone->object().activeSelf());
    EXPECT_EQ(zone->FilledIn, 10);
    EXPECT_EQ(zone->Cache, 0);
    EXPECT_EQ(hero->ResCount(kGold), 15);
    EXPECT_EQ(CoinsInWorld(), 15) << "the ten paid are gone, none left in the air";

    // Shown again (a level script), the full zone sells nothing twice.
    zone->object().SetActive(true);
    TickSeconds(3);
    EXPECT_EQ(hero->ResCount(kGold), 15);
}

TEST_F(BuildingTest, AnAutoBoughtZoneReadsPaidTakesNothingAndRunsNoAction) {
    Stack(*hero, 20);
    Strat_PayZone* zone = Zone({0, 0, 0}, 12);
    int bought = 0;
    zone->FilledAction = [&] { ++bought; };
    auto* need = world.CreateObject("Need", &zone->object())->AddComponent<UiText>();
    auto* fill = world.CreateObject("Fill", &zone->object())->AddComponent<UiImage>();
    auto* label = world.CreateObject("Label", &zone->object())->AddComponent<UiText>();
    zone->NeededText = need;
    zone->FillImg = fill;
    auto* stock = zone->object().AddComponent<Strat_FillStockpile>();
    stock->FillText = label;
    stock->Zone = zone;
    Frames(1);
    EXPECT_EQ(label->Text, "0/12");
    EXPECT_EQ(need->Text, "12");

    world.CreateObject("AutoBuy")->AddComponent<Strat_AutoBuyOnStart>()->PayZone = zone;
    TickSeconds(2);
    EXPECT_EQ(zone->FilledIn, 12);
    EXPECT_EQ(need->Text, "0");
    EXPECT_FLOAT_EQ(fill->FillAmount, 1);
    EXPECT_EQ(label->Text, "12/12");
    EXPECT_EQ(hero->ResCount(kGold), 20);
    EXPECT_EQ(bought, 0);
    // Only once: a zone re-opened later is left alone.
    zone->FilledIn = 3;
    TickSeconds(0.1f);
    EXPECT_EQ(label->Text, "3/12");
}

} // namespace
} // namespace strat
