// The saved record: first launch, reading old and broken records, balance, reset.
#include "game/meta/PlayerData.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Prefs.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace strat {
namespace {

// Each test gets a fresh World, plants saved text through store, calls Load, then reads the result
// in two places: Current and Leveling show the records in memory, Stored shows what was written
// back. Tests that expect init's balance must call Load before Current, because asking for the
// current record first creates one without any balance.
struct PlayerDataTest : ::testing::Test {
    World world; // its preference store is memory-only
    // Declared after world because members are initialized in declaration order and this reference
    // is taken from it.
    PreferenceStore& store = world.prefs();
    PlayerData::InitPlayerData init;
    PlayerDataTest() {
        init.XP_For_Level = {5, 10, 20};
        init.BaseHP = 100;
        // Region and level start at 0 here while a member missing from a stored record reads as
        // -1, so a test can tell a new record from one that was read.
        init.lastRegion = 0;
        init.lastCompletedLevel = 0;
    }
    void Load() { PlayerData::LoadData(world, &init); }
    PlayerData& Current() { return *PlayerData::CurrentData(world); }
    // Looked up on each call. Reset puts a new leveling record in place, so a reference kept from
    // before it may no longer be the current one.
    LevelingData& Leveling() { return LevelingData::CurrentLevelingData(world); }
    Json Stored(const char* key) { return Json::parse(store.GetString(key)); }
};

TEST_F(PlayerDataTest, FirstLaunchStoresBothRecordsWithTheStartingBalance) {
    Load();
    ASSERT_TRUE(store.HasKey("playerdata"));
    ASSERT_TRUE(store.HasKey("levelingplayerdata"));
    // Compares the whole text, which pins member order and number format too: Coins is written as
    // 100.0 but PrivacyAgreed as 0. Level and region are 0 from init, while the mission, which
    // init does not set here, stays at -1.
    EXPECT_EQ(
        store.GetString("playerdata"),
        R"({"Coins":100.0,"SoundVol":1.0,"PrivacyAgreed":0,"lastCompletedMission":-1,"lastCompletedLevel":0,)"
        R"("lastCompletedRegion":0,"currentRotation":0,"CoinsInScene":0,"SoldiersInBox":[],"SoldiersInBoxLevelStart":[]})");
    const Json l = Stored("levelingplayerdata");
    std::vector<std::string> keys;
    for (auto it = l.begin(); it != l.end(); ++it) keys.push_back(it.key());
    // A vector comparison, so the order of the keys counts as well as their names.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"BaseHP", "BaseDPS", "BaseSpeed", "HP_Per_Level", "DPS_Per_Level",
                                        "Speed_Per_Level", "HealthLevel", "DPSLevel", "SpeedLevel", "Level",
                                        "PointsSpent", "PointsFree", "XP_For_Level", "XP"}));
    EXPECT_EQ(l["XP_For_Level"], Json::parse("[5,10,20]"));
    // Saving twice gives identical text.
    const std::string once = store.GetString("playerdata");
    Current().SaveData();
    EXPECT_EQ(store.GetString("playerdata"), once);
}

TEST_F(PlayerDataTest, EachWorldHasItsOwnRecord) {
    World other;
    PlayerData::LoadData(other, &init);
    Load();
    Current().Coins = 7;
    Leveling().Level = 3;
    EXPECT_EQ(PlayerData::CurrentData(other)->Coins, 100);
    EXPECT_EQ(LevelingData::CurrentLevelingData(other).Level, 0);
    // Saving after the change checks the stores as well as the objects: with a shared store, the
    // other world's text would now say 7 coins.
    Current().SaveData();
    EXPECT_EQ(Json::parse(other.prefs().GetString("playerdata"))["Coins"], 100.0);
}

TEST_F(PlayerDataTest, MissingMembersReadAsDefaultsAndTheBuildsBalanceReplacesTheStoredOne) {
    // "Unknown" matches no member of the record. It must be skipped without an error and without
    // the record being set aside.
    store.SetString("playerdata", R"({"Coins":42,"PrivacyAgreed":1,"lastCompletedMission":0,"Unknown":3})");
    store.SetString(
        "levelingplayerdata",
        R"({"XP_For_Level":[1,1],"BaseHP":7,"Level":4,"XP":3,"PointsFree":2,"PointsSpent":1,"HealthLevel":1})");
    LogCapture log;
    Load();
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_FALSE(store.HasKey("playerdata.unreadable"));
    PlayerData& d = Current();
    EXPECT_EQ(d.Coins, 42);
    EXPECT_EQ(d.CoinsInScene, 0);
    EXPECT_EQ(d.lastCompletedRegion, -1);
    // init's 0 applies to a new record only. A stored record that lacks the member gets -1.
    EXPECT_EQ(d.lastCompletedLevel, -1);
    EXPECT_EQ(d.PrivacyAgreed, 1);
    const LevelingData& l = Leveling();
    EXPECT_EQ(l.XP_For_Level, init.XP_For_Level);
    EXPECT_EQ(l.BaseHP, 100);
    // Level 4 is past the end of the three-entry table and is still kept as stored, not clamped.
    EXPECT_EQ(l.Level, 4);
    EXPECT_EQ(l.XP, 3);
    EXPECT_EQ(l.PointsFree, 2);
    EXPECT_EQ(l.PointsSpent, 1);
    EXPECT_EQ(l.HealthLevel, 1);
}

// A player record that cannot be read at all is kept aside as it was stored (text or number)
// and replaced; the leveling record beside it, when it reads, is kept and saved again.
TEST_F(PlayerDataTest, UnusablePlayerRecordIsKeptAsideAndTheLevelingRecordSurvives) {
    const std::string leveling = R"({"Level":4,"XP":3,"PointsFree":2})";
    struct Case {
        const char* name;
        // Functions rather than strings, because one case stores an int and has to be checked with
        // GetInt.
        std::function<void(PreferenceStore&)> store;
        std::function<void(PreferenceStore&)> expectAside;
    };
    const std::string broken = R"({"Coins": 12, "PrivacyAgreed": )";
    // Balanced brackets, so this is well-formed JSON, but a reader that recurses once per level
    // would go 100000 calls deep and could exhaust the stack.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const Case cases[] = {
        {"broken JSON", [&](PreferenceStore& s) { s.SetString("playerdata", broken); },
         [&](PreferenceStore& s) { EXPECT_EQ(s.GetString("playerdata.unreadable"), broken); }},
        {"not an object", [](PreferenceStore& s) { s.SetString("playerdata", "[1,2]"); },
         [](PreferenceStore& s) { EXPECT_EQ(s.GetString("playerdata.unreadable"), "[1,2]"); }},
        {"a deep array", [&](PreferenceStore& s) { s.SetString("playerdata", deep); },
         [&](PreferenceStore& s) { EXPECT_EQ(s.GetString("playerdata.unreadable"), deep); }},
        {"a number", [](PreferenceStore& s) { s.SetInt("playerdata", 7); },
         [](PreferenceStore& s) { EXPECT_EQ(s.GetInt("playerdata.unreadable", -1), 7); }},
        {"absent", [](PreferenceStore&) {},
         [](PreferenceStore& s) { EXPECT_FALSE(s.HasKey("playerdata.unreadable")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new World per case, so a copy kept aside by an earlier case cannot change the key the
        // next one is kept under.
        World w;
        PreferenceStore& s = w.prefs();
        c.store(s);
        s.SetString("levelingplayerdata", leveling);
        LogCapture log;
        PlayerData::LoadData(w, &init);
        // A missing record is a normal first launch and logs nothing; each unusable one logs
        // exactly one error. The string_view makes this compare text instead of pointers.
        EXPECT_EQ(log.Count(LogLevel::Error), std::string_view(c.name) == "absent" ? 0 : 1);
        c.expectAside(s);
        EXPECT_EQ(PlayerData::CurrentData(w)->Coins, 100);
        EXPECT_EQ(Json::parse(s.GetString("playerdata"))["Coins"], 100.0);
        const Json l = Json::parse(s.GetString("levelingplayerdata"));
        EXPECT_EQ(l["Level"], 4);
        EXPECT_EQ(l["XP"], 3);
        EXPECT_EQ(l["PointsFree"], 2);
        EXPECT_EQ(l["BaseHP"], 100.0); // the build's balance on top
    }
    // A second broken record never overwrites the first kept copy.
    store.SetString("playerdata", broken);
    Load();
    // The load before this replaced the broken text with a good record, so it has to be broken
    // again. The first copy already holds the plain ".unreadable" key, so this one goes to
    // ".unreadable.1".
    store.SetString("playerdata", "[1,2");
    Load();
    EXPECT_EQ(store.GetString("playerdata.unreadable"), broken);
    EXPECT_EQ(store.GetString("playerdata.unreadable.1"), "[1,2");
}

// One bad member costs that member only: it keeps its default, is logged by name, and the
// stored text is kept aside; everything else the player had is read.
TEST_F(PlayerDataTest, OneBadMemberKeepsTheRestOfTheProgress) {
    const Json good = Json::parse(R"({"Coins":42,"SoundVol":0.5,"PrivacyAgreed":1,"lastCompletedMission":0,
        "lastCompletedLevel":1,"lastCompletedRegion":2,"currentRotation":3,"CoinsInScene":5,
        "SoldiersInBox":[1,2],"SoldiersInBoxLevelStart":[2]})");
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // Values are raw JSON text, hence the inner quotes. A fraction or a bool does not pass for an
    // int, and one bad element costs the whole array: [1,"x",2] reads as the default, not as
    // [1,2].
    const std::pair<const char*, std::string> cases[] = {{"Coins", "null"},
                                                         {"Coins", "\"many\""},
                                                         {"PrivacyAgreed", "2.5"},
                                                         {"lastCompletedLevel", "\"three\""},
                                                         {"lastCompletedMission", "[0]"},
                                                         {"currentRotation", "true"},
                                                         {"SoldiersInBox", "[1,\"x\",2]"},
                                                         {"SoldiersInBox", "[" + deep + "]"},
                                                         {"SoldiersInBoxLevelStart", "{}"},
                                                         {"lastCompletedRegion", "{\"a\":1}"},
                                                         {"CoinsInScene", deep}};
    // Default-constructed, not built from init, since a bad member falls back to the class's own
    // default.
    const PlayerData defaults;
    for (const auto& [member, value] : cases) {
        // Cut to 20 characters so that a failure does not print 200000 brackets.
        SCOPED_TRACE(std::string(member) + " = " + value.substr(0, 20));
        World w;
        Json stored = good;
        stored[member] = "@";
        std::string text = stored.dump(); // spliced: writing a deep value would itself recurse
        // The placeholder with its quotes is 3 characters and occurs once, as good holds no "@".
        // For the first case, "Coins":"@" becomes "Coins":null.
        text.replace(text.find("\"@\""), 3, value);
        w.prefs().SetString("playerdata", text);
        LogCapture log;
        PlayerData::LoadData(w, &init);
        EXPECT_EQ(log.Count(LogLevel::Error), 1);
        EXPECT_TRUE(log.Contains(std::string("saved \"playerdata\": ") + member)); // names the member
        EXPECT_EQ(w.prefs().GetString("playerdata.unreadable"), text);
        // Written back, the record is the good one with that member at its default.
        Json expected = good;
        expected[member] = ToJson(defaults)[member];
        Json read = ToJson(*PlayerData::CurrentData(w));
        // Walks the expected members, so one missing from read fails too: operator[] inserts null
        // for it, which equals none of the expected values. Numbers compare by value, so 42
        // matches 42.0.
        for (auto& [k, v] : expected.items()) EXPECT_EQ(read[k], v) << k;
    }
    // The leveling record follows the same rule.
    store.SetString("playerdata", good.dump());
    // The player record stored beside it is good, so only the leveling record has something to
    // keep aside.
    store.SetString("levelingplayerdata", R"({"Level":"four","XP":3,"PointsSpent":1})");
    Load();
    EXPECT_EQ(Leveling().Level, 0);
    EXPECT_EQ(Leveling().XP, 3);
    EXPECT_EQ(Leveling().PointsSpent, 1);
    EXPECT_EQ(store.GetString("levelingplayerdata.unreadable"), R"({"Level":"four","XP":3,"PointsSpent":1})");
    EXPECT_EQ(Current().Coins, 42);
}

TEST_F(PlayerDataTest, ResetKeepsConsentMissionAndUnitsAndRebuildsLeveling) {
    Load();
    PlayerData& d = Current();
    d.PrivacyAgreed = 1;
    d.lastCompletedMission = 1;
    d.Coins = 5;
    d.SoldiersInBox = {2, 0};
    Leveling().Level = 9;
    // d stays valid, because Reset refills the same player record and replaces only the leveling
    // one.
    d.Reset(&init);
    EXPECT_EQ(d.PrivacyAgreed, 1);
    EXPECT_EQ(d.lastCompletedMission, 1);
    EXPECT_EQ(d.SoldiersInBox, (std::vector<int>{2, 0}));
    EXPECT_EQ(d.Coins, 100);
    EXPECT_EQ(Leveling().Level, 0);
    EXPECT_EQ(Leveling().XP_For_Level, init.XP_For_Level);
    // There is no SaveData call in this test, so the consent found in the store was written by
    // Reset itself.
    EXPECT_EQ(Stored("playerdata")["PrivacyAgreed"], 1);
}

TEST_F(PlayerDataTest, CurrentDataBeforeLoadingUsesNoBalance) {
    // Nothing is loaded beforehand on purpose: this call has to create the record and store it.
    // Coins is then 0 instead of the 100 that a load with init gives.
    PlayerData* d = PlayerData::CurrentData(world);
    EXPECT_EQ(d->Coins, 0);
    EXPECT_TRUE(Leveling().XP_For_Level.empty());
    EXPECT_TRUE(store.HasKey("playerdata"));
    // The running world is the one the accessors without a world use.
    EXPECT_EQ(PlayerData::CurrentData(), d);
}

} // namespace
} // namespace strat
