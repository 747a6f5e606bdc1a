#pragma once
// What makes a scene object a combatant: side, health, damage and healing, the death sequence,
// hit/heal/death effects, sinking and removal of corpses, and the push of explosions. Every hit
// in the game arrives here as a Strat_DamageInstance.
#include "engine/core/Event.h"
#include "engine/core/WiredEvent.h"
#include "engine/core/World.h"
#include "game/combat/IBlowable.h"
#include "game/combat/Strat_DamageInstance.h"
#include "game/core/IPoolable.h"

#include <functional>
#include <vector>

namespace strat {

class Collider;
class ParticleEffect;
class PhysicsBody;

class Strat_HealthController : public Component, public IBlowable, public ToolBox::IPoolable {
public:
    using OnDamageEventDelegate = Event<const Strat_DamageInstance&>;

    using WiredEvent = strat::WiredEvent;

    // Read by every frame's tick, every target finder and every hit: kept together up front.
    int Team = 0; // 0: the player's side, 1: the enemies
    bool Alive = true;
    bool Targetable = true; // false keeps target finders off this actor

private:
    bool died_ = false; // dead since the last OnRevive

public:
    // What target finders read of each listed actor, then the tick's heal clock.
    float MaxHealth = 100; // > 0
    float CurrentHealth = 100;
    Ref<Collider> MainCollider; // own collider when left empty
    float healFxFade = 0;       // seconds until the heal effect stops

    OnDamageEventDelegate OnDamage; // every accepted hit
    OnDamageEventDelegate OnDeath;  // once, on the killing hit, while Alive is still true
    WiredEvent OnExplosion;         // an explosion reaction starts while alive
    // Alive again after a death: at once from ResetForReuse (a corpse back from a pool), or at
    // the next tick when code set Alive (a revive). The death reactions re-arm on it.
    Event<> OnRevive;
    bool SunkOnDeath = false;   // the corpse sinks into the ground from 5 s after death
    bool RemoveOnDeath = false; // the corpse goes back to its pool 14 s after death
    bool IgnoreBlows = false;   // explosions do not push it
    std::vector<Ref<SceneObject>> disableOnDeath;
    std::vector<Ref<SceneObject>> enableOnDeath;
    std::vector<Ref<SceneObject>> HitFX;         // effect templates, one shown at each hit (from the Fx pool)
    Ref<ParticleEffect> HealFX;                  // may be empty; plays while healing
    std::vector<Ref<SceneObject>> DeathFX;       // effect templates, one copied in at death
    float EnforceMinimumHP = 0;                  // damage never takes health below this
    std::vector<Ref<SceneObject>> BulletTargets; // aiming points; own object when left empty

    // Experience for a killed enemy goes to the character, which sets this in its world when it
    // exists; no character, no grant.
    static std::function<void(int)>& OnEnemyKilledXp(World& world);

    // Dead reads 0 or less; never NaN, even with a broken maximum.
    float PercentHealth() const { return MaxHealth > 0 ? CurrentHealth / MaxHealth : 0; }

    // Applies a hit; the damage taken (before the minimum-health clamp), 0 when ignored.
    float DealDamage(const Strat_DamageInstance& d);
    // Adds health up to MaxHealth; the amount added.
    float DealHeal(float heal);
    void Death();
    // Full health and alive again, collider and navigation on, corpse clocks stopped: what a
    // spawner calls on a unit it takes back out of a pool (a corpse returned by RemoveOnDeath).
    void ResetForReuse();
    // Both maximum and present health; at least 1, and finite.
    void SetHealth(float h);
    // Restarts the corpse's sinking and removal clocks.
    void HoldDecay();
    void BlowUp(Vec3 blowPos, float force) override;
    void OnSpawn() override;
    void OnDespawn() override {}

    void Reflect(Reflector& r) override;
    void CheckContent(std::vector<FieldFault>& faults) const override;
    void OnStart() override;
    void OnTick() override;
    void OnCreate() override;
    void OnEnabled() override;
    void OnDisabled() override;

private:
    Routine BlowRoutine(Vec3 blowPos, float force);
    Routine ExplosionReaction_Routine(Vec3 blowPos, float force, bool rotate);
    void StopHealFx();
    void Revived();
    void ShowHitFx(const Strat_DamageInstance& d);

    float deathtimer = 0;              // seconds since death
    bool rigided = false;              // the corpse's bodies were made kinematic
    bool dying_ = false;               // the death listeners and steps are running: further hits are ignored
    std::vector<PhysicsBody*> bodies_; // scratch for the corpse's bodies
    // Switched off on an object that stayed in play (a guard placed waiting in its camp): the
    // sight volumes around it rejected it when it came in, and no new entry will come.
    bool offInPlace_ = false;
};

} // namespace strat
