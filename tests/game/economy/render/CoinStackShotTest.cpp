// The character from the game camera with a stack of coins on its back, walking into a ring of
// lying, spinning coins, with the gold counter on the HUD. Saves <build>/screenshots/coin_stack.png
// for a look by eye.
#include "engine/input/Input.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiText.h"
#include "game/economy/Strat_Res.h"
#include "game/economy/Strat_ResCollector.h"
#include "game/player/Strat_Player.h"

#include "helpers/ShotWorld.h"

#include <gtest/gtest.h>

namespace strat {
namespace {

TEST(CoinStackShot, TheCharacterCarriesItsCoinsThroughScatteredOnes) {
    test::ShotWorld screen;
    STRAT_OPEN_SHOT_WORLD(screen);
    World& world = *screen.world;
    ASSERT_TRUE(world.LoadSceneNow("CharacterRange"));
    Strat_Player* player = Strat_Player::Instance(world);
    ASSERT_NE(player, nullptr);
    auto* stack = player->GetComponent<Strat_ResCollector>();
    for (SceneObject* d : world.FindByPath("/Targets")->children()) d->SetActive(false);

    // A finger on the joystick: up through the row of coins, then left toward the ring.
    SceneObject* base = world.FindByPath("/Hud/Joystick/Base");
    ASSERT_NE(base, nullptr);
    const Vec2 rest = Vec2(base->position());
    UiSystem& ui = world.System<UiSystem>();
    ui.InjectPointer(1, rest, true);
    world.Step(1.0f / 60);
    ui.InjectPointer(1, rest + Vec2(0, 120), true);
    for (int f = 0; f < 24; ++f) world.Step(1.0f / 60);
    ui.InjectPointer(1, rest + Vec2(100, 60), true);
    for (int f = 0; f < 70; ++f) world.Step(1.0f / 60);
    // More coins on the back than the row had: a full stack shows 26.
    for (int i = 0; i < 14; ++i) {
        SceneObject* c = world.Instantiate(*world.Template("Coin"), {0, 0, -30}, Quat(1, 0, 0, 0));
        stack->InsertRes(c->GetComponent<Strat_Res>());
    }
    // Back down and left into the ring of coins: the first ones fly in.
    ui.InjectPointer(1, rest + Vec2(-120, -110), true);
    for (int f = 0; f < 98; ++f) world.Step(1.0f / 60);
    EXPECT_GE(stack->ResCount(Strat_ResEnum::gold), 20);
    UiText* counter = world.FindByPath("/Hud/GoldCounter/Value")->GetComponent<UiText>();
    EXPECT_EQ(counter->Text, std::to_string(stack->ResCount(Strat_ResEnum::gold)));
    EXPECT_TRUE(screen.Save("coin_stack.png"));
}

} // namespace
} // namespace strat
