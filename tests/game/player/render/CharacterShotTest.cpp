// The character on the range from the game camera, mid-stride under a held joystick with its
// torso turned toward a dummy and shooting, then fallen. Saves <build>/screenshots/character_range.png and
// character_fallen.png for a look by eye.
#include "engine/anim/Animator.h"
#include "engine/input/Input.h"
#include "engine/ui/UiSystem.h"
#include "game/combat/Strat_HealthController.h"
#include "game/combat/Strat_ProjPropagator.h"
#include "game/player/Strat_Player.h"

#include "helpers/ShotWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace strat {
namespace {

TEST(CharacterShot, WalksAcrossTheRangeShootingTheNearestDummyThenFalls) {
    test::ShotWorld screen;
    STRAT_OPEN_SHOT_WORLD(screen);
    World& world = *screen.world;
    ASSERT_TRUE(world.LoadSceneNow("CharacterRange"));
    Strat_Player* player = Strat_Player::Instance(world);
    ASSERT_NE(player, nullptr);

    // Walk right and a little forward, by a finger held on the joystick: the dummy ahead and to
    // the right is the nearest in the cone.
    SceneObject* base = world.FindByPath("/Hud/Joystick/Base");
    ASSERT_NE(base, nullptr);
    const Vec2 rest = Vec2(base->position());
    UiSystem& ui = world.System<UiSystem>();
    ui.InjectPointer(1, rest, true);
    world.Step(1.0f / 60);
    ui.InjectPointer(1, rest + Vec2(120, 42), true);
    for (int f = 0; f < 50; ++f) world.Step(1.0f / 60);
    EXPECT_GT(world.input().GetAxis("Horizontal"), 0.5f);
    // Catch a tracer on its way.
    auto tracers = [&] {
        int n = 0;
        world.ForEachObject([&](SceneObject& o) { n += o.GetComponent<Strat_ProjPropagator>() != nullptr; });
        return n;
    };
    for (int f = 0; f < 40 && tracers() == 0; ++f) world.Step(1.0f / 60);
    EXPECT_GT(tracers(), 0);

    const float legSwing = player->LegsAnimator->object().Find("LegL")->localEulerAngles().x;
    EXPECT_GT(std::abs(legSwing), 5.0f) << "mid-stride";
    ASSERT_NE(player->CurrentTarget.get(), nullptr);
    EXPECT_GT(std::abs(player->TorsoAnimator->object().localEulerAngles().y), 5.0f) << "torso turned to it";
    EXPECT_LT(player->CurrentTarget->CurrentHealth, player->CurrentTarget->MaxHealth) << "under fire";
    EXPECT_TRUE(screen.Save("character_range.png"));

    // Then it falls: the legs animator tips the whole body over, the arms go limp.
    ui.InjectPointer(1, rest + Vec2(120, 42), false);
    Strat_DamageInstance kill;
    kill.Damage = 1000;
    player->MyHealthController->DealDamage(kill);
    for (int f = 0; f < 60; ++f) world.Step(1.0f / 60);
    EXPECT_LT(player->LegsAnimator->object().up().y, 0.2f) << "lying down";
    EXPECT_TRUE(screen.Save("character_fallen.png"));
}

} // namespace
} // namespace strat
