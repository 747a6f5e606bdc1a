#include "game/combat/Strat_Projectile.h"

#include "engine/core/ComponentType.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "game/combat/Strat_HealthController.h"
#include "game/combat/Strat_Projectile_Explosion.h"
#include "game/core/PoolManager.h"
#include "game/meta/GameManager.h"

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_Projectile)

void Strat_Projectile::Reflect(Reflector& r) {
    r("Owner", Owner)("ContactDamage", ContactDamage)("DealContactDamage", DealContactDamage);
    r("Force", Force)("ContactsUntillDestroyed", ContactsUntillDestroyed);
    r("startingcontactstodestroy", startingcontactstodestroy)("expired", expired)("MyCol", MyCol);
    r("CollideBulletBlocks", CollideBulletBlocks)("destroyByTime", destroyByTime)("Lifetime", Lifetime);
    r("DestroyOnFloorContact", DestroyOnFloorContact);
}

void Strat_Projectile::CopySettings(const Strat_Projectile& SP) {
    ContactsUntillDestroyed = SP.ContactsUntillDestroyed;
    startingcontactstodestroy = SP.ContactsUntillDestroyed;
    DestroyOnFloorContact = SP.DestroyOnFloorContact;
    CollideBulletBlocks = SP.CollideBulletBlocks;
    Force = SP.Force;
    DealContactDamage = SP.DealContactDamage;
    ContactDamage = SP.ContactDamage;
}

namespace {
// The layer a side's shots fly on, or -1 when the world has no such layer (scenes built in code).
int SideLayer(const World& world, int team) {
    if (team == 0) return world.LayerNamed("PlayerBullets");
    if (team == 1) return world.LayerNamed("EnemyBullets");
    return -1;
}
} // namespace

void Strat_Projectile::Launch(Strat_HealthController* owner, int ownerTeam, float damage) {
    Owner = owner;
    OwnerTeam = owner ? owner->Team : ownerTeam;
    ContactDamage = damage;
    int layer = SideLayer(world(), OwnerTeam);
    if (layer < 0) layer = baseLayer_; // no side: the template's own layer, which meets everyone
    object().SetLayer(layer);
    if (Collider* col = MyCol.get()) col->object().SetLayer(layer);
}

int Strat_Projectile::EffectiveTeam() const {
    if (const Strat_HealthController* owner = Owner.get()) return owner->Team;
    return OwnerTeam;
}

void Strat_Projectile::EndFlight() {
    if (expired) return;
    expired = true;
    if (auto* explosion = GetComponent<Strat_Projectile_Explosion>()) explosion->FlightEnded();
    GameManager* gm = GameManager::Instance();
    if (gm && gm->PoolManager)
        gm->PoolManager->Despawn(&object());
    else
        object().SetActive(false);
}

Vec3 Strat_Projectile::ContactPoint(const Collider& othercol) const {
    return othercol.ClosestPointOnBox(object().position());
}

void Strat_Projectile::OnCreate() {
    // Captured here, not at start: every enable (each spawn) runs before the first start and
    // resets the budget to this value, so a designer's budget must already be in it.
    startingcontactstodestroy = ContactsUntillDestroyed;
    baseLayer_ = object().layer();
    if (!MyCol) MyCol = GetComponent<Collider>();
    if (!MyCol) MyCol = GetComponentInChildren<Collider>(true);
}

void Strat_Projectile::OnEnabled() {
    expired = false;
    ContactsUntillDestroyed = startingcontactstodestroy;
    timeLeft_ = Lifetime;
}

void Strat_Projectile::OnStart() {
    if (!MyCol) MyCol = GetComponent<Collider>();
}

void Strat_Projectile::OnTick() {
    if (expired) return;
    if (destroyByTime) {
        timeLeft_ -= world().time().deltaTime;
        if (timeLeft_ <= 0) {
            EndFlight();
            return;
        }
    }
    if (object().position().y < 0) DestroyProjectile();
}

void Strat_Projectile::OnTriggerEnter(Collider& other) {
    if (other.IsTrigger || expired) return;
    SceneObject& so = other.object();
    if (auto* hc = so.GetComponent<Strat_HealthController>()) {
        const int team = EffectiveTeam();
        if (team >= 0 && hc->Team == team) return; // friendly fire passes and costs nothing
        if (DealContactDamage) {
            Strat_DamageInstance d;
            d.Damage = ContactDamage;
            d.Velocity = object().forward();
            d.Force = Force;
            d.ContactPoint = ContactPoint(other);
            d.Owner = Owner;
            hc->DealDamage(d);
        }
        if (Force > 0)
            if (auto* blowable = so.GetComponent<IBlowable>()) blowable->BlowUp(object().position(), Force);
        if (ContactsUntillDestroyed < 0) return;
        if (--ContactsUntillDestroyed > 0) return;
    } else if (!(CollideBulletBlocks && so.CompareTag("BulletBlock"))) {
        // Shields (ShieldObject) take a hit point here once they exist; until then a collider
        // without a health controller or the block tag is flown through.
        return;
    }
    DestroyProjectile();
}

} // namespace strat
