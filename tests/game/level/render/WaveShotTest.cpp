// The wave-test field from the game camera as the first wave is called: the character with a
// stack of coins on its back walks through the scattered ones, the gold counter and the banner
// show, and the gates' arrows sit at the screen's top edge. Saves
// <build>/screenshots/wave_coins.png for a look by eye.
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiText.h"
#include "game/economy/Strat_ResCollector.h"
#include "game/player/Strat_Player.h"

#include "helpers/ShotWorld.h"

#include <gtest/gtest.h>

namespace strat {
namespace {

TEST(WaveShot, TheCharacterGathersCoinsAsTheFirstWaveIsCalled) {
    test::ShotWorld screen;
    STRAT_OPEN_SHOT_WORLD(screen);
    World& world = *screen.world;
    ASSERT_TRUE(world.LoadSceneNow("WaveTest"));
    Strat_Player* player = Strat_Player::Instance(world);
    ASSERT_NE(player, nullptr);
    UiText* banner = world.FindByPath("/LevelHUD/Hud/WaveBanner")->GetComponent<UiText>();

    SceneObject* base = world.FindByPath("/LevelHUD/Hud/Joystick/Base");
    ASSERT_NE(base, nullptr);
    const Vec2 rest = Vec2(base->position());
    UiSystem& ui = world.System<UiSystem>();
    ui.InjectPointer(1, rest, true);
    world.Step(1.0f / 60);
    // Around the ring of coins, over the row behind, and back up into the ring as the banner
    // calls the wave.
    const Vec2 legs[] = {{0, 110}, {110, 0}, {0, -110}, {-110, -80}, {-60, 0}, {100, 30}};
    for (Vec2 leg : legs) {
        ui.InjectPointer(1, rest + leg, true);
        for (int f = 0; f < 40; ++f) world.Step(1.0f / 60);
    }
    ui.InjectPointer(1, rest + Vec2(20, 110), true);
    for (int f = 0; f < 600 && banner->Text != "Wave 2/4"; ++f) world.Step(1.0f / 60);
    for (int f = 0; f < 20; ++f) world.Step(1.0f / 60);
    EXPECT_EQ(banner->Text, "Wave 2/4");
    EXPECT_GE(player->GetComponent<Strat_ResCollector>()->ResCount(Strat_ResEnum::gold), 10);
    EXPECT_TRUE(screen.Save("wave_coins.png"));
}

} // namespace
} // namespace strat
