/*
 * Decides in OnTick, once per frame, what a walking enemy does: with a target it chases or stands
 * and shoots, without one it looks for a target and follows its route. Two countdowns carry that
 * choice between frames: _mv holds back movement after a fight, _retrgt limits how long a target
 * is kept. CachePoint and pthid hold the progress along the route, and BeginPath resets both. The
 * footsteps run beside this: a delay starts the loop, OnTick then only changes its volume, and
 * death, disabling or destruction removes it.
 */
#include "game/units/Strat_BaseGunnerEnemy.h"

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavMeshSystem.h"
#include "engine/physics/Collider.h"
#include "game/combat/Strat_BaseWeapon.h"
#include "game/combat/Strat_HealthController.h"
#include "game/combat/Strat_TargetFinder.h"
#include "game/core/Extensions.h"
#include "game/core/SoundsState.h"

#include <algorithm>

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_BaseGunnerEnemy)

namespace {
constexpr const char* kWalkBank = "characters:enemyWalk";
constexpr float kWalkDelayMin = 0.01f, kWalkDelayMax = 0.3f;
} // namespace

void Strat_BaseGunnerEnemy::Reflect(Reflector& r) {
    Strat_SoldierTurret::Reflect(r);
    r("MoveSpeed", MoveSpeed)("SightRadius", SightRadius)("TrgPoint", TrgPoint)("pthid", pthid);
    r("NMA", NMA)("MoveAfterShotInterval", MoveAfterShotInterval)("move_if_empty_targets",
                                                                  move_if_empty_targets);
    r("_mv", _mv)("CachePoint", CachePoint)("RadiusAroundPath", RadiusAroundPath)("MainCollider",
                                                                                  MainCollider);
}

void Strat_BaseGunnerEnemy::CheckContent(std::vector<FieldFault>& faults) const {
    Strat_SoldierTurret::CheckContent(faults);
    if (!NMA) faults.push_back({"NMA", "a walking enemy needs its navigation agent"});
}

void Strat_BaseGunnerEnemy::ProbeAndCacheRandomPointAround(Vec3 around, float rad) {
    CachePoint = RandomMeshPointAround(around, rad);
}

void Strat_BaseGunnerEnemy::BeginPath() {
    pthid = 0;
    // The new route may begin at the point asked for last; without this GoTo could take it as
    // already requested and hold the search back.
    ForgetDestination();
    if (TrgPoint.empty())
        CachePoint = object().position();
    else
        ProbeAndCacheRandomPointAround(TrgPoint[0], RadiusAroundPath);
}

void Strat_BaseGunnerEnemy::SetPath(std::vector<Vec3> Path) {
    TrgPoint = std::move(Path);
    // Before the start the first point is drawn there; a path handed over later starts now.
    if (started()) BeginPath();
}

void Strat_BaseGunnerEnemy::SetDamage(float d) {
    if (Strat_BaseWeapon* w = Weapon.get()) w->Damage = d;
}

void Strat_BaseGunnerEnemy::SetHealth(float h) {
    // Through the controller's own setter: a wave's health of 0 or NaN must not leave a
    // member that reads dead from the start and never dies.
    if (Strat_HealthController* hc = Owner.get()) hc->SetHealth(h);
}

void Strat_BaseGunnerEnemy::SpawnAtPoint(Vec3 p) {
    object().SetPosition(p);
    if (NavAgent* a = NMA.get()) a->Warp(p);
    ForgetDestination();
}

void Strat_BaseGunnerEnemy::OnStart() {
    WireUp(false);
    BeginPath();
    if (Strat_HealthController* owner = Owner.get()) {
        Ref<Strat_BaseGunnerEnemy> self(this);
        owner->OnDamage.Add([self](const Strat_DamageInstance& d) {
            if (Strat_BaseGunnerEnemy* s = self.get()) s->OnDamage(d);
        });
    }
    if (NavAgent* a = NMA.get()) {
        a->Speed = MoveSpeed;
        a->AngularSpeed = AngularSpeed;
    }
    walkDelay_ = Extensions::Rng().Range(kWalkDelayMin, kWalkDelayMax);
}

void Strat_BaseGunnerEnemy::OnEnabled() {
    Strat_SoldierTurret::OnEnabled();
    if (Collider* c = MainCollider.get()) c->SetEnabled(true);
    run_ = -1;
    if (!started()) return;
    // Back from a pool: a new life on whatever path it is given next.
    Target = nullptr;
    _mv = 0;
    _retrgt = 0;
    ForgetDestination();
    // OnDisabled cleared the delay along with the sound, so without a new draw a reused enemy
    // would walk silently.
    walkDelay_ = Extensions::Rng().Range(kWalkDelayMin, kWalkDelayMax);
}

void Strat_BaseGunnerEnemy::OnDisabled() { RemoveWalkSound(); }

void Strat_BaseGunnerEnemy::OnDestroyed() { RemoveWalkSound(); }

void Strat_BaseGunnerEnemy::StartWalkSound() {
    RemoveWalkSound();
    walkSound = SoundsManager::CreateSoundOnCamera(SoundsManager::RandomClipFromBank(kWalkBank), -1, false);
    if (!walkSound) return;
    if (AudioSource* s = walkSound->AS.get()) {
        // Read before the volume is set to 0 below, or SetWalkVolume would have only silence to
        // restore.
        walkVolume_ = s->Volume;
        s->Loop = true;
        s->Volume = 0;
    }
}

void Strat_BaseGunnerEnemy::SetWalkVolume(bool walking) {
    if (!walkSound) return;
    if (AudioSource* s = walkSound->AS.get()) s->Volume = walking ? walkVolume_ : 0;
}

// Also cancels a start that is still waiting, by zeroing walkDelay_. The member is emptied before
// the later early returns, so a second call finds nothing to do. The record is given back only if
// the manager's list still holds it: released first, then taken off the list, then recycled.
void Strat_BaseGunnerEnemy::RemoveWalkSound() {
    walkDelay_ = 0;
    if (!walkSound) return;
    SoundsManager::EmitterPtr e = std::move(walkSound);
    walkSound.reset();
    World& w = world();
    if (w.shuttingDown()) return; // the list goes with the world
    SoundsState* state = w.FindSystem<SoundsState>();
    if (!state) return;
    std::vector<SoundsManager::EmitterPtr>& sounds = state->sounds;
    auto it = std::find(sounds.begin(), sounds.end(), e);
    if (it == sounds.end()) return; // already taken back by the manager
    state->Release(*e);
    SoundsManager::EmitterPtr record = std::move(*it);
    sounds.erase(it);
    e.reset();
    state->Recycle(std::move(record));
}

void Strat_BaseGunnerEnemy::ShowRun(bool run) {
    Animator* a = Anmtr.get();
    if (!a || run_ == int(run)) return;
    run_ = int(run);
    a->SetBool("Run", run);
}

void Strat_BaseGunnerEnemy::OnDamage(const Strat_DamageInstance&) {
    SoundsManager::CreateSoundOnPos("characters:damage", 1, true, object().position());
}

void Strat_BaseGunnerEnemy::OnDeath(const Strat_DamageInstance& d) {
    Strat_SoldierTurret::OnDeath(d);
    // OnTick leaves early for a dead enemy and would no longer mute the loop.
    RemoveWalkSound();
    SoundsManager::CreateSoundOnCamera("characters:death", 1, true);
}

void Strat_BaseGunnerEnemy::OnTick() {
    const float dt = world().time().deltaTime;
    Strat_HealthController* owner = Owner.get();
    const bool alive = owner && owner->PercentHealth() > 0;
    if (walkDelay_ > 0) {
        walkDelay_ -= dt;
        if (walkDelay_ <= 0 && alive) StartWalkSound();
    }
    if (!alive) return;
    Strat_BaseWeapon* weapon = Weapon.get();
    Strat_TargetFinder* finder = TargetFinder.get();
    NavAgent* agent = NMA.get();
    // This hands over the choice of an earlier frame: a target found further down reaches the
    // weapon on the next tick.
    if (weapon) weapon->Target = Target;
    const float range = RadiusAtHeight();
    if (finder) finder->SetRadius(SightRadius);
    _mv -= dt;
    _retrgt -= dt;
    const Vec3 me = object().position();

    if (Strat_HealthController* target = Target.get()) {
        // A target is kept for about one second, the value _retrgt gets at the search. Dropping it
        // ends this tick; the next one searches again and may pick the same target.
        if (!Engageable(target) || _retrgt <= 0) {
            Target = nullptr;
            return;
        }
        const Vec3 to = target->object().position() - me;
        // Height is left out: a target offset by (3, 10, 4) counts as 5 away. The enemy's own
        // height enters through range instead.
        const float d = std::sqrt(to.x * to.x + to.z * to.z);
        if (d > range) {
            if (_mv > 0) return;
            if (agent) {
                agent->Resume();
                // While a search is pending the tick ends here, so the new position of a moving
                // target does not replace the request before it is answered.
                if (agent->pathPending()) return;
            }
            ShowRun(true);
            if (agent) GoTo(*agent, target->object().position());
            SetWalkVolume(true);
        } else {
            ShowRun(false);
            if (agent) agent->Stop();
            SetWalkVolume(false);
            TurnFlatTowards(to, AngularSpeed * dt);
            if (weapon && weapon->InAngle()) weapon->TryShoot();
            // Written again on each tick in range, so the pause counts from the last of them: at
            // 1, neither chase nor route moves it until a second has passed.
            _mv = MoveAfterShotInterval;
        }
        return;
    }

    Target = finder ? NereastTarget(finder->Targets()) : nullptr;
    if (move_if_empty_targets && !Target) _mv = 0;
    _retrgt = 1;
    if (TrgPoint.empty()) {
        // No route: it holds its ground and fights from there.
        ShowRun(false);
        if (agent) agent->Stop();
        SetWalkVolume(false);
        return;
    }
    const float d = glm::distance(me, CachePoint);
    if (_mv <= 0) {
        if (agent) agent->Resume();
        ShowRun(true);
        SetWalkVolume(true);
        if (d >= kReachedDistance && agent) GoTo(*agent, CachePoint);
    }
    // A point can be reached during the pause too. With three points pthid goes 0, 1, 2 and stops
    // at 3, where CachePoint keeps the last spot and nothing more is drawn.
    if (d < kReachedDistance && pthid < int(TrgPoint.size())) {
        ++pthid;
        if (pthid < int(TrgPoint.size()))
            ProbeAndCacheRandomPointAround(TrgPoint[size_t(pthid)], RadiusAroundPath);
    }
}

} // namespace strat
