/*
 * Picks the level to play from the saved record, loads its scene and keeps the record in step with
 * wins and restarts. Loads by mission and level pass through LoadLevel, which checks the indices,
 * and then LoadScene, which shows the loading screen and starts a watcher; the screen goes away in
 * OnSceneLoaded on success or in Refuse on failure. After a win RegisterFinishScene has to run
 * before NextScene: it banks the scene's money, which LoadScene sets to 0, and writes the progress
 * that Advance reads. CheckCampaign is separate and tries every level scene the campaign names.
 */
#include "game/meta/ScenesLoader.h"

#include "engine/core/Action.h"
#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "game/meta/GameManager.h"
#include "game/meta/MetaServices.h"
#include "game/meta/PlayerData.h"
#include "game/meta/UI_GlobalCanvas.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace strat {

STRAT_REGISTER_COMPONENT(ScenesLoader)
STRAT_REGISTER_ACTION(ScenesLoader, RestartScene)
STRAT_REGISTER_ACTION(ScenesLoader, NextScene)
STRAT_REGISTER_ACTION(ScenesLoader, RestartSceneFromStart)
STRAT_REGISTER_ACTION(ScenesLoader, LoadCurrentLevel)
STRAT_REGISTER_COMPONENT(CommonEvents)
STRAT_REGISTER_ACTION(CommonEvents, RestartScene)

ScenesLoader* ScenesLoader::Instance() {
    // Null when no world runs or its services do not exist yet, where MetaServices::Current would
    // abort.
    World* w = World::Current();
    MetaServices* s = w ? w->FindSystem<MetaServices>() : nullptr;
    return s ? s->scenesLoader : nullptr;
}

void ScenesLoader::OnCreate() {
    // A reference to the world's own slot, so the assignment below registers the chosen loader.
    // One that is not chosen leaves before its root is kept across loads.
    ScenesLoader*& instance = MetaServices::Of(world()).scenesLoader;
    instance = _Awake(instance);
    if (instance != this) return;
    world().KeepAcrossLoads(object().root());
}

void ScenesLoader::OnDestroyed() {
    // The world may be shutting down: look its services up, never create them.
    if (MetaServices* s = world().FindSystem<MetaServices>(); s && s->scenesLoader == this)
        s->scenesLoader = nullptr;
    // The handler captures this, so it must not outlive the loader. The id is still 0 if OnStart
    // never ran.
    if (sceneLoadedHandler_) world().sceneLoaded.Remove(sceneLoadedHandler_);
}

void ScenesLoader::OnStart() {
    sceneLoadedHandler_ = world().sceneLoaded.Add([this](const std::string& s) { OnSceneLoaded(s); });
    // The level is chosen before the routine below can start, since Start_Game loads whatever
    // currentMission and currentLevel hold. Without consent (PrivacyAgreed other than 1) nothing
    // is loaded from here.
    ChooseMissionAndLevel();
    if (UI_GlobalCanvas* canvas = UI_GlobalCanvas::Instance(world()))
        if (SceneObject* screen = canvas->LoadingScreen.get()) screen->SetActive(true);
    if (PlayerData::CurrentData(world())->PrivacyAgreed == 1) StartRoutine(Start_Game());
}

Routine ScenesLoader::Start_Game() {
    co_await WaitSeconds{0.1f};
    LoadLevel(currentMission, currentLevel);
}

// Takes a wide index so that Advance can ask before narrowing to int; a mission outside the
// campaign counts as having 0 levels.
int ScenesLoader::LevelCount(long long mission) const {
    return mission >= 0 && mission < static_cast<long long>(missions.size())
               ? int(missions[size_t(mission)].levels.size())
               : 0;
}

namespace {
void CountWrap(PlayerData& d) {
    // Stops at the largest int, because signed overflow is undefined.
    if (d.currentRotation < std::numeric_limits<int>::max()) d.currentRotation += 1;
}
} // namespace

// The level after the record's last win. The record then names the mission and level before
// that one, so the loader and the record agree whatever was stored: a value below -1, past the
// campaign or at the int limit never sends the player back or skips a mission.
void ScenesLoader::Advance(bool countFinishedCampaign) {
    PlayerData& d = *PlayerData::CurrentData(world());
    const long long count = static_cast<long long>(missions.size());
    if (count == 0) {
        currentMission = 0;
        currentLevel = 0;
        return; // the load is refused, with the reason on screen
    }
    // Widened before the addition: a stored INT_MAX plus 1 would overflow an int.
    long long m = static_cast<long long>(d.lastCompletedMission) + 1;
    if (m < 0) m = 0;
    if (m >= count) {
        // The last mission was finished: the campaign starts again. At launch the wrap was
        // already counted when the win was played.
        if (countFinishedCampaign) CountWrap(d);
        m = 0;
    }
    long long l = static_cast<long long>(std::max(d.lastCompletedLevel, -1)) + 1;
    // With missions of 3 and 2 levels, a record of mission -1 and level 2 gives m = 0, l = 3. That
    // is past the mission's end, so play goes on at m = 1, l = 0. Running off the last mission
    // here is a wrap not counted above, so it is counted whatever the argument says.
    if (l >= LevelCount(m)) {
        l = 0;
        if (++m >= count) {
            m = 0;
            CountWrap(d);
        }
    }
    currentMission = int(m);
    currentLevel = int(l);
    // Advancing again from these values gives the same level, so a repeated call skips nothing.
    // The change is in memory only until the next SaveData.
    d.lastCompletedMission = currentMission - 1;
    d.lastCompletedLevel = currentLevel - 1;
}

void ScenesLoader::ChooseMissionAndLevel() { Advance(false); }

void ScenesLoader::LoadScene(const std::string& sceneName) {
    // Money not banked by now is lost, which is what a restart of the level relies on.
    TemporaryMoney::TempMoney(world()) = 0;
    UI_GlobalCanvas* canvas = UI_GlobalCanvas::Instance(world());
    if (canvas) {
        canvas->HideLoadFailed();
        if (SceneObject* screen = canvas->LoadingScreen.get()) screen->SetActive(true);
    }
    // Numbers the request so that a watcher of an earlier load can tell it has been superseded and
    // stay silent.
    const uint64_t request = ++loadRequest_;
    if (!world().LoadSceneAsync(sceneName)) {
        Refuse("level \"" + sceneName + "\"", "it is not in the game's content");
        return;
    }
    StartRoutine(WatchLoad(sceneName, world().activeScene(), request));
}

// The world builds a requested scene at the start of the next frame and leaves the open one
// in place when the file is broken; the only sign is that no new scene became active.
Routine ScenesLoader::WatchLoad(std::string sceneName, int sceneBefore, uint64_t request) {
    // The scene name is a by-value parameter because this routine resumes after LoadScene has
    // returned, when a reference could dangle.
    co_await NextFrame{};
    if (request != loadRequest_ || world().sceneLoadPending()) co_return;
    if (world().activeScene() == sceneBefore)
        Refuse("level \"" + sceneName + "\"", "its scene file has faults (listed in the log)");
}

void ScenesLoader::Refuse(const std::string& what, const std::string& reason) {
    log::Error("{} could not be opened: {}", what, reason);
    if (UI_GlobalCanvas* canvas = UI_GlobalCanvas::Instance(world())) {
        if (SceneObject* screen = canvas->LoadingScreen.get()) screen->SetActive(false);
        std::string text = what + " could not be opened: " + reason + ".";
        // The cast keeps a negative char out of toupper, where it would be undefined. The text is
        // never empty, since the fixed words are always in it.
        text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
        canvas->ShowLoadFailed(text);
    }
}

void ScenesLoader::LoadLevel(int m, int l) {
    if (missions.empty()) {
        Refuse("the first level", "the campaign has no missions");
        return;
    }
    if (l < 0 || l >= LevelCount(m)) {
        // Indices count from 0 but the player reads them from 1: m = 0, l = 2 is shown as level 3
        // of mission 1.
        Refuse("level " + std::to_string(l + 1) + " of mission " + std::to_string(m + 1),
               LevelCount(m) == 0 && m >= 0 && m < int(missions.size()) ? "the mission has no levels"
                                                                        : "the campaign has no such level");
        return;
    }
    LoadScene(missions[size_t(m)].levels[size_t(l)].Name);
}

// The saved record is left alone, so the captured region and carried units still apply;
// RestartSceneFromStart is the one that clears the region.
void ScenesLoader::RestartScene() { LoadScene(world().activeSceneName()); }

void ScenesLoader::OnSceneLoaded(const std::string&) {
    if (UI_GlobalCanvas* canvas = UI_GlobalCanvas::Instance(world())) {
        canvas->HideLoadFailed();
        if (SceneObject* screen = canvas->LoadingScreen.get()) screen->SetActive(false);
    }
}

void ScenesLoader::RegisterFinishScene() {
    PlayerData& d = *PlayerData::CurrentData(world());
    d.Coins += TemporaryMoney::TempMoney(world());
    d.lastCompletedRegion = -1;
    d.CoinsInScene = 0;
    // The record names the finished level by its own mission, whatever it held before.
    if (currentLevel + 1 >= LevelCount(currentMission)) {
        // In mission 1 with 3 levels, winning level 2 stores (1, -1) and Advance moves to mission
        // 2, level 0. Winning level 1 stores (0, 1) and Advance gives mission 1, level 2.
        d.lastCompletedMission = currentMission;
        d.lastCompletedLevel = -1;
    } else {
        d.lastCompletedMission = currentMission - 1;
        d.lastCompletedLevel = currentLevel;
    }
    std::vector<int> kept;
    GameManager* gm = MetaServices::Of(world()).gameManager;
    // Only units the game manager lets through carry over; with no manager none do. The same list
    // becomes the level-start copy that RestartSceneFromStart puts back.
    for (int index : d.SoldiersInBox)
        if (gm && gm->SavesBetweenScenes(index)) kept.push_back(index);
    d.SoldiersInBox = kept;
    d.SoldiersInBoxLevelStart = kept;
    d.SaveData();
}

void ScenesLoader::NextScene() {
    Advance(true);
    LoadLevel(currentMission, currentLevel);
}

void ScenesLoader::RestartSceneFromStart() {
    PlayerData& d = *PlayerData::CurrentData(world());
    // Units boxed during this attempt are dropped in favour of those the level began with. The
    // record is saved before the load is requested, and banked Coins stay as they are.
    d.SoldiersInBox = d.SoldiersInBoxLevelStart;
    d.lastCompletedRegion = -1;
    d.CoinsInScene = 0;
    d.SaveData();
    LoadLevel(currentMission, currentLevel);
}

const LevelData* ScenesLoader::CurrentLevelData() const {
    // LevelCount is 0 for a mission outside the campaign, so this one test guards both indices.
    if (LevelCount(currentMission) <= currentLevel || currentLevel < 0) return nullptr;
    return &missions[size_t(currentMission)].levels[size_t(currentLevel)];
}

const LevelData* ScenesLoader::NextLevelData() const {
    const int n = LevelCount(currentMission);
    if (n == 0) return nullptr;
    // Stays within the current mission: on its last level, such as index 1 of 2, it returns that
    // same level.
    const int next = currentLevel + 1 < n ? currentLevel + 1 : n - 1;
    return &missions[size_t(currentMission)].levels[size_t(next)];
}

std::vector<LoadError> ScenesLoader::CheckCampaign(World& world, std::string_view launchScene) {
    std::vector<LoadError> faults;
    const std::string file = "scene \"" + std::string(launchScene) + "\"";
    auto fault = [&](std::string objectPath, std::string field, std::string message) {
        LoadError e;
        e.file = file;
        e.objectPath = std::move(objectPath);
        e.component = field.empty() ? "" : "ScenesLoader";
        e.field = std::move(field);
        e.message = std::move(message);
        faults.push_back(std::move(e));
    };
    if (!world.content().HasScene(launchScene)) {
        fault("", "", "the game starts in this scene, and the content has none of that name");
        return faults;
    }
    // The scenes' own faults come from the content check; here only whether they load.
    LogCapture quiet;
    if (!world.LoadSceneNow(launchScene)) return faults;
    ScenesLoader* loader = MetaServices::Of(world).scenesLoader;
    if (!loader) return faults; // a level opened directly holds no campaign
    const std::string at = ObjectPathOf(&loader->object());
    // Copied, like the path above, because the loop loads other scenes into this world and should
    // not depend on the loader outliving them.
    const std::vector<MissionData> campaign = loader->missions;
    if (campaign.empty()) fault(at, "missions", "the campaign has no missions");
    for (size_t m = 0; m < campaign.size(); ++m) {
        const std::string mission = "missions[" + std::to_string(m) + "]";
        if (campaign[m].levels.empty()) fault(at, mission + ".levels", "the mission has no levels");
        for (size_t l = 0; l < campaign[m].levels.size(); ++l) {
            const std::string& name = campaign[m].levels[l].Name;
            const std::string field = mission + ".levels[" + std::to_string(l) + "].Name";
            // Existence is tested first, so a misspelt name is reported as missing and not as a
            // scene that fails to load.
            if (!world.content().HasScene(name))
                fault(at, field, "no scene named \"" + name + "\"");
            else if (!world.LoadSceneNow(name))
                fault(at, field, "the scene \"" + name + "\" does not load");
        }
    }
    return faults;
}

void CommonEvents::RestartScene() {
    // Lets scene objects restart through whichever loader the world holds; does nothing when there
    // is none.
    if (ScenesLoader* loader = MetaServices::Of(world()).scenesLoader) loader->RestartScene();
}

} // namespace strat
