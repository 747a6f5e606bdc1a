#include "app/BotHands.h"

#include "engine/render/Camera.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "game/player/JoystickControllerv2.h"
#include "game/player/Strat_Player.h"

#include <algorithm>

namespace strat::app {

namespace {

// Half the width of a rect on screen, in pixels.
float HalfWidth(UiRect& r) {
    Vec3 c[4];
    r.GetWorldCorners(c);
    return 0.5f * std::abs(c[2].x - c[0].x);
}

} // namespace

JoystickControllerv2* BotHands::Joystick(World& world) {
    JoystickControllerv2* j = world.FindComponent<JoystickControllerv2>();
    return j && j->activeAndEnabled() && j->Joycon_BG ? j : nullptr;
}

bool BotHands::Centre(UiButton& button, Vec2& centre) {
    if (!button.activeAndEnabled() || !button.Interactable) return false;
    UiRect* rect = button.GetComponent<UiRect>();
    if (!rect) return false;
    Vec3 c[4];
    rect->GetWorldCorners(c);
    centre = (Vec2(c[0]) + Vec2(c[2])) * 0.5f;
    // A button under another screen (the fail screen over the win screen) is not on screen: a
    // tap there presses what covers it.
    const UiElement* top = button.world().System<UiSystem>().Raycast(centre);
    for (const SceneObject* o = top ? &top->object() : nullptr; o; o = o->parent())
        if (o == &button.object()) return true;
    return false;
}

void BotHands::BeginFrame(World& world) {
    if (tapDown_) {
        world.System<UiSystem>().InjectPointer(kFinger, tapAt_, false);
        tapDown_ = false;
    }
    // A new scene has a new joystick: the old press is gone with the old one.
    if (scene_ != world.activeSceneName()) {
        scene_ = world.activeSceneName();
        thumbDown_ = false;
    }
}

bool BotHands::Walk(World& world, Vec3 dir, float strength) {
    JoystickControllerv2* joy = Joystick(world);
    Strat_Player* player = Strat_Player::Instance(world);
    Camera* camera = Camera::Main(world);
    if (!joy || !player || !camera) return false;
    dir.y = 0;
    if (glm::length(dir) < 1e-4f) {
        Stop(world);
        return true;
    }
    dir = glm::normalize(dir);
    // The way the character should go, as it looks on screen.
    const Vec3 at = player->object().position();
    const Vec3 a = camera->WorldToScreen(at);
    const Vec3 b = camera->WorldToScreen(at + dir);
    Vec2 screenDir = Vec2(b) - Vec2(a);
    if (glm::length(screenDir) < 1e-4f) return false;
    screenDir = glm::normalize(screenDir);

    UiSystem& ui = world.System<UiSystem>();
    if (!thumbDown_) {
        // The thumb comes down on the resting base; the drag comes on the next frames.
        rest_ = Vec2(joy->Joycon_BG->object().position());
        ui.InjectPointer(kThumb, rest_, true);
        thumbDown_ = true;
        return true;
    }
    const float reach = HalfWidth(*joy->Joycon_BG) * std::max(joy->MaxJoyShift, 0.1f);
    ui.InjectPointer(kThumb, rest_ + screenDir * reach * std::clamp(strength, 0.0f, 1.0f), true);
    return true;
}

void BotHands::Stop(World& world) {
    if (!thumbDown_) return;
    world.System<UiSystem>().InjectPointer(kThumb, rest_, false);
    thumbDown_ = false;
}

bool BotHands::Tap(World& world, UiButton& button) {
    Vec2 centre;
    if (tapDown_ || !Centre(button, centre)) return false;
    world.System<UiSystem>().InjectPointer(kFinger, centre, true);
    tapDown_ = true;
    tapAt_ = centre;
    return true;
}

UiButton* BotHands::TapCalling(World& world, std::string_view method) {
    std::vector<UiButton*> buttons;
    world.FindComponents(buttons);
    for (UiButton* b : buttons) {
        bool calls = false;
        for (const ActionCall& c : b->OnClick) calls |= c.Method == method;
        if (calls && Tap(world, *b)) return b;
    }
    return nullptr;
}

} // namespace strat::app
