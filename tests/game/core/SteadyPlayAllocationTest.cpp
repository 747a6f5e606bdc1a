// Steady play allocates nothing: a firing line of pooled shots hitting targets that show pooled
// hit effects, hear two damage listeners each, and play a sound per volley. After a warm-up
// that grows every pool and list to its working size, frames must not touch the heap.
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleEffect.h"
#include "game/combat/Strat_FxLifetime.h"
#include "game/combat/Strat_HealthController.h"
#include "game/core/PoolManager.h"
#include "game/core/SoundsManager.h"
#include "game/core/SoundsState.h"
#include "game/meta/GameManager.h"
#include "shared/AllocCounter.h"

#include "helpers/ShotSounds.h"

#include <gtest/gtest.h>

namespace strat {
namespace {

using HC = Strat_HealthController;

// Fires one pooled shot at each target per frame and plays the volley's sound.
class FiringLine : public Component {
public:
    std::vector<HC*> targets;
    Ref<SceneObject> shot;
    int hits = 0;
    void OnTick() override {
        auto& pools = *GameManager::Instance()->PoolManager;
        for (HC* t : targets) {
            const Vec3 at = t->object().position();
            pools.Spawn(ToolBox::PoolType::Bullets, shot.get(), at - Vec3(0, 0, 1), Quat(1, 0, 0, 0));
            Strat_DamageInstance d;
            d.Damage = 1;
            d.Velocity = {0, 0, 1};
            d.ContactPoint = at + Vec3(0, 1, 0);
            hits += t->DealDamage(d) > 0;
        }
        SoundsManager::CreateSoundOnPos("fx:shot", 0.3f, true, object().position());
    }
};

struct SteadyPlayTest : ::testing::Test {
    World world;
    FiringLine* line = nullptr;
    int listened = 0;

    SteadyPlayTest() {
        test::StandUpShotSounds(world, 2000); // a shot clip of 0.25 s

        // A shot flies a moment and goes home by itself; its trigger meets the targets.
        SceneObject* shot = world.CreateTemplate("Shot");
        shot->AddComponent<Strat_FxLifetime>()->Lifespan = 0.2f;
        auto* trigger = shot->AddComponent<SphereCollider>();
        trigger->IsTrigger = true;
        trigger->Radius = 0.3f;
        // A short burst of sparks at each hit, back in its pool when the particles are gone.
        SceneObject* spark = world.CreateTemplate("Spark");
        auto* fx = spark->AddComponent<ParticleEffect>();
        fx->Loop = false;
        fx->Duration = 0.05f;
        fx->Rate = 0;
        fx->Burst = 6;
        fx->Lifetime = 0.3f;
        fx->MaxParticles = 8;
        spark->AddComponent<Strat_FxLifetime>()->Lifespan = 0;

        line = world.CreateObject("Line")->AddComponent<FiringLine>();
        line->shot = shot;
        for (int i = 0; i < 10; ++i) {
            SceneObject* o = world.CreateObject("Target" + std::to_string(i));
            o->SetPosition({float(i) * 2, 0, 5});
            o->AddComponent<CapsuleCollider>();
            HC* hc = o->AddComponent<HC>();
            hc->MaxHealth = 1e9f;
            hc->HitFX = {spark};
            hc->OnDamage.Add([this](const Strat_DamageInstance&) { ++listened; });
            hc->OnDamage.Add([this](const Strat_DamageInstance& d) { listened += d.Damage > 0; });
            line->targets.push_back(hc);
        }
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step(1.0f / 60);
    }
};

TEST_F(SteadyPlayTest, FramesOfPooledShotsHitsEffectsAndSoundsAllocateNothing) {
    Frames(300); // every pool, list and scratch buffer reaches its working size
    const int hitsBefore = line->hits;
    const size_t emittersBefore = SoundsManager::Sounds().size();
    bench::AllocationScope scope;
    Frames(120);
    const uint64_t allocations = scope.Count();
    // The scene really was busy while counting.
    EXPECT_EQ(line->hits - hitsBefore, 120 * 10);
    EXPECT_EQ(listened, 2 * line->hits);
    EXPECT_GT(emittersBefore, 10u);
    EXPECT_GT(world.System<SoundsState>().idleCount() + SoundsManager::Sounds().size(), 10u);
    EXPECT_EQ(allocations, 0u) << double(allocations) / 120 << " allocations per frame";
}

} // namespace
} // namespace strat
