// The bot's thumb on the shipped range: a push worked out through the camera walks the
// character to points on every side of it, and lifting the thumb stops it.
#include "app/BotHands.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Screen.h"
#include "game/player/Strat_Player.h"

#include "helpers/ShippedContent.h"

#include <gtest/gtest.h>

namespace strat::app {
namespace {

float Flat(Vec3 a, Vec3 b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

TEST(BotHands, TheJoystickWalksTheCharacterToPointsOnEverySide) {
    World world{test::ShippedContent()};
    world.System<Screen>().SetSize(540, 960);
    ASSERT_TRUE(world.LoadSceneNow("CharacterRange"));
    for (SceneObject* d : world.FindByPath("/Targets")->children()) d->SetActive(false);
    Strat_Player* player = Strat_Player::Instance(world);
    ASSERT_NE(player, nullptr);
    BotHands hands;
    const Vec3 goals[] = {{6, 0, 0}, {6, 0, 8}, {-5, 0, 8}, {-5, 0, -6}, {0, 0, 0}};
    for (Vec3 goal : goals) {
        int frames = 0;
        while (Flat(player->object().position(), goal) > 0.5f && frames < 60 * 6) {
            world.Step(1.0f / 60);
            hands.BeginFrame(world);
            ASSERT_TRUE(hands.Walk(world, goal - player->object().position()));
            ++frames;
        }
        EXPECT_LT(Flat(player->object().position(), goal), 0.5f) << "toward " << goal.x << ", " << goal.z;
    }
    hands.Stop(world);
    for (int f = 0; f < 10; ++f) world.Step(1.0f / 60);
    const Vec3 still = player->object().position();
    for (int f = 0; f < 30; ++f) world.Step(1.0f / 60);
    EXPECT_LT(Flat(player->object().position(), still), 0.01f) << "no thumb, no walking";
}

} // namespace
} // namespace strat::app
