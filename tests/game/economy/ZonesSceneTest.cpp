// The shipped ZonesTest scene played through the on-screen joystick only: the character picks up
// the coin pile, stands in the barracks' zone and pays for three units, which line up on the
// gather point; not a coin goes missing.
#include "engine/core/Screen.h"
#include "engine/ui/UiText.h"
#include "game/economy/Strat_Barracks.h"
#include "game/economy/Strat_PayZone.h"
#include "game/economy/Strat_Res.h"
#include "game/economy/Strat_ResCollector.h"
#include "game/economy/UnitsGatherPoint.h"
#include "game/level/MovePath.h"
#include "game/player/Strat_Pickable.h"
#include "game/player/Strat_Player.h"
#include "game/units/Strat_MovingSoldier.h"

#include "helpers/ShippedContent.h"

#include "JoystickWalk.h"

#include <gtest/gtest.h>

#include <cmath>

namespace strat {
namespace {

constexpr float kDt = 1.0f / 60;

struct ZonesScene : ::testing::Test {
    World world{test::ShippedContent()};
    Strat_Player* player = nullptr;

    bool Open() {
        world.System<Screen>().SetSize(540, 960);
        if (!world.LoadSceneNow("ZonesTest")) return false;
        player = Strat_Player::Instance(world);
        Frames(1);
        return player != nullptr;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step(kDt);
    }
    void Seconds(float s) { Frames(int(std::lround(s / kDt))); }

    bool WalkTo(Vec3 target) { return test::JoystickWalkTo(world, "/LevelHUD/Hud/Joystick/Base", target); }
    int CoinsInWorld() {
        int n = 0;
        world.ForEachObject([&](SceneObject& o) {
            if (!o.isTemplate() && !o.destroyQueued() && o.GetComponent<Strat_Res>()) ++n;
        });
        return n;
    }
};

TEST_F(ZonesScene, ThirtyCoinsCarriedIntoTheBarracksZoneTrainThreeUnitsThatLineUp) {
    ASSERT_TRUE(Open());
    auto* stack = player->GetComponent<Strat_ResCollector>();
    auto* barracks = world.FindByPath("/Barracks")->GetComponent<Strat_Barracks>();
    Strat_PayZone* zone = barracks->BuyZone.get();
    UnitsGatherPoint* spot = barracks->GatheringSpot.get();
    ASSERT_TRUE(stack && zone && spot);
    ASSERT_EQ(CoinsInWorld(), 30);
    ASSERT_EQ(zone->Cost, 10);

    ASSERT_TRUE(WalkTo(world.FindByPath("/Coins")->children()[14]->position()));
    Seconds(1.5f);
    ASSERT_EQ(stack->ResCount(Strat_ResEnum::gold), 30);

    ASSERT_TRUE(WalkTo(zone->object().position()));
    Seconds(8);
    EXPECT_EQ(stack->ResCount(Strat_ResEnum::gold), 0);
    EXPECT_EQ(world.FindByPath("/LevelHUD/Hud/GoldCounter/Value")->GetComponent<UiText>()->Text, "0");
    EXPECT_EQ(CoinsInWorld(), 0) << "every coin landed in the zone";
    EXPECT_EQ(zone->FilledIn, 0);
    EXPECT_EQ(zone->Cache, 0);

    // Three units, one per cell; a walking unit ends on its cell (a straight walk ends once it is
    // within 0.6 of its last point), any other stays at the door.
    const Vec3 door = barracks->SpawnPath->GetPath().front();
    ASSERT_EQ(spot->Soldiers.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Strat_Pickable* unit = spot->Soldiers[size_t(i)].get();
        ASSERT_NE(unit, nullptr);
        for (int j = 0; j < i; ++j) EXPECT_NE(unit, spot->Soldiers[size_t(j)].get());
        const bool walks = unit->GetComponent<Strat_MovingSoldier>() != nullptr;
        const Vec3 expected = walks ? spot->GetCellPos(i) : door;
        EXPECT_LT(test::FlatDistance(unit->object().position(), expected), walks ? 0.65f : 0.3f);
    }
}

} // namespace
} // namespace strat
