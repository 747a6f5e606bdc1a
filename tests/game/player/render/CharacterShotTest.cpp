// The character on the range from the game camera, mid-stride with its torso turned toward a
// dummy and shooting. Saves <build>/screenshots/character_range.png for a look by eye.
#include "engine/anim/Animator.h"
#include "engine/input/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/RenderSystem.h"
#include "game/combat/Strat_HealthController.h"
#include "game/player/Strat_Player.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace strat {
namespace {

TEST(CharacterShot, WalksAcrossTheRangeShootingTheNearestDummy) {
    Window window;
    std::string error;
    WindowOptions options;
    options.hidden = true;
    if (!window.Open(options, &error)) GTEST_SKIP() << "no GL context: " << error;

    WorldConfig config;
    config.contentDir = STRAT_SOURCE_DIR "/content";
    World world(config);
    ASSERT_TRUE(window.Attach(world));
    world.System<RenderSystem>().SetDrawEachFrame(false);
    ASSERT_TRUE(world.LoadSceneNow("CharacterRange"));
    Strat_Player* player = Strat_Player::Instance(world);
    ASSERT_NE(player, nullptr);

    // Walk right and a little forward: the dummy ahead and to the left is the nearest in the cone.
    world.input().SetDeviceAxis("Horizontal", 1);
    world.input().SetDeviceAxis("Vertical", 0.35f);
    for (int f = 0; f < 50; ++f) world.Step(1.0f / 60);

    const float legSwing = player->LegsAnimator->object().Find("LegL")->localEulerAngles().x;
    EXPECT_GT(std::abs(legSwing), 5.0f) << "mid-stride";
    ASSERT_NE(player->CurrentTarget.get(), nullptr);
    EXPECT_GT(std::abs(player->TorsoAnimator->object().localEulerAngles().y), 5.0f) << "torso turned to it";
    EXPECT_LT(player->CurrentTarget->CurrentHealth, player->CurrentTarget->MaxHealth) << "under fire";

    const std::filesystem::path dir = std::filesystem::path(STRAT_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(dir);
    const auto file = dir / "character_range.png";
    ASSERT_TRUE(world.System<RenderSystem>().SaveScreenshot(file, &error)) << error;
    EXPECT_GT(std::filesystem::file_size(file), 1000u);

    // Then it falls: the legs animator tips the whole body over, the arms go limp.
    Strat_DamageInstance kill;
    kill.Damage = 1000;
    player->MyHealthController->DealDamage(kill);
    for (int f = 0; f < 60; ++f) world.Step(1.0f / 60);
    EXPECT_LT(player->LegsAnimator->object().up().y, 0.2f) << "lying down";
    const auto fallen = dir / "character_fallen.png";
    ASSERT_TRUE(world.System<RenderSystem>().SaveScreenshot(fallen, &error)) << error;
}

} // namespace
} // namespace strat
