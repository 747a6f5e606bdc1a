/*
 * Claims the world's manager slot on creation and, if it gets it, loads the player data and makes
 * the pool manager. The holder of the slot is also the one that saves on pause and quit, and it
 * empties the slot when destroyed. The advertisement cooldown runs beside this as a coroutine:
 * cooldown_ holds its id, canShowInterstitial its outcome and the label its progress.
 */
#include "game/meta/GameManager.h"

#include "engine/core/Action.h"
#include "engine/platform/App.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/UiText.h"
#include "game/core/PoolManager.h"
#include "game/meta/MetaServices.h"
#include "game/player/Strat_Pickable.h"

namespace strat {

STRAT_REGISTER_COMPONENT(GameManager)
STRAT_REGISTER_ACTION(GameManager, ResetPlayerData)
STRAT_REGISTER_ACTION(GameManager, ResetInterstitialCooldown)

GameManager::GameManager() = default;
// Defined here because the header only forward-declares ToolBox::PoolManager, and unique_ptr needs
// the complete type to delete it.
GameManager::~GameManager() = default;

void GameManager::Reflect(Reflector& r) {
    r("testInterText", testInterText)("initData", initData)("PlayerPickablesDatabase",
                                                            PlayerPickablesDatabase);
}

GameManager* GameManager::Instance() {
    World* w = World::Current();
    MetaServices* s = w ? w->FindSystem<MetaServices>() : nullptr;
    return s ? s->gameManager : nullptr;
}

void GameManager::OnCreate() {
    GameManager*& instance = MetaServices::Of(world()).gameManager;
    instance = _Awake(instance);
    // A duplicate stops here, before it can load the data again or make a second pool manager.
    if (instance != this) return;
    world().KeepAcrossLoads(object().root());
    world().app().SetTargetFrameRate(60);
    PlayerData::LoadData(world(), &initData);
    if (!PoolManager) PoolManager = std::make_unique<ToolBox::PoolManager>(world());
}

void GameManager::OnDestroyed() {
    // The world may be shutting down: look its services up, never create them.
    MetaServices* s = world().FindSystem<MetaServices>();
    // A duplicate being destroyed must not empty the slot of the manager still in use.
    if (!s || s->gameManager != this) return;
    s->gameManager = nullptr;
    PoolManager.reset();
}

void GameManager::OnAppPause(bool) {
    if (MetaServices::Of(world()).gameManager == this) PlayerData::CurrentData(world())->SaveData();
}

void GameManager::OnAppQuit() {
    if (MetaServices::Of(world()).gameManager == this) PlayerData::CurrentData(world())->SaveData();
}

void GameManager::ResetPlayerData() {
    PlayerData::CurrentData(world())->Reset(&initData);
    world().prefs().SetString("app_version", world().app().Version());
    world().prefs().Save();
}

// The arguments are taken by value so that the coroutine owns them; a reference could dangle once
// StartTimer has returned.
Routine GameManager::Timer(float time, std::function<void()> action) {
    co_await WaitSeconds{time};
    action();
}

void GameManager::StartTimer(float time, std::function<void()> action) {
    // A zero or negative time starts nothing: the action is dropped, not run at once.
    if (time > 0 && action) StartRoutine(Timer(time, std::move(action)));
}

void GameManager::ResetInterstitialCooldown() {
    // Without this stop, two cooldowns would count side by side and the older one would set the
    // flag back to true too early.
    if (cooldown_) StopRoutine(cooldown_);
    cooldown_ = 0;
    canShowInterstitial = false;
    cooldown_ = StartRoutine(Cooldown());
}

Routine GameManager::Cooldown() {
    canShowInterstitial = false;
    int t = 0;
    for (;;) {
        co_await WaitRealSeconds{1};
        t += 1;
        SetLabel("Inter: false : " + std::to_string(t));
        if (t >= 60) {
            SetLabel("Inter: true");
            // Cleared before the coroutine ends, so a later reset doesn't try to stop a routine
            // that has already finished.
            cooldown_ = 0;
            canShowInterstitial = true;
            co_return;
        }
    }
}

void GameManager::ShowReward(const std::string&, std::function<void()>, std::function<void()>,
                             std::function<void()> failureCallback) {
    ResetInterstitialCooldown();
    if (failureCallback) failureCallback();
}

void GameManager::SetLabel(std::string text) {
    interText_ = std::move(text);
    if (UiText* label = testInterText.get()) label->Text = interText_;
}

bool GameManager::SavesBetweenScenes(int index) const {
    // Both bounds are checked before the cast to size_t, which would turn a negative index into a
    // huge one.
    if (index < 0 || index >= int(PlayerPickablesDatabase.size())) return false;
    const Strat_Pickable* unit = PlayerPickablesDatabase[size_t(index)].get();
    return unit && unit->pickableInfo.SaveBetweenScenes;
}

} // namespace strat
