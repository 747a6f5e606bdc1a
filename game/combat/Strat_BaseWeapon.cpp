/*
 * Turns TryShoot calls into shots in two stages that meet in the record list TSH. TryShoot checks
 * the delay and burst timers and appends records without firing anything. OnTick runs the burst
 * timers down while the owner is alive, then MaintainShooting counts each record down until Fire
 * launches a pooled projectile and StepFlare shows the flash. Both stages use the same frame time,
 * but the first delay runs down only inside TryShoot.
 */
#include "game/combat/Strat_BaseWeapon.h"

#include "engine/anim/Animator.h"
#include "engine/core/ComponentType.h"
#include "engine/core/World.h"
#include "game/combat/Strat_FxLifetime.h"
#include "game/combat/Strat_HealthController.h"
#include "game/combat/Strat_Projectile.h"
#include "game/core/Extensions.h"
#include "game/core/PoolManager.h"
#include "game/core/SoundsManager.h"
#include "game/meta/GameManager.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_BaseWeapon)

namespace {
// Null without a game manager or its pool manager. Fire and StepFlare then spawn nothing, yet the
// record still runs out and is dropped.
ToolBox::PoolManager* Pools() {
    GameManager* gm = GameManager::Instance();
    return gm ? gm->PoolManager.get() : nullptr;
}
constexpr size_t kScheduledShotsReserve = 32; // more than any burst in flight at once
} // namespace

void Strat_BaseWeapon::Reflect(Reflector& r) {
    r("Owner", Owner)("Anmtr", Anmtr)("Damage", Damage)("BurstInterval", BurstInterval);
    r("ShootInterval", ShootInterval)("BurstShotCount", BurstShotCount)("BurstIsSalvo", BurstIsSalvo);
    r("PlayAnimationForEveryShot", PlayAnimationForEveryShot)("FirstDelay", FirstDelay);
    r("ShotDelay", ShotDelay)("FlareDelay", FlareDelay)("BaseDeviation", BaseDeviation);
    r("DeviationPerShot", DeviationPerShot)("BulletTemplate", BulletTemplate);
    r("MuzzleFlareTemplate", MuzzleFlareTemplate)("MuzzlePar", MuzzlePar)("Target", Target);
    r("MaxAngleToShoot", MaxAngleToShoot)("target_is_ground", target_is_ground);
    r("shotSoundName", shotSoundName)("enable_on_shooting", enable_on_shooting);
}

void Strat_BaseWeapon::CheckContent(std::vector<FieldFault>& faults) const {
    CheckTimings(faults);
    if (!BulletTemplate) faults.push_back({"BulletTemplate", "a weapon needs the projectile it fires"});
}

void Strat_BaseWeapon::CheckTimings(std::vector<FieldFault>& faults) const {
    // A delay that is not positive never runs out: the shot would never leave.
    if (!(ShotDelay > 0) || !std::isfinite(ShotDelay))
        faults.push_back(
            {"ShotDelay", fmt::format("must be a positive number of seconds, got {}", ShotDelay)});
    // The flash is optional, so its delay matters only when a template is set; Finished ignores
    // the flare delay on the same condition.
    if (const SceneObject* flash = MuzzleFlareTemplate.get()) {
        if (!(FlareDelay > 0) || !std::isfinite(FlareDelay))
            faults.push_back(
                {"FlareDelay", fmt::format("must be a positive number of seconds, got {}", FlareDelay)});
        if (!flash->GetComponent<Strat_FxLifetime>())
            faults.push_back({"MuzzleFlareTemplate",
                              "the flash needs a Strat_FxLifetime on its root to go back to its pool"});
    }
}

void Strat_BaseWeapon::OnStart() {
    TSH.clear();
    TSH.reserve(kScheduledShotsReserve);
    _fdel = FirstDelay;
    for (const Ref<SceneObject>& o : enable_on_shooting)
        if (SceneObject* so = o.get()) so->SetActive(false);
}

// Pending shots are dropped and the first delay must be waited out again, while the burst timers
// and the count of shots left keep their values.
void Strat_BaseWeapon::OnDisabled() {
    TSH.clear();
    _fdel = FirstDelay;
}

void Strat_BaseWeapon::OnTick() {
    const Strat_HealthController* owner = ownerRead_.get(Owner);
    if (!owner) return;
    // With a dead owner this tick freezes the burst timers and leaves the scheduled shots waiting,
    // but the objects shown for a target are still updated below.
    if (owner->Alive) {
        const float dt = world().time().deltaTime;
        _bi -= dt;
        _si -= dt;
        if (!targetRead_.get(Target)) _bsc = 0; // the burst is abandoned; scheduled shots still leave
        MaintainShooting();
    }
    // Read again: the shots' own reactions may have dropped or changed the target.
    const bool hasTarget = targetRead_.get(Target) != nullptr;
    // Acting only on a change avoids setting every object active or inactive again each frame.
    if (hasTarget != last_target_flag) {
        last_target_flag = hasTarget;
        for (const Ref<SceneObject>& o : enable_on_shooting)
            if (SceneObject* so = o.get()) so->SetActive(hasTarget);
    }
}

void Strat_BaseWeapon::TryShoot() {
    // Each call takes off one frame, so frames without a call do not count. With FirstDelay 1 and
    // frames of 0.25 s, four calls count down and the fifth can shoot.
    if (_fdel > 0) {
        _fdel -= world().time().deltaTime;
        return;
    }
    if (_bsc <= 0) {
        if (_bi > 0) return;
        // Clears what the previous burst left on the shot timer, so the first shot is scheduled in
        // this same call.
        _si = 0;
        // The interval counts from the burst's start: with BurstInterval 1, ShootInterval 0.25 and
        // three shots, they are scheduled at about 0, 0.25 and 0.5 s and the next burst begins at
        // 1 s. A burst that outlasts the interval is finished first.
        _bi = BurstInterval;
        _bsc = BurstShotCount;
        if (BurstShotCount < 1) return;
    }
    if (!BurstIsSalvo) {
        if (_si > 0) return;
        _si = ShootInterval;
        // Evaluated before the decrement: in a burst of three, _bsc goes 3, 2, 1 and the shots get
        // places 0, 1, 2.
        Schedule(BurstShotCount - _bsc);
        _bsc -= 1;
    } else {
        for (int n = 0; n < BurstShotCount; ++n) {
            _bsc -= 1;
            Schedule(BurstShotCount - _bsc);
        }
        _bsc = 0;
    }
    // Reached once per call that scheduled something, so a salvo plays the animation once, at the
    // trigger pull and not when the projectiles leave.
    if (Animator* a = Anmtr.get()) {
        a->CrossFadeNormalized("shoot", 0.1f);
        a->SetTrigger("shoot");
    }
}

// The aiming point is chosen now but its position is read in Fire, so the shot follows a moving
// target, and a later change of Target does not redirect it.
void Strat_BaseWeapon::Schedule(int burstcount) {
    TurretShotHelper rec;
    rec.shotdelay = ShotDelay;
    rec.flaredelay = FlareDelay;
    rec.burstcount = burstcount;
    // An actor without aiming points gets an empty one: the shot follows the muzzle.
    if (const Strat_HealthController* t = targetRead_.get(Target))
        rec.TrgObj = Extensions::GetRandomItem(t->BulletTargets);
    TSH.push_back(rec);
}

// May be called from a shot's own reactions: AdvanceShots checks the list size after firing and
// stops when it was emptied. A burst in progress keeps its remaining count.
void Strat_BaseWeapon::ResetShooting() {
    _fdel = FirstDelay;
    TSH.clear();
}

SceneObject& Strat_BaseWeapon::Muzzle() const {
    SceneObject* m = MuzzlePar.get();
    return m ? *m : object();
}

// Without an owner the projectile is launched with team -1.
void Strat_BaseWeapon::LaunchAt(Strat_Projectile& p) {
    Strat_HealthController* owner = ownerRead_.get(Owner);
    p.Launch(owner, owner ? owner->Team : -1, Damage);
}

// A record lives until the later of its delays: with ShotDelay 0.1 and FlareDelay 0.3 it stays
// about 0.2 s after the projectile has left.
bool Strat_BaseWeapon::Finished(const TurretShotHelper& rec) const {
    return rec.shotdelay <= 0 && (!MuzzleFlareTemplate || rec.flaredelay <= 0);
}

void Strat_BaseWeapon::StepFlare(TurretShotHelper& rec, float dt) {
    const SceneObject* flash = MuzzleFlareTemplate.get();
    if (!flash || !(rec.flaredelay > 0)) return;
    rec.flaredelay -= dt;
    if (rec.flaredelay > 0) return;
    rec.flare = true;
    ToolBox::PoolManager* pools = Pools();
    if (!pools) return;
    SceneObject& muzzle = Muzzle();
    // The flash is a child of the muzzle, and the local rotation set below makes it turn with the
    // muzzle.
    if (SceneObject* copy =
            pools->Spawn(ToolBox::PoolType::Bullets, flash, Vec3(0), muzzle.rotation(), &muzzle))
        copy->SetLocalRotation(Quat(1, 0, 0, 0));
}

// True lets the walk go on to later records, even when nothing could be spawned; false ends it for
// this frame.
bool Strat_BaseWeapon::Fire(TurretShotHelper& rec) {
    const Strat_Projectile* templ = BulletTemplate.get();
    ToolBox::PoolManager* pools = Pools();
    if (!templ || !pools) return true;
    SceneObject& muzzle = Muzzle();
    const Vec3 from = muzzle.position();
    const Quat muzzleRotation = muzzle.rotation();
    auto* p =
        pools->Spawn<Strat_Projectile>(ToolBox::PoolType::Bullets, &templ->object(), from, muzzleRotation);
    if (!p) return true;
    // The template's settings go in before LaunchAt hands over owner, team and damage.
    p->CopySettings(*templ);
    if (!shotSoundName.empty()) SoundsManager::CreateSoundOnPos(shotSoundName, kShotSoundSeconds, true, from);
    SceneObject& po = p->object();
    po.SetPosition(from);
    LaunchAt(*p);

    Quat aim = muzzleRotation;
    if (const SceneObject* trg = rec.TrgObj.get()) {
        Vec3 point = trg->position();
        if (target_is_ground) {
            point.y = 0;
            // The projectile still stands at the muzzle here, so this tests the muzzle's height.
            if (po.position().y <= kGroundShotHeight) {
                // Too low to fly: the shot lands at the ground point at once (a shell leaves its
                // blast there); later records wait for the next frame.
                po.SetPosition(point);
                p->DestroyProjectile();
                return false;
            }
        }
        const Vec3 dir = point - from;
        // A point practically at the muzzle gives no direction to look along, so the muzzle's
        // rotation is kept.
        if (glm::length(dir) > 1e-5f) aim = math::LookRotation(dir); // else: along the muzzle
    }
    // With BaseDeviation 1, DeviationPerShot 0.5 and place 2, d is 2, and pitch and yaw are each
    // drawn between -2 and 2 degrees.
    const float d = BaseDeviation + DeviationPerShot * float(rec.burstcount);
    Random& rng = Extensions::Rng();
    const float rx = rng.Range(-d, d);
    const float ry = rng.Range(-d, d);
    po.SetRotation(math::Euler(rx, ry, 0) * aim);
    return true;
}

bool Strat_BaseWeapon::FirstMaintainThisFrame() {
    const int64_t frame = world().time().frameCount;
    // Without this a second call in the same frame would take the frame time off every delay
    // twice.
    if (frame == maintainedFrame_) return false;
    maintainedFrame_ = frame;
    return true;
}

void Strat_BaseWeapon::MaintainShooting() {
    AdvanceShots([this](TurretShotHelper& rec) { return Fire(rec); });
}

bool Strat_BaseWeapon::InAngle() const {
    const Strat_HealthController* t = Target.get();
    const Strat_HealthController* o = Owner.get();
    if (!t || !o) return false;
    // In double: a target exactly on the cone's edge must read as on it, not a hair inside.
    glm::dvec3 to = glm::dvec3(t->object().position() - o->object().position());
    // The target's height does not count: an offset of (3, 5, 3) becomes (3, 0, 3), which is 45
    // degrees from a forward of (0, 0, 1) and passes a limit of 60 but not one of 30.
    to.y = 0;
    const glm::dvec3 fwd = glm::dvec3(o->object().forward());
    const double lengths = std::sqrt(glm::dot(to, to) * glm::dot(fwd, fwd));
    double angle = 0;
    // Rounding can push the cosine just past 1, where acos gives NaN, hence the clamp. A target
    // straight above or at the owner has no direction and keeps angle 0, inside any positive
    // limit.
    if (!(lengths < 1e-15)) angle = std::acos(std::clamp(glm::dot(to, fwd) / lengths, -1.0, 1.0)) * 57.29578;
    return angle < MaxAngleToShoot;
}

} // namespace strat
