#pragma once
// The spine of play: holds the campaign, chooses the mission and level from the saved record,
// opens level scenes and records wins and full restarts.
#include "game/meta/SingletonParent.h"

#include <string>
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

    static ScenesLoader* Instance() { return instance; }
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

private:
    Routine Start_Game();
    int LevelCount(int mission) const;
    static inline ScenesLoader* instance = nullptr;
    Event<const std::string&>::Id sceneLoadedHandler_ = 0;
};

// Reload of the current scene for a UI button.
class CommonEvents : public Component {
public:
    void RestartScene();
};

} // namespace strat
