#pragma once
// The leveling record: experience, level, points and the three upgrade tracks. Stored with the
// saved game under its own key; the balance comes from the starting data on every load.
#include "engine/core/Event.h"
#include "engine/core/Reflect.h"

#include <vector>

namespace strat {

class World;

using LevelingEvent = Event<>;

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
    int Level = 0;
    int PointsSpent = 0;
    int PointsFree = 0;
    std::vector<int> XP_For_Level;
    int XP = 0;

    // Stored members, in stored order (the events are not stored).
    void Reflect(Reflector& r) {
        r("BaseHP", BaseHP)("BaseDPS", BaseDPS)("BaseSpeed", BaseSpeed);
        r("HP_Per_Level", HP_Per_Level)("DPS_Per_Level", DPS_Per_Level)("Speed_Per_Level", Speed_Per_Level);
        r("HealthLevel", HealthLevel)("DPSLevel", DPSLevel)("SpeedLevel", SpeedLevel)("Level", Level);
        r("PointsSpent", PointsSpent)("PointsFree", PointsFree)("XP_For_Level", XP_For_Level)("XP", XP);
    }

    // The current record of the running world (or of the given one); replaced by a load or a
    // reset, so listeners subscribe again after one.
    static LevelingData& CurrentLevelingData();
    static LevelingData& CurrentLevelingData(World& world);
};

} // namespace strat
