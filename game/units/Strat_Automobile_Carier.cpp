/*
 * Drives an enemy vehicle along a route of points and breaks off to chase the nearest target its
 * finder reports. The navigation agent only plans: OnTick picks a goal, GoTo passes it to the
 * agent, Steering reads the next corner, and MoveInDirection turns and rolls the body with its own
 * speed. Target, pthid and the _mv and _retrgt countdowns carry the decision from tick to tick.
 * Damage set before start is held until the turrets are known.
 */
#include "game/units/Strat_Automobile_Carier.h"

#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavMeshSystem.h"
#include "engine/render/ParticleEffect.h"
#include "game/combat/Strat_BaseWeapon.h"
#include "game/combat/Strat_HealthController.h"
#include "game/combat/Strat_TargetFinder.h"
#include "game/core/Extensions.h"
#include "game/units/Strat_CariedTurret.h"
#include "game/units/Strat_SoldierTurret.h"

#include <cmath>

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_Automobile_Carier)

void Strat_Automobile_Carier::Reflect(Reflector& r) {
    Strat_BaseTurret::Reflect(r);
    r("Anmtr", Anmtr)("Target", Target)("TargetFinder", TargetFinder)("SightRadius", SightRadius);
    r("TrgPoint", TrgPoint)("pthid", pthid)("NMA", NMA)("MoveAfterShotInterval", MoveAfterShotInterval);
    r("_mv", _mv)("_retrgt", _retrgt)("CachePoint", CachePoint)("MoveSpeed", MoveSpeed);
    r("LinearSpeedToAngularSpeed", LinearSpeedToAngularSpeed)("CurrentSpeed", CurrentSpeed);
    r("Acceleration", Acceleration)("WrongWaySpeedMultiplier", WrongWaySpeedMultiplier)("TireFX", TireFX);
    r("tfx", tfx)("BaseDamage", BaseDamage)("MyTurrets", MyTurrets)("angBns", angBns);
}

// An empty MyTurrets is no fault here, since OnStart fills it from the children.
void Strat_Automobile_Carier::CheckContent(std::vector<FieldFault>& faults) const {
    Strat_BaseTurret::CheckContent(faults);
    if (!Anmtr) faults.push_back({"Anmtr", "a vehicle plays its death on its animator"});
    if (!TargetFinder) faults.push_back({"TargetFinder", "a vehicle needs its sight volume"});
    if (!NMA) faults.push_back({"NMA", "a vehicle plans its route with a navigation agent"});
}

// Compares squared distances, height included, which gives the same order without a root. On a tie
// the earlier entry stays; with no engageable entry the result is null.
Strat_HealthController* Strat_Automobile_Carier::NereastTarget(const TargetList& list) const {
    const Vec3 me = object().position();
    Strat_HealthController* best = nullptr;
    float bestD2 = 0;
    for (const Ref<Strat_HealthController>& e : list) {
        Strat_HealthController* hc = e.get();
        if (!Strat_SoldierTurret::Engageable(hc)) continue;
        const Vec3 d = hc->object().position() - me;
        const float d2 = glm::dot(d, d);
        if (!best || d2 < bestD2) {
            best = hc;
            bestD2 = d2;
        }
    }
    return best;
}

void Strat_Automobile_Carier::ProbeAndCacheRandomPointAround(Vec3 around, float rad) {
    CachePoint = RandomMeshPointAround(around, rad);
}

// Starts the route over from point 0. The goal is a random mesh point near the route point; with
// an empty route it is the vehicle's present position.
void Strat_Automobile_Carier::BeginPath() {
    pthid = 0;
    ForgetDestination();
    if (TrgPoint.empty())
        CachePoint = object().position();
    else
        ProbeAndCacheRandomPointAround(TrgPoint[0], kPathPointRadius);
}

// Before start the route is only stored, and OnStart begins it. On a running vehicle the new route
// takes over at once from its first point.
void Strat_Automobile_Carier::SetPath(std::vector<Vec3> Path) {
    TrgPoint = std::move(Path);
    if (started()) BeginPath();
}

// Scales from each turret's design damage, not its current one, so repeated calls don't compound.
// With BaseDamage 20, a d of 30 turns a design damage of 8 into 12. The negated test also rejects
// a NaN BaseDamage.
void Strat_Automobile_Carier::ApplyDamage(float d) {
    if (!(BaseDamage > 0) || !std::isfinite(d)) return; // nothing to scale against
    for (const Ref<Strat_CariedTurret>& t : MyTurrets)
        if (Strat_CariedTurret* turret = t.get())
            if (Strat_BaseWeapon* w = turret->Weapon.get())
                w->Damage = d / BaseDamage * turret->DesignDamage();
}

// A fresh copy gets its damage before OnStart has collected the turrets, so the value waits there;
// a later call before start replaces it.
void Strat_Automobile_Carier::SetDamage(float d) {
    if (MyTurrets.empty() && !started()) {
        pendingDamage_ = d;
        damagePending_ = true;
        return;
    }
    ApplyDamage(d);
}

void Strat_Automobile_Carier::SetHealth(float h) {
    // Through the controller's own setter: a wave's health of 0 or NaN must not leave a
    // member that reads dead from the start and never dies.
    if (Strat_HealthController* hc = Owner.get()) hc->SetHealth(h);
}

// The agent is warped along with the object so that both stand at p when the route is planned.
void Strat_Automobile_Carier::SpawnAtPoint(Vec3 p) {
    object().SetPosition(p);
    if (NavAgent* a = NMA.get()) a->Warp(p);
    ForgetDestination();
}

void Strat_Automobile_Carier::OnStart() {
    Strat_HealthController* owner = Owner.get();
    if (Strat_TargetFinder* f = TargetFinder.get()) f->Parent = owner;
    BeginPath();
    if (owner) {
        // The callback holds a Ref instead of this, so a death reported after the vehicle is gone
        // does nothing.
        Ref<Strat_Automobile_Carier> self(this);
        owner->OnDeath.Add([self](const Strat_DamageInstance& d) {
            if (Strat_Automobile_Carier* s = self.get()) s->OnDeath(d);
        });
    }
    // With both speeds at 0 the agent doesn't drive or turn the body itself; movement comes from
    // MoveInDirection.
    if (NavAgent* a = NMA.get()) {
        a->Speed = 0;
        a->AngularSpeed = 0;
    }
    // A list filled in by the designer is kept as it is; only an empty one is collected from the
    // children.
    if (MyTurrets.empty()) {
        found_.clear();
        GetComponentsInChildren(found_);
        for (Strat_CariedTurret* t : found_) MyTurrets.push_back(t);
        found_.clear();
    }
    for (const Ref<Strat_CariedTurret>& t : MyTurrets)
        if (Strat_CariedTurret* turret = t.get()) turret->Link(owner);
    // Must come after the list is filled, or the held damage would reach no turret.
    if (damagePending_) {
        damagePending_ = false;
        ApplyDamage(pendingDamage_);
    }
}

void Strat_Automobile_Carier::OnDeath(const Strat_DamageInstance&) {
    if (Animator* a = Anmtr.get()) a->CrossFade("death", 0.1f);
}

// run_ remembers the last value sent, so the animator parameter is written only on a change.
void Strat_Automobile_Carier::ShowRun(bool run) {
    Animator* a = Anmtr.get();
    if (!a || run_ == int(run)) return;
    run_ = int(run);
    a->SetBool("Run", run);
}

// Without an agent this is a zero vector, which MoveInDirection takes as a request to brake.
Vec3 Strat_Automobile_Carier::Steering() const {
    const NavAgent* a = NMA.get();
    return a ? a->steeringTarget() - object().position() : Vec3(0);
}

// The body always rolls along its own forward, so it takes corners in an arc. A near-zero
// direction brakes gradually: from speed 6 at Acceleration 3 it rolls on for 2 seconds.
void Strat_Automobile_Carier::MoveInDirection(Vec3 trgDir) {
    const float dt = world().time().deltaTime;
    SceneObject& o = object();
    if (glm::dot(trgDir, trgDir) < kIdleSteer2) {
        CurrentSpeed = math::MoveTowards(CurrentSpeed, 0, Acceleration * dt);
    } else {
        const float angle = math::Angle(o.forward(), trgDir);
        float factor = 1;
        if (angle <= kWrongWayDegrees) {
            angBns = 1;
        } else {
            // Facing too far from the wanted direction changes the speed aimed for and lets the
            // turn bonus grow by 1 per second: from 1 it reaches 3 after 2 seconds. Facing right
            // again resets it to 1.
            factor = WrongWaySpeedMultiplier;
            angBns += dt;
        }
        CurrentSpeed = math::MoveTowards(CurrentSpeed, factor * MoveSpeed, Acceleration * dt);
        // The turn step is proportional to speed, so a standing vehicle can't turn on the spot.
        TurnFlatTowards(trgDir, CurrentSpeed * LinearSpeedToAngularSpeed * angBns * dt);
    }
    if (NavAgent* a = NMA.get()) a->Move(o.forward() * CurrentSpeed * dt);
}

void Strat_Automobile_Carier::OnTick() {
    Strat_HealthController* owner = Owner.get();
    if (owner && owner->PercentHealth() > 0) {
        const float dt = world().time().deltaTime;
        Strat_TargetFinder* finder = TargetFinder.get();
        NavAgent* agent = NMA.get();
        const float range = RadiusAtHeight();
        if (finder) finder->SetRadius(SightRadius);
        _mv -= dt;
        _retrgt -= dt;
        const Vec3 me = object().position();
        const int points = int(TrgPoint.size());
        if (Strat_HealthController* target = Target.get()) {
            // A target is held for at most about a second, then dropped so that the route branch
            // can choose the nearest again on a later tick.
            if (!Strat_SoldierTurret::Engageable(target) || _retrgt <= 0) {
                Target = nullptr;
            } else {
                const Vec3 to = target->object().position() - me;
                // Flat distance is compared, because RadiusAtHeight supplies the range.
                if (std::sqrt(to.x * to.x + to.z * to.z) <= range) {
                    ShowRun(false);
                    if (agent) agent->Stop();
                    MoveInDirection(Vec3(0));
                    // Refilled on every tick in range, so the countdown really starts when the
                    // target is lost or moves out of reach.
                    _mv = MoveAfterShotInterval;
                } else {
                    if (_mv <= 0 && agent) {
                        agent->Resume();
                        // The target may move, so its position is passed on repeatedly, but not
                        // while an earlier path is still being worked out.
                        if (!agent->pathPending()) {
                            ShowRun(true);
                            GoTo(*agent, target->object().position());
                        }
                    }
                    MoveInDirection(Steering());
                }
            }
        } else if (pthid < points) {
            // A target found here is acted on from the next tick; this tick still follows the
            // route.
            Target = finder ? NereastTarget(finder->Targets()) : nullptr;
            _retrgt = 1;
            const float d = glm::distance(me, CachePoint);
            if (_mv <= 0) {
                if (agent) agent->Resume();
                ShowRun(true);
                if (d >= 1 && agent) GoTo(*agent, CachePoint);
                MoveInDirection(Steering());
            }
            // Within 1 unit counts as arrived. With 3 points pthid runs 0, 1, 2, and at 3 the
            // route is over and the vehicle brakes.
            if (d < 1) {
                ++pthid;
                if (pthid < points)
                    ProbeAndCacheRandomPointAround(TrgPoint[size_t(pthid)], kPathPointRadius);
                else
                    MoveInDirection(Vec3(0));
            }
        } else {
            MoveInDirection(Vec3(0));
        }
    }
    // Also after death: the effects keep the state the last speed gave them.
    if (CurrentSpeed > 0 && !tfx) {
        for (const Ref<ParticleEffect>& fx : TireFX)
            if (ParticleEffect* p = fx.get()) p->Play();
        // tfx latches the state, so Play and Stop are called once per change and not on every
        // tick.
        tfx = true;
    } else if (CurrentSpeed <= 0 && tfx) {
        for (const Ref<ParticleEffect>& fx : TireFX)
            if (ParticleEffect* p = fx.get()) p->Stop();
        tfx = false;
    }
}

} // namespace strat
