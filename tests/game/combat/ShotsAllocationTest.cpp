// Steady firing allocates nothing: a line of gunners firing bursts of pooled bullets with muzzle
// flashes and shot sounds at a row of targets, some hitting, some missing, and a gunner firing
// shells whose blasts leave scorch marks. After a warm-up that grows every pool and list to its
// working size, frames must not touch the heap.
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/render/Camera.h"
#include "game/combat/ExplosionGroundScorch.h"
#include "game/combat/Strat_BaseWeapon.h"
#include "game/combat/Strat_FxLifetime.h"
#include "game/combat/Strat_HealthController.h"
#include "game/combat/Strat_ProjPropagator.h"
#include "game/combat/Strat_Projectile.h"
#include "game/combat/Strat_Projectile_Explosion.h"
#include "game/core/PoolManager.h"
#include "game/core/SoundsManager.h"
#include "game/meta/GameManager.h"
#include "shared/AllocCounter.h"

#include "helpers/ShotSounds.h"

#include <gtest/gtest.h>

namespace strat {
namespace {

using HC = Strat_HealthController;

// The owner's part: aim at the target and pull the trigger while it is in the cone.
class Gunner : public Component {
public:
    Strat_BaseWeapon* weapon = nullptr;
    HC* target = nullptr;
    void OnTick() override {
        weapon->Target = target;
        if (weapon->InAngle()) weapon->TryShoot();
    }
};

struct ShotsAllocationTest : ::testing::Test {
    World world;
    std::vector<HC*> targets;
    std::vector<Strat_BaseWeapon*> weapons;
    int hits = 0;

    ShotsAllocationTest() {
        test::StandUpShotSounds(world, 1600); // a shot clip of 0.2 s

        SceneObject* bullet = world.CreateTemplate("Bullet");
        auto* col = bullet->AddComponent<SphereCollider>();
        col->IsTrigger = true;
        col->Radius = 0.15f;
        bullet->AddComponent<Strat_Projectile>();
        auto* mover = bullet->AddComponent<Strat_ProjPropagator>();
        mover->Velocity = 30;
        mover->Lifetime = 0.6f;

        SceneObject* flash = world.CreateTemplate("Flash");
        flash->AddComponent<Strat_FxLifetime>()->Lifespan = 0.05f;

        SceneObject* blast = world.CreateTemplate("Blast");
        auto* blastCol = blast->AddComponent<SphereCollider>();
        blastCol->IsTrigger = true;
        blastCol->Radius = 2;
        auto* bp = blast->AddComponent<Strat_Projectile>();
        bp->ContactsUntillDestroyed = -1;
        bp->destroyByTime = true;
        bp->Lifetime = 2;
        bp->Force = 50;
        auto* scorch = blast->AddComponent<ExplosionGroundScorch>();
        scorch->lifeTime = 0.3f;
        for (int i = 0; i < 3; ++i) {
            SceneObject* d = world.CreateObject("Decal", blast);
            d->SetActive(false);
            scorch->decals.push_back(d);
        }
        SceneObject* shell = world.CreateTemplate("Shell");
        auto* shellCol = shell->AddComponent<SphereCollider>();
        shellCol->IsTrigger = true;
        shellCol->Radius = 0.2f;
        shell->AddComponent<Strat_Projectile>();
        auto* shellMover = shell->AddComponent<Strat_ProjPropagator>();
        shellMover->Velocity = 20;
        shellMover->Lifetime = 0.5f;
        shell->AddComponent<Strat_Projectile_Explosion>()->ExplosionTemplate = bp;

        for (int i = 0; i < 8; ++i) {
            // Targets stand at 6 units; every other gunner aims beside its target and misses.
            SceneObject* t = world.CreateObject("Target" + std::to_string(i));
            t->SetPosition({float(i) * 4, 0, 6});
            t->AddComponent<CapsuleCollider>()->Center = {0, 1, 0};
            HC* hc = t->AddComponent<HC>();
            hc->Team = 1;
            hc->MaxHealth = 1e9f;
            hc->IgnoreBlows = true;
            hc->OnDamage.Add([this](const Strat_DamageInstance&) { ++hits; });
            if (i % 2) { // aimed two units to the side: these shots fly out their time
                SceneObject* beside = world.CreateObject("Beside", t);
                beside->SetLocalPosition({2, 1, 0});
                hc->BulletTargets = {beside};
            }
            targets.push_back(hc);

            SceneObject* g = world.CreateObject("Gunner" + std::to_string(i));
            g->SetPosition({float(i) * 4, 0, 0});
            HC* owner = g->AddComponent<HC>();
            SceneObject* muzzle = world.CreateObject("Muzzle", g);
            muzzle->SetLocalPosition({0, 1, 0.6f});
            auto* w = g->AddComponent<Strat_BaseWeapon>();
            w->Owner = owner;
            w->MuzzlePar = muzzle;
            w->BulletTemplate = (i == 7 ? shell : bullet)->GetComponent<Strat_Projectile>();
            w->MuzzleFlareTemplate = flash;
            w->Damage = 1;
            w->BurstShotCount = 3;
            w->ShootInterval = 0.1f;
            w->BurstInterval = 0.6f;
            w->ShotDelay = 0.05f;
            w->FlareDelay = 0.02f;
            w->BaseDeviation = 1;
            w->DeviationPerShot = 1;
            w->MaxAngleToShoot = 30;
            w->shotSoundName = "fx:shot";
            auto* gunner = g->AddComponent<Gunner>();
            gunner->weapon = w;
            gunner->target = hc;
            weapons.push_back(w);
        }
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step(1.0f / 60);
    }
};

TEST_F(ShotsAllocationTest, FramesOfBurstsFlashesSoundsAndBlastsAllocateNothing) {
    Frames(600); // every pool, list and scratch buffer reaches its working size
    const int hitsBefore = hits;
    auto& bullets = GameManager::Instance()->PoolManager->pools.at(int(ToolBox::PoolType::Bullets));
    const size_t copiesBefore = bullets.cachedIds.size();
    bench::AllocationScope scope;
    Frames(240);
    const uint64_t allocations = scope.Count();
    // The range really was busy while counting, and the pools made nothing new.
    EXPECT_GT(hits - hitsBefore, 40); // four hitting gunners: 80 shots in four seconds
    EXPECT_EQ(bullets.cachedIds.size(), copiesBefore);
    for (Strat_BaseWeapon* w : weapons) EXPECT_LE(w->TSH.size(), 3u);
    EXPECT_GT(SoundsManager::Sounds().size(), 0u); // the shot sounds were playing
    EXPECT_EQ(allocations, 0u) << double(allocations) / 240 << " allocations per frame";
}

} // namespace
} // namespace strat
