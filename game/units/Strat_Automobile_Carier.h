#pragma once
// An enemy vehicle: drives its path with car-like speed-up, braking and turning while the turrets
// it carries do the shooting. The navigation agent only plans (its own speed is 0); the vehicle
// moves itself along the agent's next corner, slows down when that corner lies more than 50°
// off its nose, turns harder the longer it stays off course, and coasts to a stop when there is
// nowhere to go. Its target only steers it: it stops at one within range.
#include "game/combat/Strat_TargetFinder.h"
#include "game/units/IWaveSpawnable.h"
#include "game/units/Strat_BaseTurret.h"

#include <vector>

namespace strat {

class Animator;
class NavAgent;
class ParticleEffect;
class Strat_CariedTurret;
struct Strat_DamageInstance;

class Strat_Automobile_Carier : public Strat_BaseTurret, public IWaveSpawnable {
public:
    Ref<Animator> Anmtr;                  // required: plays "death"
    Ref<Strat_HealthController> Target;   // steers the vehicle only
    Ref<Strat_TargetFinder> TargetFinder; // required
    float SightRadius = 12;
    std::vector<Vec3> TrgPoint; // the path; empty: it stays where it is
    int pthid = 0;
    Ref<NavAgent> NMA;               // required; plans paths and moves the vehicle by offsets
    float MoveAfterShotInterval = 1; // seconds of standing after stopping at a target
    float _mv = 0, _retrgt = 0;
    Vec3 CachePoint{0};
    float MoveSpeed = 5;                     // top speed, units/s
    float LinearSpeedToAngularSpeed = 60;    // degrees of turn per second per unit of speed
    float CurrentSpeed = 0;                  // along its forward axis
    float Acceleration = 4;                  // speed change per second, both ways
    float WrongWaySpeedMultiplier = 0.5f;    // top-speed factor while more than 50° off course
    std::vector<Ref<ParticleEffect>> TireFX; // play while it moves
    bool tfx = false;
    float BaseDamage = 5;                           // the damage the turrets were made for
    std::vector<Ref<Strat_CariedTurret>> MyTurrets; // empty: every turret below it, found at start
    float angBns = 0; // turn bonus: 1 on course, growing by the frame time while off course

    static constexpr float kWrongWayDegrees = 50;
    static constexpr float kIdleSteer2 = 0.3f; // a steering vector shorter than this brakes
    static constexpr float kPathPointRadius = 0.1f;

    Strat_HealthController* NereastTarget(const TargetList& list) const;
    void MoveInDirection(Vec3 trgDir);
    void ProbeAndCacheRandomPointAround(Vec3 around, float rad);
    void OnDeath(const Strat_DamageInstance& d);

    void SetPath(std::vector<Vec3> Path) override;
    // Scales every listed turret's weapon by d / BaseDamage. Before the turrets are gathered (a
    // wave calls this before the start) the value is kept and applied at the start; a BaseDamage
    // of 0 or less scales nothing.
    void SetDamage(float d) override;
    void SetHealth(float h) override;
    void SpawnAtPoint(Vec3 p) override;

    void Reflect(Reflector& r) override;
    void CheckContent(std::vector<FieldFault>& faults) const override;
    void OnStart() override;
    void OnTick() override;

private:
    void BeginPath();
    void ApplyDamage(float d);
    void ShowRun(bool run);
    Vec3 Steering() const;

    float pendingDamage_ = 0;
    bool damagePending_ = false;
    int run_ = -1;
    std::vector<Strat_CariedTurret*> found_; // scratch for the start's turret search
};

} // namespace strat
