#pragma once
// A standing shooter: keeps the nearest living enemy in its sight as its target, turns toward it
// at a limited rate and pulls the trigger while the target is inside the weapon's cone. The
// target is dropped when it dies, when it is picked up (switched off) or after a second, and the
// nearest one is chosen again on the next frame. Soldiers, enemies and vehicle turrets derive
// from it.
//
// The carrying hooks (OnPicked / OnPlaced) follow the Strat_Pickable on the unit's object, if any.
#include "game/combat/Strat_TargetFinder.h"
#include "game/units/Strat_BaseTurret.h"

#include <vector>

namespace strat {

class Animator;
class NavObstacle;
class Strat_BaseWeapon;
struct Strat_DamageInstance;

class Strat_SoldierTurret : public Strat_BaseTurret {
public:
    Ref<Animator> Anmtr;                  // may be empty (turrets without animation)
    Ref<Strat_BaseWeapon> Weapon;         // required
    Ref<SceneObject> MuzzlePoint;         // handed to the weapon as its muzzle
    Ref<Strat_HealthController> Target;   // current target; empty: none
    Ref<Strat_TargetFinder> TargetFinder; // the sight volume; required
    float AngularSpeed = 180;             // degrees/s
    Ref<NavObstacle> NMO;                 // may be empty; carves the mesh while the unit stands
    float _retrgt = 0;                    // seconds before the target is chosen again

    // Listener of Owner.OnDeath.
    virtual void OnDeath(const Strat_DamageInstance& d);
    void OnExplosionReaction();
    // The nearest entry of `list` that exists, is alive and is in play (not switched off, as a
    // carried unit is), by distance from this unit; the earlier entry wins a tie. No side test:
    // the list comes from a target finder.
    Strat_HealthController* NereastTarget(const TargetList& list) const;
    // Carrying: the obstacle is off while the unit is carried and on again once it is down.
    virtual void OnPicked();
    virtual void OnPlaced();

    void Reflect(Reflector& r) override;
    void CheckContent(std::vector<FieldFault>& faults) const override;
    void OnStart() override;
    void OnEnabled() override;
    void OnTick() override;

    // Whether a unit can be aimed at: there, alive, and in play.
    static bool Engageable(const Strat_HealthController* hc);

protected:
    // Steps 1 to 4 of the start: the finder's side, the death (and, with `explosions`, the
    // explosion) listeners, the weapon's owner, animator and muzzle.
    void WireUp(bool explosions);
    // The shared frame: choose, hold, turn and fire, with the given retarget timer. Without
    // `autoshoot` it only finishes a burst that was started from outside.
    void FightStep(float& retargetTimer, bool autoshoot = true);
    // "Ready" written only when it changes.
    void ShowReady(bool ready);

private:
    int ready_ = -1; // last "Ready" written; -1: not yet
};

} // namespace strat
