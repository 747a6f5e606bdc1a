// The saved record: first launch, reading old and broken records, balance, reset.
#include "game/meta/PlayerData.h"
#include "engine/core/Log.h"
#include "engine/platform/Prefs.h"

#include <gtest/gtest.h>

namespace strat {
namespace {

struct PlayerDataTest : ::testing::Test {
    PreferenceStore store{std::filesystem::path()};
    PlayerData::InitPlayerData init;
    void SetUp() override {
        init.XP_For_Level = {5, 10, 20};
        init.BaseHP = 100;
        init.lastRegion = 0;
        init.lastCompletedLevel = 0;
        PlayerData::BindStore(&store);
        PlayerData::Unload();
    }
    void TearDown() override {
        PlayerData::Unload();
        PlayerData::BindStore(nullptr);
    }
    Json Stored(const char* key) { return Json::parse(store.GetString(key)); }
};

TEST_F(PlayerDataTest, FirstLaunchStoresBothRecordsWithTheStartingBalance) {
    PlayerData::LoadData(&init);
    ASSERT_TRUE(store.HasKey("playerdata"));
    ASSERT_TRUE(store.HasKey("levelingplayerdata"));
    EXPECT_EQ(
        store.GetString("playerdata"),
        R"({"Coins":100.0,"SoundVol":1.0,"PrivacyAgreed":0,"lastCompletedMission":-1,"lastCompletedLevel":0,)"
        R"("lastCompletedRegion":0,"currentRotation":0,"CoinsInScene":0,"SoldiersInBox":[],"SoldiersInBoxLevelStart":[]})");
    const Json l = Stored("levelingplayerdata");
    std::vector<std::string> keys;
    for (auto it = l.begin(); it != l.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"BaseHP", "BaseDPS", "BaseSpeed", "HP_Per_Level", "DPS_Per_Level",
                                        "Speed_Per_Level", "HealthLevel", "DPSLevel", "SpeedLevel", "Level",
                                        "PointsSpent", "PointsFree", "XP_For_Level", "XP"}));
    EXPECT_EQ(l["XP_For_Level"], Json::parse("[5,10,20]"));
    // Saving twice gives identical text.
    const std::string once = store.GetString("playerdata");
    PlayerData::CurrentData()->SaveData();
    EXPECT_EQ(store.GetString("playerdata"), once);
}

TEST_F(PlayerDataTest, MissingMembersReadAsDefaultsAndTheBuildsBalanceReplacesTheStoredOne) {
    store.SetString("playerdata", R"({"Coins":42,"PrivacyAgreed":1,"lastCompletedMission":0,"Unknown":3})");
    store.SetString(
        "levelingplayerdata",
        R"({"XP_For_Level":[1,1],"BaseHP":7,"Level":4,"XP":3,"PointsFree":2,"PointsSpent":1,"HealthLevel":1})");
    PlayerData::LoadData(&init);
    PlayerData& d = *PlayerData::CurrentData();
    EXPECT_EQ(d.Coins, 42);
    EXPECT_EQ(d.CoinsInScene, 0);
    EXPECT_EQ(d.lastCompletedRegion, -1);
    EXPECT_EQ(d.lastCompletedLevel, -1);
    EXPECT_EQ(d.PrivacyAgreed, 1);
    const LevelingData& l = *LevelingData::CurrentLevelingData;
    EXPECT_EQ(l.XP_For_Level, init.XP_For_Level);
    EXPECT_EQ(l.BaseHP, 100);
    EXPECT_EQ(l.Level, 4);
    EXPECT_EQ(l.XP, 3);
    EXPECT_EQ(l.PointsFree, 2);
    EXPECT_EQ(l.PointsSpent, 1);
    EXPECT_EQ(l.HealthLevel, 1);
}

TEST_F(PlayerDataTest, UnreadableRecordIsKeptAsideLoggedAndReplaced) {
    const std::string broken = R"({"Coins": 12, "PrivacyAgreed": )";
    store.SetString("playerdata", broken);
    LogCapture log;
    PlayerData::LoadData(&init);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains("playerdata.unreadable"));
    EXPECT_EQ(store.GetString("playerdata.unreadable"), broken);
    EXPECT_EQ(PlayerData::CurrentData()->Coins, 100);
    EXPECT_EQ(Stored("playerdata")["Coins"], 100.0);
    // A second broken record never overwrites the first kept copy.
    store.SetString("playerdata", "[1,2");
    PlayerData::LoadData(&init);
    EXPECT_EQ(store.GetString("playerdata.unreadable"), broken);
    EXPECT_EQ(store.GetString("playerdata.unreadable.1"), "[1,2");
}

TEST_F(PlayerDataTest, ResetKeepsConsentMissionAndUnitsAndRebuildsLeveling) {
    PlayerData::LoadData(&init);
    PlayerData& d = *PlayerData::CurrentData();
    d.PrivacyAgreed = 1;
    d.lastCompletedMission = 1;
    d.Coins = 5;
    d.SoldiersInBox = {2, 0};
    LevelingData::CurrentLevelingData->Level = 9;
    d.Reset(&init);
    EXPECT_EQ(d.PrivacyAgreed, 1);
    EXPECT_EQ(d.lastCompletedMission, 1);
    EXPECT_EQ(d.SoldiersInBox, (std::vector<int>{2, 0}));
    EXPECT_EQ(d.Coins, 100);
    EXPECT_EQ(LevelingData::CurrentLevelingData->Level, 0);
    EXPECT_EQ(Stored("playerdata")["PrivacyAgreed"], 1);
}

TEST_F(PlayerDataTest, CurrentDataBeforeLoadingUsesNoBalance) {
    PlayerData* d = PlayerData::CurrentData();
    EXPECT_EQ(d->Coins, 0);
    EXPECT_TRUE(LevelingData::CurrentLevelingData->XP_For_Level.empty());
    EXPECT_TRUE(store.HasKey("playerdata"));
}

} // namespace
} // namespace strat
