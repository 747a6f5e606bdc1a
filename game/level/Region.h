#pragma once
// One enemy camp of a level: guards, a wave system switched on once they are down, an optional
// boss, and a flag the player's units lower to take it.
//
// The boss comes in two forms: the shooter fights from the start of the region's fight, and
// the walker takes its place when it is sent along the base-attack path (when a boss is hit, or
// once the waves are over). The walker is sent once: after its death, or once the region is
// captured, nothing brings it back.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <vector>

namespace strat {

class Collider;
class MovePath;
class RoadLine;
class Strat_BaseGunnerEnemy;
class Strat_WaveSystem;
struct Strat_DamageInstance;

class Region : public Component {
public:
    int RegionID = 0;
    Ref<Strat_BaseGunnerEnemy> RegionBossWalker;  // may be empty
    Ref<Strat_BaseGunnerEnemy> RegionBossShooter; // may be empty; needs a walker
    Ref<Strat_WaveSystem> RegionWaves;            // required
    std::vector<Ref<SceneObject>> RegionEnemyObjects;
    std::vector<Ref<SceneObject>> RegionAllyObjects;
    std::vector<Ref<SceneObject>> AfterWavesCompleted;
    Ref<SceneObject> PlayerBase;
    std::vector<Ref<Strat_BaseGunnerEnemy>> EnemiesInRegion; // placed disabled
    Ref<MovePath> BaseAttackPath;
    Ref<Collider> FlagTriggerCollider; // enabled once the fight is won
    Ref<SceneObject> PlayerStartPoint;
    Ref<::strat::RoadLine> RoadLine; // may be empty
    int RedLineID = 0;               // the road's red line once captured; at least 1 with a road
    int GreenLineID = 0;             // the road's green line once the fight is won; at least 2 with a road

    void StartRegion();
    void EnableEnemy(Strat_BaseGunnerEnemy& E);
    void EnableBoss();
    void BossAttacked(const Strat_DamageInstance& dinst);
    void BossDied(const Strat_DamageInstance& dinst);
    void MarkCaptured();
    void RegionCaptured();
    void EnableBase();
    void DisableBase();
    Routine ActivateEnemiesDelayCor();
    Routine StartGuardCor();

    bool captured() const { return captured_; }
    bool BossAgroed() const { return BossAgroed_; }
    bool isGuardsDefeated() const { return isGuardsDefeated_; }
    bool aftwaveenabled() const { return aftwaveenabled_; }

    void Reflect(Reflector& r) override;
    void CheckContent(std::vector<FieldFault>& faults) const override;
    void OnStart() override;
    void OnTick() override;

private:
    // The fight is over: waves closed, flag volume on, after-wave objects shown once with the
    // green line.
    void Won();
    const std::vector<Vec3>& CompiledPath();
    std::vector<Vec3> CompiledBaseAttackPath;
    bool compiled_ = false;
    bool BossAgroed_ = false;
    bool isGuardsDefeated_ = false;
    bool aftwaveenabled_ = false;
    bool bossDead_ = false;
    bool captured_ = false;
};

} // namespace strat
