#pragma once
// A walking enemy: follows its path on the navigation mesh point by point (each point replaced by
// a random reachable spot near it), chases a target it sees but cannot reach with its gun, and
// stands and shoots at one in range, walking on only MoveAfterShotInterval after it last faced a
// target. Its footsteps are one looping emitter, faded in while it walks; the emitter is removed
// when the enemy dies, is switched off (back to its pool) or destroyed, so no endless voice is
// left behind.
#include "game/core/SoundsManager.h"
#include "game/units/IWaveSpawnable.h"
#include "game/units/Strat_SoldierTurret.h"

#include <vector>

namespace strat {

class Collider;
class NavAgent;

class Strat_BaseGunnerEnemy : public Strat_SoldierTurret, public IWaveSpawnable {
public:
    float MoveSpeed = 3.5f;             // the agent's speed
    float SightRadius = 12;             // handed to the target finder each frame
    std::vector<Vec3> TrgPoint;         // the path; empty: stands and fights where it is
    int pthid = 0;                      // index of the path point being walked to
    Ref<NavAgent> NMA;                  // required
    float MoveAfterShotInterval = 1;    // seconds without moving after facing a target in range
    bool move_if_empty_targets = false; // finding no target ends that pause at once
    float _mv = 0;                      // move pause; walking is allowed at 0 or less
    Vec3 CachePoint{0};                 // the walk destination near the current path point
    float RadiusAroundPath = 1;         // half-width of the square the destination is drawn in
    Ref<Collider> MainCollider;         // enabled whenever the component is

    SoundsManager::EmitterPtr walkSound; // the looping footsteps; empty when none plays

    static constexpr float kReachedDistance = 1; // a walk destination closer than this is reached

    // Draws a point in the square of half-width rad around `around` and keeps the mesh point
    // nearest to it (within kMeshProbeRadius), or `around` itself when the mesh is not near.
    void ProbeAndCacheRandomPointAround(Vec3 around, float rad);
    void OnDamage(const Strat_DamageInstance& dinst);
    void OnDeath(const Strat_DamageInstance& d) override;

    void SetPath(std::vector<Vec3> Path) override;
    void SetDamage(float d) override;
    void SetHealth(float h) override;
    void SpawnAtPoint(Vec3 p) override;

    void Reflect(Reflector& r) override;
    void CheckContent(std::vector<FieldFault>& faults) const override;
    void OnStart() override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;
    void OnTick() override;

private:
    // The first walk destination of the path, or the spot it stands on without one.
    void BeginPath();
    void StartWalkSound();
    void SetWalkVolume(bool walking);
    void RemoveWalkSound();
    void ShowRun(bool run);

    float walkDelay_ = 0;  // seconds until the footsteps start; 0: none pending
    float walkVolume_ = 1; // the emitter's volume as the manager set it (honours the sound setting)
    int run_ = -1;         // last "Run" written; -1: not yet
};

} // namespace strat
