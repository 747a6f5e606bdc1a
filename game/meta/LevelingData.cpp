/*
 * Turns experience into levels and free points, spends those points on the upgrade tracks and
 * works out the ratios for the progress bars. The counts for a level or a spent point are changed
 * before the events fire, so handlers read the new values. A LevelingListener ties a handler to
 * one record through a weak pointer, so it never keeps a replaced record alive.
 */
#include "game/meta/LevelingData.h"

#include "game/meta/MetaServices.h"

#include <algorithm>
#include <cmath>

namespace strat {

LevelingListener& LevelingListener::operator=(LevelingListener&& other) noexcept {
    if (this == &other) return *this;
    // The handler held until now is removed first; overwriting its id would leave it on its record
    // with nothing able to take it off.
    Remove();
    record_ = std::move(other.record_);
    event_ = other.event_;
    id_ = other.id_;
    // The source is emptied so that its destructor does not remove the handler that has just moved
    // here.
    other.record_.reset();
    other.event_ = nullptr;
    other.id_ = 0;
    return *this;
}

void LevelingListener::Remove() {
    if (std::shared_ptr<LevelingData> r = record_.lock()) ((*r).*event_).Remove(id_);
    record_.reset();
    event_ = nullptr;
    id_ = 0;
}

LevelingData* LevelingListener::record() const { return id_ ? record_.lock().get() : nullptr; }

LevelingData& LevelingData::CurrentLevelingData() { return *MetaServices::Current().leveling; }
LevelingData& LevelingData::CurrentLevelingData(World& world) { return *MetaServices::Of(world).leveling; }

LevelingListener LevelingData::Listen(World& world, LevelingEvent LevelingData::*event,
                                      LevelingEvent::Handler handler) {
    const std::shared_ptr<LevelingData>& current = MetaServices::Of(world).leveling;
    LevelingListener l;
    l.record_ = current;
    l.event_ = event;
    l.id_ = ((*current).*event).Add(std::move(handler));
    return l;
}

void LevelingData::AddExp(int xp) {
    XP += xp;
    // A stored level outside the table has no threshold: it is the top level.
    auto atTop = [this] { return Level < 0 || Level >= int(XP_For_Level.size()); };
    if (atTop()) return;
    int threshold = XP_For_Level[size_t(Level)];
    // With a table of {10, 20}, level 0 and no experience, 35 points pass 10 and then 20: level 2,
    // two free points, 5 left over.
    while (XP >= threshold && !atTop()) {
        XP -= threshold;
        Level += 1;
        PointsFree += 1;
        OnLevelUp();
        OnPointGained();
        threshold = atTop() ? 99999 : XP_For_Level[size_t(Level)];
    }
}

int LevelingData::XPForCurrentLevel() const {
    if (Level < 0 || Level >= int(XP_For_Level.size())) return 0;
    return XP_For_Level[size_t(Level)];
}

float LevelingData::CurrentXPPercent() const {
    const int need = XPForCurrentLevel();
    if (need <= 0) return 1; // the top level, or a threshold of 0 that the next kill passes
    return std::clamp(float(XP) / float(need), 0.0f, 1.0f);
}

void LevelingData::Spend(int& track) {
    if (PointsFree <= 0) return;
    PointsFree -= 1;
    track += 1;
    PointsSpent += 1;
    OnPointSpent();
}

void LevelingData::LevelHealth() { Spend(HealthLevel); }
void LevelingData::LevelSpeed() { Spend(SpeedLevel); }
void LevelingData::LevelDPS() { Spend(DPSLevel); }

int LevelingData::GetMaxUpgradeLevelPossible() const {
    // Wide sums: stored counts may be anything an int holds.
    const long long max = (long long)PointsSpent + PointsFree + (long long)XP_For_Level.size() - Level;
    return int(std::clamp<long long>(max, INT_MIN, INT_MAX));
}

float LevelingData::TrackProgress(int trackLevel) const {
    const int max = GetMaxUpgradeLevelPossible();
    if (max <= 0) return 0;
    return std::clamp(float(trackLevel) / float(max), 0.0f, 1.0f);
}

float DamageForTargetDPS(float targetDPS, float burstInterval, int burstShotCount, float currentDamage) {
    if (burstInterval == 0 || burstShotCount == 0) return currentDamage;
    // An interval of 0.5 with 3 shots is 120 bursts a minute, so 6 shots a second; a target of 30
    // needs 5 per shot.
    const float shotsPerSecond = (60 / burstInterval) * float(burstShotCount) / 60;
    const float damage = targetDPS / shotsPerSecond;
    return std::isfinite(damage) ? damage : currentDamage;
}

} // namespace strat
