/*
 * Runs the shared shooter: WireUp connects the unit's controller, finder, weapon and pickable once
 * at start, and FightStep then does one frame of choosing, holding, turning and firing. Target is
 * the state between frames: empty means choose now, set means fight until it is lost or the timer
 * runs out. Derived units can call FightStep with a timer of their own.
 */
#include "game/units/Strat_SoldierTurret.h"

#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/nav/NavObstacle.h"
#include "game/combat/Strat_BaseWeapon.h"
#include "game/combat/Strat_HealthController.h"
#include "game/combat/Strat_TargetFinder.h"
#include "game/player/Strat_Pickable.h"

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_SoldierTurret)

void Strat_SoldierTurret::Reflect(Reflector& r) {
    Strat_BaseTurret::Reflect(r);
    r("Anmtr", Anmtr)("Weapon", Weapon)("MuzzlePoint", MuzzlePoint)("Target", Target);
    r("TargetFinder", TargetFinder)("AngularSpeed", AngularSpeed)("NMO", NMO)("_retrgt", _retrgt);
}

void Strat_SoldierTurret::CheckContent(std::vector<FieldFault>& faults) const {
    Strat_BaseTurret::CheckContent(faults);
    if (!Weapon) faults.push_back({"Weapon", "a shooting unit needs its weapon"});
    if (!TargetFinder) faults.push_back({"TargetFinder", "a shooting unit needs its sight volume"});
}

// Call it once per unit: the listeners are added, not replaced, so a second call would make each
// of them run twice.
void Strat_SoldierTurret::WireUp(bool explosions) {
    Strat_HealthController* owner = Owner.get();
    if (Strat_TargetFinder* f = TargetFinder.get()) f->Parent = owner;
    if (owner) {
        // The handlers hold the unit by handle: a unit destroyed before its controller is skipped.
        Ref<Strat_SoldierTurret> self(this);
        owner->OnDeath.Add([self](const Strat_DamageInstance& d) {
            if (Strat_SoldierTurret* s = self.get()) s->OnDeath(d);
        });
        if (explosions)
            owner->OnExplosion.Listeners.Add([self] {
                if (Strat_SoldierTurret* s = self.get()) s->OnExplosionReaction();
            });
    }
    if (Strat_BaseWeapon* w = Weapon.get()) {
        // Copied only here, so a Weapon, Anmtr or MuzzlePoint assigned after the start is not
        // passed on.
        w->Owner = owner;
        w->Anmtr = Anmtr;
        w->MuzzlePar = MuzzlePoint;
    }
    // A carriable unit steps out of the navigation while it is carried.
    if (Strat_Pickable* pickable = GetComponent<Strat_Pickable>()) {
        Ref<Strat_SoldierTurret> self(this);
        pickable->OnPick.Add([self](Strat_Player&) {
            if (Strat_SoldierTurret* s = self.get()) s->OnPicked();
        });
        pickable->OnPlace.Add([self](Vec3) {
            if (Strat_SoldierTurret* s = self.get()) s->OnPlaced();
        });
    }
}

void Strat_SoldierTurret::OnStart() { WireUp(true); }

// Forgets the last written value, so the next ShowReady writes "Ready" again whatever the animator
// holds after being switched off.
void Strat_SoldierTurret::OnEnabled() { ready_ = -1; }

void Strat_SoldierTurret::OnDeath(const Strat_DamageInstance&) {
    if (Animator* a = Anmtr.get()) a->CrossFadeNormalized("death", 0.1f);
}

void Strat_SoldierTurret::OnExplosionReaction() {
    if (Animator* a = Anmtr.get()) a->SetTrigger("hit_reaction");
}

void Strat_SoldierTurret::OnPicked() {
    if (NavObstacle* o = NMO.get()) o->SetEnabled(false);
}

void Strat_SoldierTurret::OnPlaced() {
    if (NavObstacle* o = NMO.get()) o->SetEnabled(true);
}

bool Strat_SoldierTurret::Engageable(const Strat_HealthController* hc) {
    // An object queued for destruction can still be reached through its handle, so it is ruled out
    // explicitly, on the controller and on its object.
    if (!hc || hc->destroyQueued() || hc->object().destroyQueued()) return false;
    // A unit the player carries is switched off: it is out of play until it is put down.
    return hc->PercentHealth() > 0 && hc->activeAndEnabled();
}

Strat_HealthController* Strat_SoldierTurret::NereastTarget(const TargetList& list) const {
    const Vec3 me = object().position();
    Strat_HealthController* best = nullptr;
    float bestD2 = 0;
    for (const Ref<Strat_HealthController>& e : list) {
        Strat_HealthController* hc = e.get();
        if (!Engageable(hc)) continue;
        const Vec3 d = hc->object().position() - me;
        // Squared distances order the same as real ones and save the root. Height counts too.
        // Offsets (3, 0, 4) and (0, 0, 5) both give 25, so the one listed first stays.
        const float d2 = glm::dot(d, d);
        if (!best || d2 < bestD2) { // strictly nearer: the earlier entry keeps a tie
            best = hc;
            bestD2 = d2;
        }
    }
    return best;
}

void Strat_SoldierTurret::ShowReady(bool ready) {
    Animator* a = Anmtr.get();
    if (!a || ready_ == int(ready)) return;
    ready_ = int(ready);
    a->SetBool("Ready", ready);
}

void Strat_SoldierTurret::FightStep(float& retargetTimer, bool autoshoot) {
    Strat_HealthController* owner = Owner.get();
    if (!owner || owner->PercentHealth() <= 0) return;
    Strat_BaseWeapon* weapon = Weapon.get();
    Strat_TargetFinder* finder = TargetFinder.get();
    // The weapon gets the target as it stood at the start of the frame; one chosen or dropped
    // further down reaches it on the next frame.
    if (weapon) weapon->Target = Target;
    if (finder) finder->SetRadius(RadiusAtHeight());
    Strat_HealthController* target = Target.get();
    ShowReady(target != nullptr);
    if (!target) {
        // The timer is refilled on each frame without a target, so a new one gets its full second.
        // With frames of 0.25 s it is fought at 0.75, 0.5 and 0.25, dropped at 0, and the frame
        // after that chooses again.
        retargetTimer = 1;
        if (finder) Target = NereastTarget(finder->Targets());
        return;
    }
    retargetTimer -= world().time().deltaTime;
    // Checked again each frame, because the target may have died or been picked up since it was
    // chosen.
    if (!Engageable(target) || retargetTimer <= 0) {
        Target = nullptr; // chosen again next frame
        return;
    }
    // Turning comes before the InAngle test, so the shot is judged by this frame's heading.
    TurnFlatTowards(target->object().position() - object().position(),
                    AngularSpeed * world().time().deltaTime);
    // Without autoshoot the trigger is pulled only while WeaponActive() already holds, so no new
    // burst begins here.
    if (weapon && weapon->InAngle() && (autoshoot || weapon->WeaponActive())) weapon->TryShoot();
}

void Strat_SoldierTurret::OnTick() { FightStep(_retrgt); }

} // namespace strat
