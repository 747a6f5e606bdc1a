#pragma once
// The spine of play: holds the campaign, chooses the mission and level from the saved record,
// opens level scenes and records wins and full restarts.
#include "game/meta/SingletonParent.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace strat {

struct LevelData {
    std::string Name;    // scene name in the content registry
    int RewardCoins = 0; // coins of the level's starting pile
    void Reflect(Reflector& r) { r("Name", Name)("RewardCoins", RewardCoins); }
};

struct MissionData {
    std::vector<LevelData> levels;
    void Reflect(Reflector& r) { r("levels", levels); }
};

class ScenesLoader : public SingletonParent {
public:
    std::vector<MissionData> missions;
    int currentLevel = 0;
    int currentMission = 0;

    // The running world's loader; empty when none was created or it is gone.
    static ScenesLoader* Instance();
    int CurrentLevel() const { return currentLevel; }
    int CurrentMission() const { return currentMission; }

    void Reflect(Reflector& r) override {
        r("missions", missions)("currentLevel", currentLevel)("currentMission", currentMission);
    }
    void OnCreate() override;
    void OnStart() override;
    void OnDestroyed() override;

    void LoadScene(const std::string& sceneName);
    void LoadLevel(int m, int l);
    void LoadCurrentLevel() { LoadLevel(currentMission, currentLevel); }
    void RestartScene();
    void OnSceneLoaded(const std::string& scene);
    void RegisterFinishScene();
    void NextScene();
    void RestartSceneFromStart();
    const LevelData* CurrentLevelData() const;
    const LevelData* NextLevelData() const;
    void RegisterFail() {}
    void PostAnalitic_Win() {}
    void PostAnalitic_Fail() {}

    // Derives currentMission and currentLevel from the record (done once, at start).
    void ChooseMissionAndLevel();

    // The campaign of the loader in `launchScene`, checked against the content: no missions, a
    // mission without levels, a level name that is no scene, a level scene that does not load.
    // Loads the scenes into `world`, so give it a world of its own.
    static std::vector<LoadError> CheckCampaign(World& world, std::string_view launchScene);

private:
    Routine Start_Game();
    Routine WatchLoad(std::string sceneName, int sceneBefore, uint64_t request);
    int LevelCount(long long mission) const;
    void Advance(bool countFinishedCampaign);
    // A level that cannot be opened ("level \"X\""): logged, said on screen, and the player
    // stays in the open scene (the launch scene or the last level that loaded).
    void Refuse(const std::string& what, const std::string& reason);
    Event<const std::string&>::Id sceneLoadedHandler_ = 0;
    uint64_t loadRequest_ = 0; // bumped per load request; a watch of an older one stands down
};

// Reload of the current scene for a UI button.
class CommonEvents : public Component {
public:
    void RestartScene();
};

} // namespace strat
