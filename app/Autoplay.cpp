#include "app/Autoplay.h"

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "game/meta/DebugLevelWin.h"

namespace strat::app {

bool Autoplay::PressButtonCalling(World& world, std::string_view method) {
    std::vector<UiButton*> buttons;
    world.FindComponents(buttons);
    for (UiButton* b : buttons) {
        if (!b->activeAndEnabled() || !b->Interactable) continue;
        bool calls = false;
        for (const ActionCall& c : b->OnClick) calls |= c.Method == method;
        UiRect* rect = b->GetComponent<UiRect>();
        if (!calls || !rect) continue;
        Vec3 corners[4];
        rect->GetWorldCorners(corners);
        const Vec2 centre = (Vec2(corners[0]) + Vec2(corners[2])) * 0.5f;
        // A real press and release at the button's centre, as a finger would make.
        world.System<UiSystem>().InjectPointer(0, centre, true);
        releasePending_ = true;
        releaseAt_ = centre;
        log::Info("autoplay: pressed \"{}\" ({})", b->object().name(), method);
        return true;
    }
    return false;
}

void Autoplay::Frame(World& world) {
    if (releasePending_) {
        world.System<UiSystem>().InjectPointer(0, releaseAt_, false);
        releasePending_ = false;
        return;
    }
    if (winPressedFrame_ >= 0) world.input().SetKey(winKey_, false); // a tap: released a frame later
    if (winPressedFrame_ >= 0) {
        // Only what the key did is told: a level opened on its own (no loader) is not won.
        if (world.sceneLoadPending() || world.activeSceneName() != scene_) {
            log::Info("autoplay: won \"{}\" with the debug key", scene_);
            winPressedFrame_ = -1;
        } else if (world.time().frameCount > winPressedFrame_ + 2) {
            log::Info("autoplay: the debug key did not end \"{}\": no next scene was loaded", scene_);
            winGaveUp_ = true;
            winPressedFrame_ = -1;
        }
    }
    if (world.activeSceneName() != scene_) {
        scene_ = world.activeSceneName();
        sceneSince_ = world.time().unscaledTime;
        winGaveUp_ = false;
    }
    if (world.time().unscaledTime < nextAction_ || world.sceneLoadPending()) return;
    nextAction_ = world.time().unscaledTime + 1.0;
    if (PressButtonCalling(world, "PrivacyWindow.AgreeClick")) return;
    // A placeholder level is won with its debug key after a few seconds in it.
    if (DebugLevelWin* win = world.FindComponent<DebugLevelWin>(); win && win->started() && !winGaveUp_) {
        if (winPressedFrame_ < 0 && world.time().unscaledTime - sceneSince_ > 3.0) {
            winKey_ = win->WinKey;
            world.input().SetKey(winKey_, true);
            winPressedFrame_ = world.time().frameCount;
        }
    }
}

} // namespace strat::app
