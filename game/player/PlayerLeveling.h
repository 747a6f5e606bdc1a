/*
 * Carries experience across level thresholds and reports how full the current level is; past the
 * end of XP_For_Level the share reads as 1.
 */
#pragma once
// The character's link to the leveling record: experience in, progress out.
#include "game/meta/LevelingData.h"

namespace strat::leveling {

inline void AddExp(LevelingData& r, int xp) {
    // XP keeps only the remainder within the current level: with thresholds {10, 20}, adding 35 at
    // level 0 leaves level 2 and XP 5.
    r.XP += xp;
    const int top = int(r.XP_For_Level.size());
    if (r.Level >= top) return;
    int threshold = r.XP_For_Level[size_t(r.Level)];
    while (r.XP >= threshold && r.Level < top) {
        r.XP -= threshold;
        ++r.Level;
        ++r.PointsFree;
        r.OnLevelUp.Invoke();
        r.OnPointGained.Invoke();
        threshold = r.Level < top ? r.XP_For_Level[size_t(r.Level)] : 99999;
    }
}

inline int XPForCurrentLevel(const LevelingData& r) {
    return r.Level >= 0 && r.Level < int(r.XP_For_Level.size()) ? r.XP_For_Level[size_t(r.Level)] : 0;
}

inline float CurrentXPPercent(const LevelingData& r) {
    const int need = XPForCurrentLevel(r);
    return need > 0 ? float(r.XP) / float(need) : 1.0f;
}

} // namespace strat::leveling
