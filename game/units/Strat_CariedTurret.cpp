/*
 * Ties a soldier turret to the vehicle that carries it, while FightStep does its fighting on the
 * turret's own retarget timer. Link stores the vehicle's controller and listens for its death;
 * OwnerDied turns that death into a hit on the turret's own controller. Until Link has run, the
 * turret does not react to the vehicle's death and its vision sector follows its own facing.
 */
#include "game/units/Strat_CariedTurret.h"

#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "game/combat/Strat_BaseWeapon.h"
#include "game/combat/Strat_HealthController.h"

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_CariedTurret)

void Strat_CariedTurret::Reflect(Reflector& r) {
    Strat_SoldierTurret::Reflect(r);
    r("CarOwner", CarOwner)("DieWithCar", DieWithCar)("MinMaxAngle", MinMaxAngle);
}

void Strat_CariedTurret::CheckContent(std::vector<FieldFault>& faults) const {
    Strat_SoldierTurret::CheckContent(faults);
    if (!Anmtr) faults.push_back({"Anmtr", "a vehicle turret plays its death on its animator"});
}

void Strat_CariedTurret::OnStart() { WireUp(false); }

void Strat_CariedTurret::OnTick() { FightStep(_retrgt); }

void Strat_CariedTurret::Link(Strat_HealthController* nco) {
    // A second call still replaces CarOwner but keeps the first subscription; a null leaves
    // linked_ unset, so a later call can subscribe.
    CarOwner = nco;
    if (!nco || linked_) return; // one vehicle, one subscription, even when started twice
    linked_ = true;
    Ref<Strat_CariedTurret> self(this);
    nco->OnDeath.Add([self](const Strat_DamageInstance& d) {
        if (Strat_CariedTurret* s = self.get()) s->OwnerDied(d);
    });
}

void Strat_CariedTurret::OwnerDied(const Strat_DamageInstance& d) {
    if (!DieWithCar) return;
    Strat_HealthController* own = Owner.get();
    // A turret that shares the vehicle's controller dies with it anyway.
    if (!own || own == CarOwner.get()) return;
    Strat_DamageInstance hit;
    hit.Damage = kDieWithCarDamage;
    hit.Owner = d.Owner;
    hit.ContactPoint = d.ContactPoint;
    hit.Velocity = d.Velocity;
    hit.Force = 0;
    own->DealDamage(hit);
}

void Strat_CariedTurret::OnDeath(const Strat_DamageInstance&) {
    if (Animator* a = Anmtr.get()) a->CrossFadeNormalized("death", 0.1f);
}

Strat_HealthController* Strat_CariedTurret::NereastTargetInVision(const TargetList& list) const {
    const Strat_HealthController* car = CarOwner.get();
    // Measured from the vehicle, the sector does not shift when the turret turns to aim. With
    // MinMaxAngle (-90, 90) a target at 60 passes and one at exactly 90 does not.
    const Vec3 forward = car ? car->object().forward() : object().forward();
    const Vec3 me = object().position();
    Strat_HealthController* best = nullptr;
    float bestD2 = 0;
    for (const Ref<Strat_HealthController>& e : list) {
        Strat_HealthController* hc = e.get();
        if (!Engageable(hc)) continue;
        const Vec3 d = hc->object().position() - me;
        const float angle = math::SignedAngle(forward, d, {0, 1, 0});
        if (!(angle > MinMaxAngle.x && angle < MinMaxAngle.y)) continue;
        const float d2 = glm::dot(d, d);
        if (!best || d2 < bestD2) {
            best = hc;
            bestD2 = d2;
        }
    }
    return best;
}

// Has to be asked before the weapon's damage is changed, since the first answer is kept, even the
// 0 given without a weapon. A design damage of 10 scaled by 2 and later by 3 gives 20, then 30 and
// not 60.
float Strat_CariedTurret::DesignDamage() {
    if (!designRead_) {
        const Strat_BaseWeapon* w = Weapon.get();
        designDamage_ = w ? w->Damage : 0;
        designRead_ = true;
    }
    return designDamage_;
}

} // namespace strat
