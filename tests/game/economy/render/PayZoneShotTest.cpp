// The character standing in the barracks' pay zone of the ZonesTest scene, from the game camera:
// the second unit half paid, coins in the air between the stack and the zone, the first unit out
// of the door. Saves <build>/screenshots/pay_zone.png for a look by eye.
#include "game/economy/Strat_Barracks.h"
#include "game/economy/Strat_PayZone.h"
#include "game/economy/UnitsGatherPoint.h"
#include "game/player/Strat_Player.h"

#include "helpers/ShotWorld.h"

#include "../JoystickWalk.h"

#include <gtest/gtest.h>

namespace strat {
namespace {

TEST(PayZoneShot, TheCharacterPaysForTheSecondUnitWhileTheFirstIsOut) {
    test::ShotWorld screen;
    STRAT_OPEN_SHOT_WORLD(screen);
    World& world = *screen.world;
    ASSERT_TRUE(world.LoadSceneNow("ZonesTest"));
    world.Step(1.0f / 60);
    const char* joystick = "/LevelHUD/Hud/Joystick/Base";
    ASSERT_TRUE(
        test::JoystickWalkTo(world, joystick, world.FindByPath("/Coins")->children()[14]->position()));
    for (int f = 0; f < 90; ++f) world.Step(1.0f / 60);
    auto* barracks = world.FindByPath("/Barracks")->GetComponent<Strat_Barracks>();
    Strat_PayZone* zone = barracks->BuyZone.get();
    // On the zone's near left corner, so the coins' way in and the price stay in sight.
    ASSERT_TRUE(test::JoystickWalkTo(world, joystick, zone->object().position() + Vec3(-0.9f, 0, -1)));
    // Until the first unit is out and the second is half paid with coins on the way.
    bool caught = false;
    for (int f = 0; f < 600 && !caught; ++f) {
        world.Step(1.0f / 60);
        caught = barracks->GatheringSpot->Soldiers.size() == 1 && zone->FilledIn >= 4 && zone->Cache >= 1;
    }
    EXPECT_TRUE(caught);
    EXPECT_TRUE(screen.Save("pay_zone.png"));
}

} // namespace
} // namespace strat
