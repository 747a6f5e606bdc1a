#include "app/Autoplay.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/UiButton.h"
#include "game/combat/Strat_HealthController.h"
#include "game/economy/Strat_Res.h"
#include "game/economy/Strat_ResCollector.h"
#include "game/meta/DebugLevelWin.h"
#include "game/player/Strat_Player.h"

namespace strat::app {

namespace {

constexpr double kThinkEvery = 0.25; // seconds between choices of where to go
constexpr float kCoinReach = 14;     // coins farther than this are left for later
constexpr float kArrived = 0.6f;

float FlatDistance(Vec3 a, Vec3 b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

} // namespace

bool Autoplay::TapScreens(World& world) {
    if (world.time().unscaledTime < nextTap_) return false;
    for (const char* method : {"PrivacyWindow.AgreeClick", "Strat_LevelManager.WinScreenClickNext",
                               "Strat_FailScreen.RestartCheckpoint"}) {
        UiButton* b = hands_.TapCalling(world, method);
        if (!b) continue;
        log::Info("autoplay: pressed \"{}\" ({})", b->object().name(), method);
        nextTap_ = world.time().unscaledTime + 1.0;
        return true;
    }
    return false;
}

void Autoplay::DebugKey(World& world) {
    if (winPressedFrame_ >= 0) {
        world.input().SetKey(winKey_, false); // a tap: released a frame later
        // Only what the key did is told: a level opened on its own (no loader) is not won.
        if (world.sceneLoadPending() || world.activeSceneName() != scene_) {
            log::Info("autoplay: won \"{}\" with the debug key", scene_);
            winPressedFrame_ = -1;
        } else if (world.time().frameCount > winPressedFrame_ + 2) {
            log::Info("autoplay: the debug key did not end \"{}\": no next scene was loaded", scene_);
            winGaveUp_ = true;
            winPressedFrame_ = -1;
        }
        return;
    }
    DebugLevelWin* win = world.FindComponent<DebugLevelWin>();
    if (!win || !win->started() || winGaveUp_ || world.sceneLoadPending()) return;
    if (world.time().unscaledTime - sceneSince_ > 3.0) {
        winKey_ = win->WinKey;
        world.input().SetKey(winKey_, true);
        winPressedFrame_ = world.time().frameCount;
    }
}

bool Autoplay::ChooseGoal(World& world, Strat_Player& player, Vec3& goal) {
    const Vec3 at = player.object().position();
    // Loose coins nearby: the nearest one that no stack holds yet.
    items_.clear();
    world.FindComponents(items_);
    float best = kCoinReach;
    bool found = false;
    for (Strat_Res* r : items_) {
        if (!r->activeAndEnabled() || r->picked || r->MagnetTo) continue;
        const float d = FlatDistance(at, r->object().position());
        if (d < best) {
            best = d;
            goal = r->object().position();
            found = true;
        }
    }
    return found;
}

void Autoplay::Frame(World& world) {
    hands_.BeginFrame(world);
    DebugKey(world);
    if (world.activeSceneName() != scene_) {
        scene_ = world.activeSceneName();
        sceneSince_ = world.time().unscaledTime;
        winGaveUp_ = false;
        hasGoal_ = false;
    }
    if (world.sceneLoadPending()) {
        hands_.Stop(world);
        return;
    }
    if (TapScreens(world)) {
        hands_.Stop(world);
        return;
    }

    Strat_Player* player = Strat_Player::Instance(world);
    auto* health = player ? player->GetComponent<Strat_HealthController>() : nullptr;
    if (!player || !health || !health->Alive || world.time().timeScale == 0) {
        hands_.Stop(world);
        return;
    }
    if (world.time().unscaledTime >= nextThink_) {
        nextThink_ = world.time().unscaledTime + kThinkEvery;
        hasGoal_ = ChooseGoal(world, *player, goal_);
    }
    if (hasGoal_ && FlatDistance(player->object().position(), goal_) > kArrived)
        hands_.Walk(world, goal_ - player->object().position());
    else
        hands_.Stop(world);
}

} // namespace strat::app
