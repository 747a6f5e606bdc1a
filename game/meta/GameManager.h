#pragma once
// The first thing that runs: a persistent singleton in the launch scene that fixes the frame
// rate, loads the saved game, owns the one pool manager and the carriable-unit database, saves
// on pause, resume and quit, and carries the advertisement pacing state.
#include "game/meta/PlayerData.h"
#include "game/meta/SingletonParent.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace strat {

namespace ToolBox {
class PoolManager;
}
class Strat_Pickable;
class UiText;

// Names of the advertisement placements; each value equals its name.
struct AdsPlacements {
    static constexpr const char* final_screen = "final_screen";
    static constexpr const char* try_again = "try_again";
    static constexpr const char* multiplier_final_reward = "multiplier_final_reward";
    static constexpr const char* get_quest_gift = "get_quest_gift";
    static constexpr const char* multiplier_quest_reward = "multiplier_quest_reward";
    static constexpr const char* adding_energy = "adding_energy";
};

class GameManager : public SingletonParent {
public:
    GameManager();
    ~GameManager() override;

    Ref<UiText> testInterText;           // diagnostic label of the advertisement cooldown; may be empty
    PlayerData::InitPlayerData initData; // the designer's starting balance
    std::unique_ptr<ToolBox::PoolManager> PoolManager; // made at creation
    bool canShowInterstitial = true;
    std::vector<Ref<Strat_Pickable>> PlayerPickablesDatabase; // carriable unit templates; saves index it

    // The running world's manager; empty when none was created or it is gone.
    static GameManager* Instance();

    void Reflect(Reflector& r) override;
    void OnCreate() override;
    void OnDestroyed() override;
    void OnAppPause(bool paused) override;
    void OnAppQuit() override;

    void ResetPlayerData();
    void StartTimer(float time, std::function<void()> action);
    void ResetInterstitialCooldown();
    // No advertising service is connected: nothing is shown, the cooldown is honoured.
    bool CanShowInterstitial() const { return canShowInterstitial; }
    void TryShowInterstitial(const std::string&) {}
    bool IsLoadRewardAds() const { return true; }
    // Whether the carried unit at this database index is kept from one level to the next: an
    // index into the database whose kind is marked SaveBetweenScenes.
    bool SavesBetweenScenes(int index) const;
    // With no advertising service the reward always fails: the cooldown restarts and the
    // failure callback runs at once, so a caller waiting for the outcome never waits forever.
    void ShowReward(const std::string& placement, std::function<void()> completeCallback,
                    std::function<void()> cancelCallback, std::function<void()> failureCallback);

    // Last text of the cooldown label (also shown on testInterText when it is set).
    const std::string& interText() const { return interText_; }

private:
    void SetLabel(std::string text);
    std::string interText_;
    Routine Cooldown();
    Routine Timer(float time, std::function<void()> action);
    RoutineId cooldown_ = 0;
};

} // namespace strat
