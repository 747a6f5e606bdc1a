#pragma once
// The hitting part of every shot: bullets, bombs and the blasts they leave. Its trigger volume
// deals damage to hostile actors it enters, pushes what can be blown, and decides when the shot
// is used up. Movers (Strat_ProjPropagator, Strat_BombPropagator) carry it; every end of a
// flight goes through EndFlight, which is the one moment an explosion component leaves its
// blast, and which returns the object to its pool.
#include "engine/core/Component.h"

namespace strat {

class Collider;
class Strat_HealthController;

class Strat_Projectile : public Component {
    // What every frame's tick reads sits first, then what each contact reads: a shot in flight
    // costs the fewest cache lines past its base.
    float timeLeft_ = 0; // of Lifetime, with destroyByTime

public:
    bool expired = false;       // used up: further contacts are ignored
    bool destroyByTime = false; // back to the pool after Lifetime
    bool DealContactDamage = true;
    bool CollideBulletBlocks = false;  // objects tagged "BulletBlock" stop it
    int ContactsUntillDestroyed = 1;   // contacts left; negative: never used up
    Ref<Strat_HealthController> Owner; // the shooter; friend or foe by its Team; may be empty
    // The shooter's side, kept from launch: a shot whose shooter is destroyed mid-flight still
    // passes through the shooter's own side. -1: no side (hits every team).
    int OwnerTeam = -1;
    float ContactDamage = 0;           // damage of each contact
    float Force = 0;                   // push strength; above 0 it also blows the touched body
    int startingcontactstodestroy = 1; // what each launch starts with
    Ref<Collider> MyCol;               // the volume: own collider, else the first one below
    float Lifetime = 3;                // seconds, with destroyByTime
    bool DestroyOnFloorContact = true; // copied with the settings; the floor rule applies anyway

    // Copies the designer settings of a template onto this copy (its contact budget becomes the
    // budget of every later launch too).
    void CopySettings(const Strat_Projectile& SP);
    // What a launcher calls right after spawning: owner, side and damage. With layers named
    // "PlayerBullets" and "EnemyBullets" in the world, the volume moves to its side's layer.
    void Launch(Strat_HealthController* owner, int ownerTeam, float damage);
    // The side contacts are judged by: the owner's while it exists, else the one kept from launch.
    int EffectiveTeam() const;
    // Used up: nothing when already expired; otherwise the flight ends.
    void DestroyProjectile() { EndFlight(); }
    // The end of a flight, however it ends (used up, timed out, below the floor, flight time
    // over): the explosion component on the object leaves its blast, then the object goes back
    // to its pool. Once per launch.
    void EndFlight();
    // The point of the other collider's bounding box closest to the projectile.
    Vec3 ContactPoint(const Collider& othercol) const;

    void Reflect(Reflector& r) override;
    void OnCreate() override;
    void OnEnabled() override;
    void OnStart() override;
    void OnTick() override;
    void OnTriggerEnter(Collider& other) override;

private:
    int baseLayer_ = 0; // the layer it was made with
};

} // namespace strat
