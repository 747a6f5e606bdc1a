#pragma once
// The leveling record: experience, level, points and the three upgrade tracks. Stored with the
// saved game under its own key; the balance comes from the starting data on every load.
#include "engine/core/Event.h"
#include "engine/core/Reflect.h"

#include <climits>
#include <functional>
#include <memory>
#include <vector>

namespace strat {

class World;
class Strat_Player;
struct LevelingData;

using LevelingEvent = Event<>;

// A handler on one event of one leveling record. A load or a reset installs a new record; the
// handler is removed from the record it was added to, never from whichever is current by then
// (ids are per record: removing by id from another one would drop someone else's handler).
// A record that is gone already needs nothing. Removed at the latest when this is destroyed.
class LevelingListener {
public:
    LevelingListener() = default;
    LevelingListener(const LevelingListener&) = delete;
    LevelingListener& operator=(const LevelingListener&) = delete;
    LevelingListener(LevelingListener&& other) noexcept { *this = std::move(other); }
    LevelingListener& operator=(LevelingListener&& other) noexcept;
    ~LevelingListener() { Remove(); }

    void Remove();
    // The record the handler is on, while it lives and the handler is still there.
    LevelingData* record() const;

private:
    friend struct LevelingData;
    std::weak_ptr<LevelingData> record_;
    LevelingEvent LevelingData::*event_ = nullptr;
    LevelingEvent::Id id_ = 0;
};

struct LevelingData {
    LevelingEvent OnLevelUp;     // not stored
    LevelingEvent OnPointGained; // not stored
    LevelingEvent OnPointSpent;  // not stored
    float BaseHP = 0;
    float BaseDPS = 0;
    float BaseSpeed = 0;
    float HP_Per_Level = 0;
    float DPS_Per_Level = 0;
    float Speed_Per_Level = 0;
    int HealthLevel = 0;
    int DPSLevel = 0;
    int SpeedLevel = 0;
    int Level = 0; // counted from 0; may lie past the table when the build's table got shorter
    int PointsSpent = 0;
    int PointsFree = 0;
    std::vector<int> XP_For_Level; // experience to pass from level i to i + 1, at index i
    int XP = 0;

    // Stored members, in stored order (the events are not stored). A stored level below 0 does
    // not read: it keeps the default and the stored text is kept aside.
    void Reflect(Reflector& r) {
        r("BaseHP", BaseHP)("BaseDPS", BaseDPS)("BaseSpeed", BaseSpeed);
        r("HP_Per_Level", HP_Per_Level)("DPS_Per_Level", DPS_Per_Level)("Speed_Per_Level", Speed_Per_Level);
        r("HealthLevel", HealthLevel)("DPSLevel", DPSLevel)("SpeedLevel", SpeedLevel);
        r("Level", Level, {0, double(INT_MAX)});
        r("PointsSpent", PointsSpent)("PointsFree", PointsFree)("XP_For_Level", XP_For_Level)("XP", XP);
    }

    // Adds experience; every threshold passed raises the level and grants a point (OnLevelUp,
    // then OnPointGained, per level). Past the table experience only accumulates.
    void AddExp(int xp);
    // Progress to the next level in [0, 1]; 1 at the top level or when the threshold is 0.
    float CurrentXPPercent() const;
    // Experience the current level needs; 0 at the top level.
    int XPForCurrentLevel() const;

    // Spend one free point on a track (nothing, and no event, without one).
    void LevelHealth();
    void LevelSpeed();
    void LevelDPS();

    float GetHealt() const { return BaseHP + HP_Per_Level * float(HealthLevel); }
    float GetSpeed() const { return BaseSpeed + Speed_Per_Level * float(SpeedLevel); }
    float GetDPS() const { return BaseDPS + DPS_Per_Level * float(DPSLevel); }
    // Points the record can ever hold; gaining a level or spending a point leaves it unchanged.
    int GetMaxUpgradeLevelPossible() const;
    // A track's bar: its level over the maximum, in [0, 1]; 0 when the maximum is 0 or less.
    float TrackProgress(int trackLevel) const;
    // The upgrade levels stay on the stats window; the character's stats do not follow them.
    void ApplyFor(Strat_Player* /*Plr*/) const {}

    // The current record of the running world (or of the given one); replaced by a load or a
    // reset, so listeners subscribe again after one.
    static LevelingData& CurrentLevelingData();
    static LevelingData& CurrentLevelingData(World& world);
    // Adds a handler to an event of the world's current record (&LevelingData::OnPointSpent).
    static LevelingListener Listen(World& world, LevelingEvent LevelingData::*event,
                                   LevelingEvent::Handler handler);

private:
    void Spend(int& track);
};

// The damage per shot that makes a weapon deal `targetDPS`: targetDPS over the shots per
// second, (60 / burstInterval) x burstShotCount / 60. A weapon with no interval or no shots per
// burst has no such damage: `currentDamage` is kept rather than 0, infinity or NaN.
float DamageForTargetDPS(float targetDPS, float burstInterval, int burstShotCount, float currentDamage);

} // namespace strat
