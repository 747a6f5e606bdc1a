// Launch: the game manager, the loader's choice of level, the consent gate and the campaign walk.
#include "engine/core/Log.h"
#include "engine/platform/App.h"
#include "engine/platform/Prefs.h"
#include "game/meta/GameManager.h"
#include "game/meta/ScenesLoader.h"
#include "game/meta/UI_GlobalCanvas.h"
#include "helpers/TempDir.h"

#include <gtest/gtest.h>

namespace strat {
namespace {

const char* kLaunch = R"({ "objects": [
  { "name": "GameManager", "components": [ { "type": "GameManager",
      "initData": { "lastCompletedLevel": -1, "lastRegion": -1 } } ] },
  { "name": "Loader", "components": [ { "type": "ScenesLoader", "missions": [
      { "levels": [ { "Name": "L00", "RewardCoins": 10 }, { "Name": "L01" }, { "Name": "L02" } ] },
      { "levels": [ { "Name": "L10" }, { "Name": "L11" } ] } ] } ],
    "children": [ { "name": "GlobalCanvas", "components": [ { "type": "UI_GlobalCanvas",
        "LoadingScreen": "./Loading", "PrivacyAgreement": "./Privacy" } ],
      "children": [ { "name": "Loading", "active": false },
                    { "name": "Privacy", "active": false, "components": [ { "type": "PrivacyWindow" } ] } ] } ] } ] })";

struct LaunchTest : ::testing::Test {
    testing::TempDir content;
    testing::TempDir saves;
    std::unique_ptr<World> world;
    std::vector<std::string> loaded;

    LaunchTest() {
        content.Write("scenes/Launch.json", kLaunch);
        for (const char* n : {"L00", "L01", "L02", "L10", "L11"})
            content.Write(std::string("scenes/") + n + ".json", R"({ "objects": [ { "name": "Ground" } ] })");
    }
    void Launch() {
        world.reset();
        WorldConfig c;
        c.contentDir = content.path();
        c.saveDir = saves.path();
        world = std::make_unique<World>(c);
        world->sceneLoaded.Add([this](const std::string& n) { loaded.push_back(n); });
        ASSERT_TRUE(world->LoadSceneNow("Launch"));
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world->Step(1.0f / 60.0f);
    }
    Json StoredRecord() {
        PreferenceStore disk(saves.path() / "prefs.json");
        disk.Load();
        return Json::parse(disk.GetString("playerdata", "{}"));
    }
    SceneObject* Privacy() { return UI_GlobalCanvas::Instance()->PrivacyAgreement.get(); }
    SceneObject* Loading() { return UI_GlobalCanvas::Instance()->LoadingScreen.get(); }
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
    Launch();
    Frames(1);
    Privacy()->GetComponent<PrivacyWindow>()->AgreeClick();
    Frames(2);
    Launch();
    loaded.clear();
    Frames(1); // the loader starts in this frame
    const double started = world->time().time;
    while (loaded.empty() && world->time().time < 1) Frames(1);
    ASSERT_EQ(loaded, std::vector<std::string>{"L00"});
    EXPECT_NEAR(world->time().time - started, 0.1, 2.0 / 60);
    EXPECT_FALSE(Privacy()->activeInTree());
}

TEST_F(LaunchTest, CampaignWalkWrapsToTheFirstMission) {
    Launch();
    Frames(1);
    Privacy()->GetComponent<PrivacyWindow>()->AgreeClick();
    Frames(1);
    std::vector<std::string> expected{"L00", "L01", "L02", "L10", "L11", "L00"};
    for (size_t i = 1; i < expected.size(); ++i) {
        ScenesLoader* loader = ScenesLoader::Instance();
        loader->RegisterFinishScene();
        loader->NextScene();
        Frames(1);
    }
    EXPECT_EQ(std::vector<std::string>(loaded.begin() + 1, loaded.end()), expected);
    EXPECT_EQ(PlayerData::CurrentData()->currentRotation, 1);
    EXPECT_EQ(ScenesLoader::Instance()->NextLevelData()->Name, "L01");
}

TEST_F(LaunchTest, StartUpChoiceFromTheRecord) {
    struct Case {
        int mission, level, wantMission, wantLevel, wantRotation;
    };
    for (Case c : {Case{0, -1, 1, 0, 0}, Case{-1, 2, 1, 0, 0}, Case{1, -1, 0, 0, 0}, Case{1, 0, 0, 1, 0},
                   Case{1, 1, 0, 0, 0}}) {
        Launch();
        PlayerData* d = PlayerData::CurrentData();
        d->lastCompletedMission = c.mission;
        d->lastCompletedLevel = c.level;
        d->currentRotation = 0;
        ScenesLoader::Instance()->ChooseMissionAndLevel();
        SCOPED_TRACE(::testing::Message() << "record " << c.mission << "." << c.level);
        EXPECT_EQ(ScenesLoader::Instance()->CurrentMission(), c.wantMission);
        EXPECT_EQ(ScenesLoader::Instance()->CurrentLevel(), c.wantLevel);
        EXPECT_EQ(d->currentRotation, c.wantRotation);
    }
}

TEST_F(LaunchTest, PauseResumeAndQuitWriteTheRecord) {
    Launch();
    Frames(1);
    for (bool paused : {true, false}) {
        PlayerData::CurrentData()->Coins = paused ? 7.0f : 9.0f;
        world->NotifyPause(paused);
        EXPECT_EQ(StoredRecord()["Coins"], paused ? 7.0 : 9.0);
    }
    PlayerData::CurrentData()->Coins = 11;
    world->NotifyQuit();
    EXPECT_EQ(StoredRecord()["Coins"], 11.0);
}

TEST_F(LaunchTest, SecondGameManagerLogsTheSingletonErrorAndStaysInert) {
    Launch();
    GameManager* first = GameManager::Instance();
    LogCapture log;
    world->CreateObject("Another")->AddComponent<GameManager>();
    EXPECT_TRUE(log.Contains("Попытка повторного создания синглтона - GameManager"));
    EXPECT_EQ(GameManager::Instance(), first);
}

TEST_F(LaunchTest, ResetKeepsConsentAndWritesTheVersion) {
    Launch();
    PlayerData::CurrentData()->PrivacyAgreed = 1;
    GameManager::Instance()->ResetPlayerData();
    PreferenceStore disk(saves.path() / "prefs.json");
    disk.Load();
    EXPECT_EQ(disk.GetString("app_version"), world->app().Version());
    EXPECT_EQ(StoredRecord()["PrivacyAgreed"], 1);
}

TEST_F(LaunchTest, RewardCooldownRestartsOnEveryCall) {
    Launch();
    GameManager* gm = GameManager::Instance();
    gm->ShowReward("x", nullptr, nullptr, nullptr);
    Frames(30 * 60);
    EXPECT_EQ(gm->interText(), "Inter: false : 30");
    gm->ShowReward("x", nullptr, nullptr, nullptr);
    Frames(61);
    EXPECT_EQ(gm->interText(), "Inter: false : 1");
    EXPECT_FALSE(gm->canShowInterstitial);
    Frames(59 * 60);
    EXPECT_TRUE(gm->canShowInterstitial);
    EXPECT_EQ(gm->interText(), "Inter: true");
}

} // namespace
} // namespace strat
