// Launch: the game manager, the loader's choice of level, the consent gate, the campaign walk,
// wins and restarts as the record sees them, and levels that cannot be opened.
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/platform/App.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/UiText.h"
#include "game/meta/GameManager.h"
#include "game/meta/ScenesLoader.h"
#include "game/meta/UI_GlobalCanvas.h"
#include "helpers/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <climits>

namespace strat {
namespace {

const char* kCampaign = R"([
      { "levels": [ { "Name": "L00", "RewardCoins": 10 }, { "Name": "L01" }, { "Name": "L02" } ] },
      { "levels": [ { "Name": "L10" }, { "Name": "L11" } ] } ])";

std::string LaunchScene(const std::string& campaign) {
    return R"({ "objects": [
  { "name": "GameManager", "components": [ { "type": "GameManager",
      "initData": { "lastCompletedLevel": -1, "lastRegion": -1 },
      "PlayerPickablesDatabase": [ "./UnitA", "./UnitB", "./UnitC" ] } ],
    "children": [ { "name": "UnitA", "components": [ { "type": "Strat_Pickable",
                      "pickableInfo": { "uniqNameID": "a", "SaveBetweenScenes": true } } ] },
                  { "name": "UnitB", "components": [ { "type": "Strat_Pickable",
                      "pickableInfo": { "uniqNameID": "b", "SaveBetweenScenes": true } } ] },
                  { "name": "UnitC", "components": [ { "type": "Strat_Pickable",
                      "pickableInfo": { "uniqNameID": "c" } } ] } ] },
  { "name": "Loader", "components": [ { "type": "ScenesLoader", "missions": )" +
           campaign + R"( } ],
    "children": [ { "name": "GlobalCanvas", "components": [ { "type": "UI_GlobalCanvas",
        "LoadingScreen": "./Loading", "PrivacyAgreement": "./Privacy", "LoadFailedMessage": "./LoadFailed" } ],
      "children": [ { "name": "Loading", "active": false },
                    { "name": "Privacy", "active": false, "components": [ { "type": "PrivacyWindow" } ] },
                    { "name": "LoadFailed", "active": false,
                      "children": [ { "name": "Text", "components": [ { "type": "UiText" } ] } ] } ] } ] } ] })";
}
// A level wins on its debug key, through the same calls as the win screen's button.
const char* kLevel =
    R"({ "objects": [ { "name": "Level", "components": [ { "type": "DebugLevelWin" } ] } ] })";

struct LaunchTest : ::testing::Test {
    testing::TempDir content;
    std::unique_ptr<testing::TempDir> saves = std::make_unique<testing::TempDir>();
    std::unique_ptr<World> world;
    std::vector<std::string> loaded;

    LaunchTest() {
        content.Write("scenes/Launch.json", LaunchScene(kCampaign));
        for (const char* n : {"L00", "L01", "L02", "L10", "L11"})
            content.Write(std::string("scenes/") + n + ".json", kLevel);
    }
    void Launch() {
        world.reset();
        WorldConfig c;
        c.contentDir = content.path();
        c.saveDir = saves->path();
        world = std::make_unique<World>(c);
        world->sceneLoaded.Add([this](const std::string& n) { loaded.push_back(n); });
        ASSERT_TRUE(world->LoadSceneNow("Launch"));
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world->Step(1.0f / 60.0f);
    }
    // Consent given on a first launch; the first level is open afterwards.
    void LaunchAndAgree() {
        Launch();
        Frames(1);
        Privacy()->GetComponent<PrivacyWindow>()->AgreeClick();
        Frames(1);
    }
    // The player presses the level's win key.
    void Win() {
        world->input().SetKey(Key::N, true);
        Frames(1);
        world->input().SetKey(Key::N, false);
        Frames(1);
    }
    // Launch with consent already stored; returns once the level opened (or a second passed).
    void Relaunch() {
        Launch();
        loaded.clear();
        for (int i = 0; i < 60 && loaded.empty(); ++i) Frames(1);
    }
    // Written between two runs: the running game holds the save folder.
    void StoreRecord(const std::string& text) {
        world.reset();
        PreferenceStore disk(saves->path() / "prefs.json");
        disk.Load();
        disk.SetString("playerdata", text);
        disk.Save();
    }
    Json StoredRecord() {
        PreferenceStore disk(saves->path() / "prefs.json");
        disk.Load();
        return Json::parse(disk.GetString("playerdata", "{}"));
    }
    PlayerData& Record() { return *PlayerData::CurrentData(*world); }
    ScenesLoader& Loader() { return *ScenesLoader::Instance(); }
    SceneObject* Privacy() { return UI_GlobalCanvas::Instance()->PrivacyAgreement.get(); }
    SceneObject* Loading() { return UI_GlobalCanvas::Instance()->LoadingScreen.get(); }
    SceneObject* LoadFailed() { return UI_GlobalCanvas::Instance()->LoadFailedMessage.get(); }
    void TearDown() override { world.reset(); }
};

TEST_F(LaunchTest, FirstLaunchWaitsForConsentThenLoadsTheFirstLevel) {
    Launch();
    Frames(30);
    EXPECT_TRUE(Privacy()->activeInTree());
    EXPECT_TRUE(Loading()->activeInTree());
    EXPECT_EQ(loaded, std::vector<std::string>{"Launch"});
    EXPECT_EQ(StoredRecord()["PrivacyAgreed"], 0); // the first-launch record is on disk already

    Privacy()->GetComponent<PrivacyWindow>()->AgreeClick();
    // Consent is stored before the level load begins.
    EXPECT_EQ(StoredRecord()["PrivacyAgreed"], 1);
    EXPECT_FALSE(Privacy()->activeInTree());
    Frames(1);
    EXPECT_EQ(loaded.back(), "L00");
    EXPECT_FALSE(Loading()->activeInTree());
    // The manager and the loader survive the load.
    EXPECT_NE(GameManager::Instance(), nullptr);
    EXPECT_NE(ScenesLoader::Instance(), nullptr);
}

TEST_F(LaunchTest, SecondLaunchSkipsTheWindowAndLoadsAfterATenthOfASecond) {
    LaunchAndAgree();
    Frames(1);
    Launch();
    loaded.clear();
    Frames(1); // the loader starts in this frame
    const double started = world->time().time;
    while (loaded.empty() && world->time().time < 1) Frames(1);
    ASSERT_EQ(loaded, std::vector<std::string>{"L00"});
    EXPECT_NEAR(world->time().time - started, 0.1, 2.0 / 60);
    EXPECT_FALSE(Privacy()->activeInTree());
}

// Anything stored but an explicit 1 asks again, and no level opens until the player accepts.
TEST_F(LaunchTest, ConsentWindowShowsWheneverTheStoredValueIsNotOne) {
    for (long long agreed : {0LL, 1LL, 2LL, -1LL, (long long)INT_MAX, (long long)INT_MIN}) {
        SCOPED_TRACE(agreed);
        StoreRecord(R"({"PrivacyAgreed":)" + std::to_string(agreed) + "}");
        Relaunch();
        EXPECT_EQ(Privacy()->activeInTree(), agreed != 1);
        EXPECT_EQ(loaded.empty(), agreed != 1);
        if (agreed != 1) {
            Privacy()->GetComponent<PrivacyWindow>()->AgreeClick();
            Frames(1);
            EXPECT_EQ(loaded, std::vector<std::string>{"L00"});
        }
    }
}

TEST_F(LaunchTest, CampaignWalkWrapsToTheFirstMission) {
    LaunchAndAgree();
    const std::vector<std::string> expected{"L00", "L01", "L02", "L10", "L11", "L00"};
    for (size_t i = 1; i < expected.size(); ++i) {
        // The win screen shows the next level's reward; on a mission's last level, its own.
        const std::string& next = Loader().NextLevelData()->Name;
        EXPECT_EQ(next, expected[i - 1] == "L02" || expected[i - 1] == "L11" ? expected[i - 1] : expected[i]);
        Win();
    }
    EXPECT_EQ(std::vector<std::string>(loaded.begin() + 1, loaded.end()), expected);
    EXPECT_EQ(Record().currentRotation, 1);
    // Wins after the wrap count no further rotation.
    Win();
    EXPECT_EQ(loaded.back(), "L01");
    EXPECT_EQ(Record().currentRotation, 1);
}

// After any number of wins, through the wrap of the campaign, a relaunch opens the next level
// not yet won.
TEST_F(LaunchTest, RelaunchOpensTheLevelAfterTheLastOneWon) {
    const std::vector<std::string> order{"L00", "L01", "L02", "L10", "L11",
                                         "L00", "L01", "L02", "L10", "L11"};
    for (size_t wins = 1; wins < order.size(); ++wins) {
        SCOPED_TRACE(::testing::Message() << wins << " wins");
        saves = std::make_unique<testing::TempDir>();
        loaded.clear();
        LaunchAndAgree();
        for (size_t i = 0; i < wins; ++i) Win();
        ASSERT_EQ(loaded.back(), order[wins]);
        // Half the runs quit cleanly, half are killed after the win's own save.
        if (wins % 2) world->NotifyQuit();
        Relaunch();
        EXPECT_EQ(loaded, std::vector<std::string>{order[wins]});
    }
}

TEST_F(LaunchTest, StartUpChoiceFromTheRecord) {
    struct Case {
        int mission, level, wantMission, wantLevel, wantRotation;
    };
    const Case cases[] = {
        {-1, -1, 0, 0, 0},
        {0, -1, 1, 0, 0},
        {-1, 2, 1, 0, 0},
        {1, -1, 0, 0, 0}, // the last mission finished: start again without counting twice
        {1, 0, 0, 1, 0},  // after the wrap, level 0 of mission 0 was won
        {1, 1, 0, 2, 0},  // ... and level 1: mission 0's size decides, not the last mission's
        {-1, -5, 0, 0, 0},
        {-7, -1, 0, 0, 0},
        {5, 0, 0, 1, 0},
        {INT_MAX, -1, 0, 0, 0},
        {INT_MAX, INT_MAX, 1, 0, 0},
        {0, INT_MAX, 0, 0, 1},
        {INT_MIN, INT_MIN, 0, 0, 0},
    };
    for (Case c : cases) {
        SCOPED_TRACE(::testing::Message() << "record " << c.mission << "." << c.level);
        StoreRecord(
            Json{{"PrivacyAgreed", 1}, {"lastCompletedMission", c.mission}, {"lastCompletedLevel", c.level}}
                .dump());
        Relaunch();
        EXPECT_EQ(Loader().CurrentMission(), c.wantMission);
        EXPECT_EQ(Loader().CurrentLevel(), c.wantLevel);
        EXPECT_EQ(Record().currentRotation, c.wantRotation);
        // The record now names the level before the chosen one, so the next win agrees.
        EXPECT_EQ(Record().lastCompletedMission, c.wantMission - 1);
        EXPECT_EQ(Record().lastCompletedLevel, c.wantLevel - 1);
        ASSERT_EQ(loaded.size(), 1u);
        Win();
        const bool lastOfMission = c.wantLevel == (c.wantMission == 0 ? 2 : 1);
        const int nextMission = lastOfMission ? (c.wantMission + 1) % 2 : c.wantMission;
        const int nextLevel = lastOfMission ? 0 : c.wantLevel + 1;
        EXPECT_EQ(loaded.back(), "L" + std::to_string(nextMission) + std::to_string(nextLevel));
    }
}

TEST_F(LaunchTest, WinBanksTheSceneMoneyResetsTheCheckpointAndKeepsKnownUnits) {
    LaunchAndAgree();
    TemporaryMoney::TempMoney(*world) = 12;
    Record().lastCompletedRegion = 2;
    Record().CoinsInScene = 7;
    // The database holds three units, the last of a kind that stays behind: it and a stored
    // index outside the database are dropped, order and repeats kept.
    Record().SoldiersInBox = {1, 5, 2, 0, -1, 1};
    Win();
    const Json r = StoredRecord();
    EXPECT_EQ(r["Coins"], 112.0);
    EXPECT_EQ(r["lastCompletedRegion"], -1);
    EXPECT_EQ(r["CoinsInScene"], 0);
    EXPECT_EQ(r["lastCompletedLevel"], 0);
    EXPECT_EQ(r["SoldiersInBox"], Json::parse("[1,0,1]"));
    EXPECT_EQ(r["SoldiersInBoxLevelStart"], Json::parse("[1,0,1]"));
    EXPECT_EQ(loaded.back(), "L01");
    // Money of the next scene starts from nothing.
    EXPECT_EQ(TemporaryMoney::TempMoney(*world), 0);
}

TEST_F(LaunchTest, FullRestartGoesBackToTheLevelStartAndSaves) {
    LaunchAndAgree();
    Record().SoldiersInBox = {1};
    Win(); // L01 begins with unit 1
    TemporaryMoney::TempMoney(*world) = 5;
    Record().SoldiersInBox = {0, 1, 0};
    Record().lastCompletedRegion = 1;
    Record().CoinsInScene = 4;
    Loader().RestartSceneFromStart();
    const Json r = StoredRecord();
    EXPECT_EQ(r["SoldiersInBox"], Json::parse("[1]"));
    EXPECT_EQ(r["lastCompletedRegion"], -1);
    EXPECT_EQ(r["CoinsInScene"], 0);
    EXPECT_EQ(TemporaryMoney::TempMoney(*world), 0);
    Frames(1);
    EXPECT_EQ(loaded, (std::vector<std::string>{"Launch", "L00", "L01", "L01"}));
}

TEST_F(LaunchTest, PauseResumeAndQuitWriteTheRecord) {
    Launch();
    Frames(1);
    for (bool paused : {true, false}) {
        Record().Coins = paused ? 7.0f : 9.0f;
        world->NotifyPause(paused);
        EXPECT_EQ(StoredRecord()["Coins"], paused ? 7.0 : 9.0);
    }
    Record().Coins = 11;
    world->NotifyQuit();
    EXPECT_EQ(StoredRecord()["Coins"], 11.0);
}

TEST_F(LaunchTest, SecondGameManagerLogsTheSingletonErrorAndStaysInert) {
    Launch();
    GameManager* first = GameManager::Instance();
    PlayerData* record = &Record();
    record->Coins = 5; // not stored: a load would bring back 100
    LogCapture log;
    SceneObject* another = world->CreateObject("Another");
    GameManager* second = another->AddComponent<GameManager>();
    EXPECT_TRUE(log.Contains("Попытка повторного создания синглтона - GameManager"));
    EXPECT_EQ(GameManager::Instance(), first);
    EXPECT_EQ(&Record(), record);
    EXPECT_EQ(Record().Coins, 5);
    EXPECT_FALSE(second->PoolManager);
    // Once the first is gone, the second still saves nothing.
    world->Destroy(&first->object());
    Frames(1);
    EXPECT_EQ(GameManager::Instance(), nullptr);
    world->NotifyPause(true);
    world->NotifyQuit();
    EXPECT_EQ(StoredRecord()["Coins"], 100.0);
}

TEST_F(LaunchTest, ResetKeepsConsentAndWritesTheVersion) {
    Launch();
    Record().PrivacyAgreed = 1;
    GameManager::Instance()->ResetPlayerData();
    PreferenceStore disk(saves->path() / "prefs.json");
    disk.Load();
    EXPECT_EQ(disk.GetString("app_version"), world->app().Version());
    EXPECT_EQ(StoredRecord()["PrivacyAgreed"], 1);
}

// The cooldown runs on real time: the frozen fail screen (time scale 0) does not stop it.
TEST_F(LaunchTest, RewardFailsAtOnceAndItsCooldownCountsRealTime) {
    Launch();
    world->SetTimeScale(0);
    GameManager* gm = GameManager::Instance();
    int completed = 0, cancelled = 0, failed = 0;
    auto show = [&] {
        gm->ShowReward(
            AdsPlacements::final_screen, [&] { ++completed; }, [&] { ++cancelled; }, [&] { ++failed; });
    };
    EXPECT_TRUE(gm->CanShowInterstitial());
    show();
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(completed + cancelled, 0);
    EXPECT_FALSE(gm->CanShowInterstitial());
    Frames(30 * 60);
    EXPECT_EQ(gm->interText(), "Inter: false : 30");
    show();
    Frames(61);
    EXPECT_EQ(gm->interText(), "Inter: false : 1");
    EXPECT_FALSE(gm->CanShowInterstitial());
    Frames(59 * 60);
    EXPECT_TRUE(gm->CanShowInterstitial());
    EXPECT_EQ(gm->interText(), "Inter: true");
    EXPECT_EQ(world->time().time, 0);               // no game time passed
    gm->ShowReward("x", nullptr, nullptr, nullptr); // callbacks may be empty
}

// A level that cannot be opened: the reason is logged and on screen, the loading screen goes
// away and the player stays in the scene that was open. Each cause fails the same way.
TEST_F(LaunchTest, ARefusedLevelLeavesThePlayerWhereTheyCanAct) {
    struct Case {
        const char* name;
        std::string campaign;
        const char* brokenLevel; // written over L01 when set
        int winsFirst;           // wins before the refused load
        const char* staysIn;
        const char* reason;
    };
    const char* broken =
        R"({ "objects": [ { "name": "X", "components": [ { "type": "NoSuchComponent" } ] } ] })";
    const Case cases[] = {
        {"unknown name", R"([ { "levels": [ { "Name": "Nowhere" } ] } ])", nullptr, 0, "Launch",
         "level \"Nowhere\" could not be opened: it is not in the game's content"},
        {"empty campaign", "[]", nullptr, 0, "Launch",
         "the first level could not be opened: the campaign has no missions"},
        {"broken level", R"([ { "levels": [ { "Name": "L01" } ] } ])", broken, 0, "Launch",
         "level \"L01\" could not be opened: its scene file has faults"},
        {"broken next level", R"([ { "levels": [ { "Name": "L00" }, { "Name": "L01" } ] } ])", broken, 1,
         "L00", "level \"L01\" could not be opened: its scene file has faults"},
        {"unknown next level", R"([ { "levels": [ { "Name": "L00" }, { "Name": "Nowhere" } ] } ])", nullptr,
         1, "L00", "level \"Nowhere\" could not be opened: it is not in the game's content"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        content.Write("scenes/Launch.json", LaunchScene(c.campaign));
        content.Write("scenes/L01.json", c.brokenLevel ? c.brokenLevel : kLevel);
        saves = std::make_unique<testing::TempDir>();
        loaded.clear();
        LogCapture log;
        LaunchAndAgree();
        for (int i = 0; i < c.winsFirst; ++i) Win();
        Frames(2);
        EXPECT_TRUE(log.Contains(c.reason));
        EXPECT_EQ(world->activeSceneName(), c.staysIn);
        EXPECT_FALSE(Loading()->activeInTree());
        ASSERT_TRUE(LoadFailed()->activeInTree());
        std::string shown = c.reason;
        shown[0] = char(std::toupper(shown[0]));
        EXPECT_EQ(LoadFailed()->GetComponentInChildren<UiText>()->Text.rfind(shown, 0), 0u)
            << LoadFailed()->GetComponentInChildren<UiText>()->Text;
        // The message can be closed, and the next good load clears it.
        UI_GlobalCanvas::Instance()->HideLoadFailed();
        EXPECT_FALSE(LoadFailed()->activeInTree());
    }
}

} // namespace
} // namespace strat
