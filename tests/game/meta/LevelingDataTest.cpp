// The leveling record: experience and levels, spending points, the track bars, records that
// make no sense (a level off the table, thresholds of 0), listeners across a record change, and
// the damage the character tunes its weapon to.
#include "game/meta/LevelingData.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Prefs.h"
#include "game/meta/MetaServices.h"
#include "game/meta/PlayerData.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <string>

namespace strat {
namespace {

// Every event of a record, in the order it was called.
struct EventLog {
    std::string calls;
    void Watch(LevelingData& r) {
        r.OnLevelUp.Add([this] { calls += "up "; });
        r.OnPointGained.Add([this] { calls += "gained "; });
        r.OnPointSpent.Add([this] { calls += "spent "; });
    }
};

TEST(LevelingDataTest, ExperiencePassesThresholdsAndAccumulatesAtTheTop) {
    LevelingData r;
    r.XP_For_Level = {5, 10};
    EventLog log;
    log.Watch(r);
    const int maxBefore = r.GetMaxUpgradeLevelPossible();

    r.AddExp(17);
    EXPECT_EQ(r.Level, 2);
    EXPECT_EQ(r.XP, 2);
    EXPECT_EQ(r.PointsFree, 2);
    EXPECT_EQ(log.calls, "up gained up gained ");
    EXPECT_EQ(r.GetMaxUpgradeLevelPossible(), maxBefore);

    log.calls.clear();
    r.AddExp(100);
    EXPECT_EQ(r.Level, 2);
    EXPECT_EQ(r.XP, 102);
    EXPECT_EQ(r.PointsFree, 2);
    EXPECT_EQ(log.calls, "");
    EXPECT_EQ(r.CurrentXPPercent(), 1);
    EXPECT_EQ(r.XPForCurrentLevel(), 0);

    LevelingData mid;
    mid.XP_For_Level = {5, 10};
    mid.Level = 1;
    mid.XP = 5;
    EXPECT_FLOAT_EQ(mid.CurrentXPPercent(), 0.5f);
    EXPECT_EQ(mid.XPForCurrentLevel(), 10);
}

TEST(LevelingDataTest, EachTrackSpendsOnePointAndNothingWithoutOne) {
    struct Track {
        const char* name;
        void (LevelingData::*spend)();
        int LevelingData::*level;
    };
    const Track tracks[] = {{"health", &LevelingData::LevelHealth, &LevelingData::HealthLevel},
                            {"speed", &LevelingData::LevelSpeed, &LevelingData::SpeedLevel},
                            {"damage", &LevelingData::LevelDPS, &LevelingData::DPSLevel}};
    for (const Track& t : tracks) {
        SCOPED_TRACE(t.name);
        LevelingData r;
        r.XP_For_Level = std::vector<int>(9, 5);
        r.PointsFree = 1;
        EventLog log;
        log.Watch(r);
        EXPECT_EQ(r.GetMaxUpgradeLevelPossible(), 10);
        (r.*t.spend)();
        EXPECT_EQ(r.*t.level, 1);
        EXPECT_EQ(r.PointsFree, 0);
        EXPECT_EQ(r.PointsSpent, 1);
        EXPECT_EQ(r.GetMaxUpgradeLevelPossible(), 10);
        EXPECT_FLOAT_EQ(r.TrackProgress(r.*t.level), 0.1f);
        EXPECT_EQ(log.calls, "spent ");
        // No point left: nothing moves and nobody hears of it.
        (r.*t.spend)();
        EXPECT_EQ(r.*t.level, 1);
        EXPECT_EQ(r.PointsFree, 0);
        EXPECT_EQ(r.PointsSpent, 1);
        EXPECT_EQ(log.calls, "spent ");
    }
}

// Records the build's balance or a damaged save can produce: no index off the table, no
// division by zero; percent and bars stay in [0, 1].
TEST(LevelingDataTest, RecordsOffTheTableNeitherCrashNorDivideByZero) {
    struct Case {
        const char* name;
        std::vector<int> table;
        int level, xp, healthLevel, pointsSpent;
        bool add; // AddExp(0) first
        int levelAfter;
        float percent;
        int need;
        float healthBar;
    };
    const Case cases[] = {
        {"empty table", {}, 0, 3, 0, 0, true, 0, 1, 0, 0},
        {"level below 0", {5, 10}, -1, 7, 1, 1, true, -1, 1, 0, 0.25f},
        {"level past the table", {5, 10}, 5, 7, 1, 1, true, 5, 1, 0, 0},
        {"threshold 0, before a kill", {0, 10}, 0, 0, 0, 0, false, 0, 1, 0, 0},
        {"threshold 0, passed by the next kill", {0, 10}, 0, 0, 0, 0, true, 1, 0, 10, 0},
        {"more XP and upgrades than the shrunk table holds", {5, 10}, 0, 7, 4, 0, false, 0, 1, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelingData r;
        r.XP_For_Level = c.table;
        r.Level = c.level;
        r.XP = c.xp;
        r.HealthLevel = c.healthLevel;
        r.PointsSpent = c.pointsSpent;
        if (c.add) r.AddExp(0);
        EXPECT_EQ(r.Level, c.levelAfter);
        EXPECT_FLOAT_EQ(r.CurrentXPPercent(), c.percent);
        EXPECT_EQ(r.XPForCurrentLevel(), c.need);
        EXPECT_FLOAT_EQ(r.TrackProgress(r.HealthLevel), c.healthBar);
    }
    // The maximum of a record with every count at the int limit does not overflow.
    LevelingData big;
    big.PointsSpent = big.PointsFree = std::numeric_limits<int>::max();
    EXPECT_EQ(big.GetMaxUpgradeLevelPossible(), std::numeric_limits<int>::max());
}

// A stored level below 0 does not read: it starts again at 0, the rest of the progress is
// kept, and the stored text is kept aside rather than overwritten.
TEST(LevelingDataTest, AStoredLevelBelowZeroIsKeptAsideAndReadAsZero) {
    World world;
    PreferenceStore& store = world.prefs();
    const std::string stored = R"({"Level":-3,"XP":4,"PointsFree":2,"HealthLevel":1})";
    store.SetString("playerdata", R"({"Coins":5})");
    store.SetString("levelingplayerdata", stored);
    PlayerData::InitPlayerData init;
    init.XP_For_Level = {5, 10};
    LogCapture log;
    PlayerData::LoadData(world, &init);
    EXPECT_TRUE(log.Contains("Level"));
    const LevelingData& r = LevelingData::CurrentLevelingData(world);
    EXPECT_EQ(r.Level, 0);
    EXPECT_EQ(r.XP, 4);
    EXPECT_EQ(r.PointsFree, 2);
    EXPECT_EQ(r.HealthLevel, 1);
    EXPECT_EQ(store.GetString("levelingplayerdata.unreadable"), stored);
}

// Listeners are removed from the record they were added to. Per record ids start over, so
// removing by id from whichever record is current by then would drop someone else's handler
// and leave this one on a record that may still call it.
TEST(LevelingDataTest, ListenersAreRemovedFromTheRecordTheyWereAddedTo) {
    World world;
    PlayerData::LoadData(world, nullptr);
    std::string heard;
    LevelingListener first =
        LevelingData::Listen(world, &LevelingData::OnPointSpent, [&] { heard += "first "; });
    std::shared_ptr<LevelingData> old = MetaServices::Of(world).leveling; // something still holds it
    ASSERT_EQ(first.record(), old.get());

    PlayerData::CurrentData(world)->Reset(nullptr); // a new current record
    LevelingData& current = LevelingData::CurrentLevelingData(world);
    ASSERT_NE(&current, old.get());
    LevelingListener second =
        LevelingData::Listen(world, &LevelingData::OnPointSpent, [&] { heard += "second "; });

    first.Remove();
    EXPECT_EQ(first.record(), nullptr);
    current.PointsFree = 1;
    current.LevelHealth();
    old->PointsFree = 1;
    old->LevelHealth();
    EXPECT_EQ(heard, "second ");

    // A listener that outlives its record has nothing left to remove.
    old.reset();
    { LevelingListener gone = std::move(second); }
    current.PointsFree = 1;
    current.LevelHealth();
    EXPECT_EQ(heard, "second ");
}

TEST(LevelingDataTest, DamageForTargetDPSKeepsTheOldDamageForAWeaponThatCannotFire) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float targetDPS, interval;
        int shots;
        float expected;
    };
    const Case cases[] = {
        {30, 0.5f, 3, 5}, // 6 shots a second
        {30, 2, 1, 60},   // half a shot a second
        {30, 0, 3, 7},    // no interval: would be 0
        {30, 0.5f, 0, 7}, // no shots per burst: would be infinite
        {30, 0, 0, 7},    // both: would be NaN
        {30, nan, 3, 7},  // an interval that is no number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.interval << " s, " << c.shots << " shots");
        const float d = DamageForTargetDPS(c.targetDPS, c.interval, c.shots, 7);
        EXPECT_TRUE(std::isfinite(d));
        EXPECT_FLOAT_EQ(d, c.expected);
    }
}

} // namespace
} // namespace strat
