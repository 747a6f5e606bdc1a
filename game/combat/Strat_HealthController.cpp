#include "game/combat/Strat_HealthController.h"

#include "engine/nav/NavAgent.h"
#include "engine/nav/NavObstacle.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/render/ParticleEffect.h"
#include "game/core/Extensions.h"
#include "game/core/PoolManager.h"
#include "game/meta/GameManager.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_HealthController)
STRAT_REGISTER_ACTION(Strat_HealthController, HoldDecay)

void Strat_HealthController::Reflect(Reflector& r) {
    r("OnExplosion", OnExplosion)("Team", Team)("Alive", Alive)("Targetable", Targetable);
    r("MaxHealth", MaxHealth)("CurrentHealth", CurrentHealth)("SunkOnDeath", SunkOnDeath);
    r("RemoveOnDeath", RemoveOnDeath)("IgnoreBlows", IgnoreBlows)("disableOnDeath", disableOnDeath);
    r("enableOnDeath", enableOnDeath)("HitFX", HitFX)("HealFX", HealFX)("DeathFX", DeathFX);
    r("MainCollider", MainCollider)("healFxFade", healFxFade)("EnforceMinimumHP", EnforceMinimumHP);
    r("BulletTargets", BulletTargets);
}

void Strat_HealthController::CheckContent(std::vector<FieldFault>& faults) const {
    if (!(MaxHealth > 0) || !std::isfinite(MaxHealth))
        faults.push_back({"MaxHealth", "must be a positive number, got " + fmt::format("{}", MaxHealth)});
}

namespace {
// The experience hook belongs to the world the character lives in.
struct CombatHooks : WorldSystem {
    std::function<void(int)> enemyKilledXp;
};

ToolBox::PoolManager* Pools() {
    GameManager* gm = GameManager::Instance();
    return gm ? gm->PoolManager.get() : nullptr;
}
} // namespace

std::function<void(int)>& Strat_HealthController::OnEnemyKilledXp(World& world) {
    return world.System<CombatHooks>().enemyKilledXp;
}

void Strat_HealthController::OnCreate() { offInPlace_ = !enabled(); }

void Strat_HealthController::OnDisabled() { offInPlace_ = object().activeInTree(); }

void Strat_HealthController::OnEnabled() {
    if (!offInPlace_) return;
    offInPlace_ = false;
    // Switched on where it stands: its solid colliders leave and come in again, so every sight
    // volume it already stands in hears it enter now that it takes part (a guard woken inside a
    // soldier's sight is seen; without this only what walks in later would be).
    std::vector<Collider*> colliders;
    object().GetComponents(colliders);
    for (Collider* c : colliders)
        if (!c->IsTrigger && c->enabled()) {
            c->SetEnabled(false);
            c->SetEnabled(true);
        }
}

void Strat_HealthController::OnStart() {
    Alive = true;
    CurrentHealth = MaxHealth;
    if (BulletTargets.empty()) BulletTargets.push_back(&object());
    if (!MainCollider) MainCollider = GetComponent<Collider>();
}

float Strat_HealthController::DealDamage(const Strat_DamageInstance& d) {
    // A death under way takes no more hits: a death listener striking back (a turret's owner)
    // must not start the death again.
    if (!enabled() || !Alive || dying_) return 0;
    if (!std::isfinite(d.Damage) || d.Damage <= 0) return 0;
    const float taken = std::min(d.Damage, CurrentHealth);
    CurrentHealth -= taken;
    if (CurrentHealth < EnforceMinimumHP) CurrentHealth = EnforceMinimumHP;
    OnDamage.Invoke(d);
    // Read again after the listeners. A listener that landed a hit of its own may already have
    // run the death: it happens once.
    if (CurrentHealth <= 0 && Alive && !dying_) {
        dying_ = true;
        OnDeath.Invoke(d);
        for (const Ref<SceneObject>& o : disableOnDeath)
            if (SceneObject* so = o.get()) so->SetActive(false);
        Death();
        dying_ = false;
    }
    ShowHitFx(d);
    return taken;
}

void Strat_HealthController::ShowHitFx(const Strat_DamageInstance& d) {
    if (HitFX.empty()) return;
    SceneObject* fx = Extensions::GetRandomItem(HitFX).get();
    ToolBox::PoolManager* pools = Pools();
    if (!fx || !pools) return;
    SceneObject* copy =
        pools->Spawn(ToolBox::PoolType::Fx, fx, d.ContactPoint, math::LookRotation(d.Velocity));
    if (copy) copy->SetParent(&object(), true);
}

void Strat_HealthController::Death() {
    if (Team == 1)
        if (auto& grant = OnEnemyKilledXp(world())) grant(1);
    CurrentHealth = 0;
    Alive = false;
    died_ = true;
    SetTickResting(false);
    deathtimer = 0; // each death has its own corpse
    rigided = false;
    if (auto* agent = GetComponent<NavAgent>()) agent->SetEnabled(false);
    if (auto* obstacle = GetComponent<NavObstacle>()) obstacle->SetEnabled(false);
    // Switched off, not destroyed: a revive or the next life from a pool turns it back on.
    Collider* collider = MainCollider.get();
    if (!collider) collider = GetComponent<Collider>();
    if (collider) collider->SetEnabled(false);
    if (!DeathFX.empty()) {
        const int i = Extensions::Rng().Range(0, static_cast<int>(DeathFX.size()));
        if (SceneObject* fx = DeathFX[static_cast<size_t>(i)].get())
            world().Instantiate(*fx, object().position(), fx->localRotation(), &object());
    }
    for (const Ref<SceneObject>& o : enableOnDeath)
        if (SceneObject* so = o.get()) so->SetActive(true);
}

void Strat_HealthController::ResetForReuse() {
    if (!(MaxHealth >= 1) || !std::isfinite(MaxHealth)) SetHealth(MaxHealth);
    Alive = true;
    CurrentHealth = MaxHealth;
    deathtimer = 0;
    rigided = false;
    dying_ = false;
    Collider* collider = MainCollider.get();
    if (!collider) collider = GetComponent<Collider>();
    if (collider) collider->SetEnabled(true);
    OnSpawn();
    Revived();
}

void Strat_HealthController::Revived() {
    if (!died_) return;
    died_ = false;
    OnRevive.Invoke();
}

void Strat_HealthController::SetHealth(float h) {
    if (std::isnan(h) || h < 1) h = 1;
    h = std::min(h, std::numeric_limits<float>::max());
    MaxHealth = h;
    CurrentHealth = h;
}

float Strat_HealthController::DealHeal(float heal) {
    if (!Alive) return 0;
    // Never negative: an actor above its maximum (lowered by code) is not drained by a heal.
    const float added = std::max(0.0f, std::min(heal, MaxHealth - CurrentHealth));
    CurrentHealth += added;
    if (ParticleEffect* fx = HealFX.get()) {
        fx->Play();
        healFxFade = 1;
        SetTickResting(false);
    }
    return added;
}

void Strat_HealthController::HoldDecay() { deathtimer = 0; }

void Strat_HealthController::StopHealFx() {
    if (ParticleEffect* fx = HealFX.get()) fx->Stop();
}

void Strat_HealthController::OnTick() {
    const float dt = world().time().deltaTime;
    if (Alive) {
        Revived();
        if (healFxFade > 0) {
            healFxFade -= dt;
            if (healFxFade <= 0) StopHealFx();
        }
        // Alive with no heal effect fading, the tick has nothing to do until a death or a heal
        // (the only ways out of this state), which wake it.
        if (Alive && !died_ && healFxFade <= 0) SetTickResting(true);
        return;
    }
    deathtimer += dt;
    if (deathtimer > 5 && SunkOnDeath) {
        if (!rigided) {
            bodies_.clear();
            object().GetComponentsInChildren(bodies_, true);
            for (PhysicsBody* b : bodies_) b->IsKinematic = true;
            rigided = true;
        }
        object().SetPosition(object().position() - Vec3(0, 1, 0) * dt);
    }
    if (deathtimer > 14 && RemoveOnDeath)
        if (ToolBox::PoolManager* pools = Pools()) pools->Despawn(&object());
    StopHealFx();
}

void Strat_HealthController::OnSpawn() {
    if (auto* agent = GetComponent<NavAgent>()) agent->SetEnabled(true);
    if (auto* obstacle = GetComponent<NavObstacle>()) obstacle->SetEnabled(true);
}

void Strat_HealthController::BlowUp(Vec3 blowPos, float force) { StartRoutine(BlowRoutine(blowPos, force)); }

Routine Strat_HealthController::BlowRoutine(Vec3 blowPos, float force) {
    if (IgnoreBlows) {
        co_await NextFrame{};
        co_return;
    }
    // Three frame ends: the blast's own reactions (physics release of a corpse) come first.
    for (int i = 0; i < 3; ++i) co_await WaitEndOfFrame{};
    StartRoutine(ExplosionReaction_Routine(blowPos, force, PercentHealth() <= 0));
}

Routine Strat_HealthController::ExplosionReaction_Routine(Vec3 blowPos, float force, bool rotate) {
    Vec3 direct = object().position() - blowPos;
    direct.y = 0;
    direct = glm::length(direct) > 0.00001f ? glm::normalize(direct) : Vec3(0);
    direct *= force / 85;
    const float time = 1.5f;
    float timer = 0;
    float angle_direction = 0;
    if (rotate) angle_direction = Extensions::Rng().Range(-force, force); // degrees per second
    if (Alive) OnExplosion.Invoke();
    while (timer < time) {
        direct *= 1 - 0.3f * timer / time;
        angle_direction *= 1 - 0.5f * timer / time;
        const float dt = world().time().deltaTime;
        timer += dt;
        SceneObject& o = object();
        if (rotate) o.SetRotation(math::AngleAxis(angle_direction * dt, {0, 1, 0}) * o.rotation());
        o.SetPosition(o.position() + direct * dt);
        co_await WaitEndOfFrame{};
    }
}

} // namespace strat
