#pragma once
// Walks the character of a level through its HUD, as a thumb would: pressed on the joystick's
// base, pushed straight up until the character is past z, then lifted.
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/UiSystem.h"
#include "game/player/Strat_Player.h"

namespace strat::testing {

// False when the level has no joystick or character, or the character never gets past z.
inline bool WalkUpTo(World& world, float z) {
    SceneObject* base = world.FindByPath("/LevelHUD/Hud/Joystick/Base");
    Strat_Player* player = Strat_Player::Instance(world);
    if (!base || !player) return false;
    const Vec2 rest = Vec2(base->position());
    UiSystem& ui = world.System<UiSystem>();
    ui.InjectPointer(1, rest, true);
    world.Step(1.0f / 60);
    ui.InjectPointer(1, rest + Vec2(0, 120), true);
    for (int i = 0; i < 60 * 10 && player->object().position().z < z; ++i) world.Step(1.0f / 60);
    ui.InjectPointer(1, rest + Vec2(0, 120), false);
    world.Step(1.0f / 60);
    return player->object().position().z >= z;
}

} // namespace strat::testing
