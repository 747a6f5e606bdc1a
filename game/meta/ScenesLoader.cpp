#include "game/meta/ScenesLoader.h"

#include "engine/core/Action.h"
#include "game/meta/GameManager.h"
#include "game/meta/PlayerData.h"
#include "game/meta/UI_GlobalCanvas.h"

namespace strat {

STRAT_REGISTER_COMPONENT(ScenesLoader)
STRAT_REGISTER_ACTION(ScenesLoader, RestartScene)
STRAT_REGISTER_ACTION(ScenesLoader, NextScene)
STRAT_REGISTER_ACTION(ScenesLoader, RestartSceneFromStart)
STRAT_REGISTER_ACTION(ScenesLoader, LoadCurrentLevel)
STRAT_REGISTER_COMPONENT(CommonEvents)
STRAT_REGISTER_ACTION(CommonEvents, RestartScene)

void ScenesLoader::OnCreate() {
    instance = _Awake(instance);
    if (instance != this) return;
    world().KeepAcrossLoads(object().root());
}

void ScenesLoader::OnDestroyed() {
    if (instance == this) instance = nullptr;
    if (sceneLoadedHandler_) world().sceneLoaded.Remove(sceneLoadedHandler_);
}

void ScenesLoader::OnStart() {
    sceneLoadedHandler_ = world().sceneLoaded.Add([this](const std::string& s) { OnSceneLoaded(s); });
    ChooseMissionAndLevel();
    if (UI_GlobalCanvas* canvas = UI_GlobalCanvas::Instance())
        if (SceneObject* screen = canvas->LoadingScreen.get()) screen->SetActive(true);
    if (PlayerData::CurrentData()->PrivacyAgreed == 1) StartRoutine(Start_Game());
}

Routine ScenesLoader::Start_Game() {
    co_await WaitSeconds{0.1f};
    LoadLevel(currentMission, currentLevel);
}

int ScenesLoader::LevelCount(int mission) const {
    return mission >= 0 && mission < int(missions.size()) ? int(missions[mission].levels.size()) : 0;
}

void ScenesLoader::ChooseMissionAndLevel() {
    PlayerData& d = *PlayerData::CurrentData();
    const int count = int(missions.size());
    const int M = d.lastCompletedMission;
    if (M >= 0 && M == count - 1) d.lastCompletedMission = -1;
    if (M >= 0 && M < count && LevelCount(M) - 1 == d.lastCompletedLevel) d.lastCompletedLevel = -1;
    currentMission = d.lastCompletedMission + 1;
    if (currentMission < 0 || currentMission >= count) currentMission = 0;
    currentLevel = d.lastCompletedLevel + 1;
    if (currentLevel >= LevelCount(currentMission) || currentLevel < 0) {
        currentLevel = 0;
        currentMission += 1;
        if (currentMission >= count) {
            currentMission = 0;
            d.currentRotation += 1;
        }
    }
}

void ScenesLoader::LoadScene(const std::string& sceneName) {
    TemporaryMoney::TempMoney = 0;
    UI_GlobalCanvas* canvas = UI_GlobalCanvas::Instance();
    if (canvas && canvas->LoadingScreen) canvas->LoadingScreen->SetActive(true);
    if (!world().LoadSceneAsync(sceneName)) {
        // An unknown scene keeps the player where they are instead of on an endless loading screen.
        if (canvas && canvas->LoadingScreen) canvas->LoadingScreen->SetActive(false);
    }
}

void ScenesLoader::LoadLevel(int m, int l) {
    if (m < 0 || m >= int(missions.size()) || l < 0 || l >= LevelCount(m)) {
        log::Error("the campaign has no level {} in mission {}", l, m);
        return;
    }
    LoadScene(missions[m].levels[l].Name);
}

void ScenesLoader::RestartScene() { LoadScene(world().activeSceneName()); }

void ScenesLoader::OnSceneLoaded(const std::string&) {
    if (UI_GlobalCanvas* canvas = UI_GlobalCanvas::Instance())
        if (SceneObject* screen = canvas->LoadingScreen.get()) screen->SetActive(false);
}

void ScenesLoader::RegisterFinishScene() {
    PlayerData& d = *PlayerData::CurrentData();
    d.Coins += TemporaryMoney::TempMoney;
    d.lastCompletedRegion = -1;
    d.CoinsInScene = 0;
    d.lastCompletedLevel = currentLevel;
    if (currentLevel + 1 >= LevelCount(currentMission)) {
        d.lastCompletedMission = currentMission;
        d.lastCompletedLevel = -1;
    }
    std::vector<int> kept;
    GameManager* gm = GameManager::Instance();
    for (int index : d.SoldiersInBox)
        if (gm && gm->SavesBetweenScenes(index)) kept.push_back(index);
    d.SoldiersInBox = kept;
    d.SoldiersInBoxLevelStart = kept;
    d.SaveData();
}

void ScenesLoader::NextScene() {
    PlayerData& d = *PlayerData::CurrentData();
    const int count = int(missions.size());
    currentMission = d.lastCompletedMission + 1;
    if (currentMission < 0 || currentMission >= count) {
        currentMission = 0;
        d.currentRotation += 1;
    }
    currentLevel = d.lastCompletedLevel + 1;
    if (currentLevel >= 0 && currentLevel < LevelCount(currentMission)) {
        LoadLevel(currentMission, currentLevel);
        return;
    }
    currentLevel = 0;
    currentMission += 1;
    if (currentMission >= count) {
        currentMission = 0;
        d.currentRotation += 1;
    }
    LoadLevel(currentMission, 0);
}

void ScenesLoader::RestartSceneFromStart() {
    PlayerData& d = *PlayerData::CurrentData();
    d.SoldiersInBox = d.SoldiersInBoxLevelStart;
    d.lastCompletedRegion = -1;
    d.CoinsInScene = 0;
    d.SaveData();
    LoadLevel(currentMission, currentLevel);
}

const LevelData* ScenesLoader::CurrentLevelData() const {
    if (LevelCount(currentMission) <= currentLevel || currentLevel < 0) return nullptr;
    return &missions[currentMission].levels[currentLevel];
}

const LevelData* ScenesLoader::NextLevelData() const {
    const int n = LevelCount(currentMission);
    if (n == 0) return nullptr;
    const int next = currentLevel + 1 < n ? currentLevel + 1 : n - 1;
    return &missions[currentMission].levels[next];
}

void CommonEvents::RestartScene() {
    if (ScenesLoader* loader = ScenesLoader::Instance()) loader->RestartScene();
}

} // namespace strat
