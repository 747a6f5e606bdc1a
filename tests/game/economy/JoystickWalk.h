#pragma once
// Walks the character by a finger on the on-screen joystick: pressed at its resting place and
// held pushed toward the point until the character stands on it. For scenes whose camera looks
// along +Z (screen right is world +X, screen up world +Z).
#include "engine/core/World.h"
#include "engine/ui/UiSystem.h"
#include "game/player/Strat_Player.h"

#include <algorithm>

namespace strat::test {

inline float FlatDistance(Vec3 a, Vec3 b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

inline bool JoystickWalkTo(World& world, const char* joystickBase, Vec3 target, float near = 0.3f,
                           float maxSeconds = 8) {
    constexpr float kDt = 1.0f / 60;
    SceneObject* base = world.FindByPath(joystickBase);
    Strat_Player* player = Strat_Player::Instance(world);
    if (!base || !player) return false;
    UiSystem& ui = world.System<UiSystem>();
    const Vec2 rest = Vec2(base->position());
    ui.InjectPointer(1, rest, true);
    world.Step(kDt);
    Vec2 at = rest;
    for (int f = 0; f < int(maxSeconds / kDt); ++f) {
        const Vec3 d = target - player->object().position();
        const float left = FlatDistance(target, player->object().position());
        if (left <= near) break;
        // Slower when close, so the last step does not overshoot.
        at = rest + Vec2(d.x, d.z) / left * std::min(120.0f, 40.0f + 60 * left);
        ui.InjectPointer(1, at, true);
        world.Step(kDt);
    }
    ui.InjectPointer(1, at, false);
    world.Step(kDt);
    world.Step(kDt);
    return FlatDistance(target, player->object().position()) <= near + 0.3f;
}

} // namespace strat::test
