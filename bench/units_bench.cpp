// The shipped units in a long fight on a 200 x 200 field: 300 enemy walkers on paths across the
// field through a band of 60 turrets, all of them hard to kill so the fight stays busy: walking,
// choosing, chasing, turning, firing pooled bullets, hits, walk loops and hit sounds.
// Counters: heap allocations per steady frame (bench/shared/AllocCounter), the enemies still
// walking, and the live shots.
#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"
#include "engine/nav/NavGeometry.h"
#include "engine/nav/NavMeshSystem.h"
#include "engine/render/Camera.h"
#include "game/combat/Strat_HealthController.h"
#include "game/core/PoolManager.h"
#include "game/core/SoundsManager.h"
#include "game/meta/GameManager.h"
#include "game/units/Strat_BaseGunnerEnemy.h"
#include "game/units/Strat_SoldierTurret.h"
#include "shared/AllocCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace strat {
namespace {

constexpr int kEnemies = 300;
constexpr int kTurrets = 60;
constexpr float kDt = 1.0f / 60;

struct Fight {
    std::unique_ptr<World> world;
    std::vector<Strat_BaseGunnerEnemy*> enemies;

    Fight() {
        WorldConfig config;
        config.contentDir = STRAT_SOURCE_DIR "/content";
        world = std::make_unique<World>(config);
        World& w = *world;
        w.random().Seed(11);
        w.CreateObject("GameManager")->AddComponent<GameManager>();
        w.System<AudioSystem>().UseSilentClock();
        SceneObject* cam = w.CreateObject("Camera");
        cam->SetTag("MainCamera");
        cam->AddComponent<Camera>();
        using SM = SoundsManager;
        auto* sounds = w.CreateObject("Sounds")->AddComponent<SM>();
        sounds->soundEmitterTemplate = w.Template("SoundEmitter");
        sounds->Groups = {{"characters",
                           {SM::SoundBank{"enemyWalk", {SM::SoundClip{"footsteps", 0.9f}}},
                            SM::SoundBank{"damage", {SM::SoundClip{"hit"}}},
                            SM::SoundBank{"death", {SM::SoundClip{"deathThud"}}}}},
                          {"fx", {SM::SoundBank{"shot", {SM::SoundClip{"gunshot"}}}}}};

        SceneObject* ground = w.CreateObject("Ground");
        auto* g = ground->AddComponent<NavGeometry>();
        g->Shape = NavGeometryShape::Plane;
        g->Size = {200, 0, 200};
        if (!w.System<NavMeshSystem>().Bake(NavSettings{})) std::abort();

        // Copies made in advance, as a level's loading would: the bench measures play, not growth.
        auto& pools = *GameManager::Instance()->PoolManager;
        pools.PopulateWith(ToolBox::PoolType::Bullets, w.Template("Bullet"), 800);
        pools.PopulateWith(ToolBox::PoolType::Bullets, w.Template("MuzzleFlash"), 200);
        pools.PopulateWith(ToolBox::PoolType::Fx, w.Template("HitSpark"), 300);
        pools.PopulateWith(ToolBox::PoolType::Fx, w.Template("HitBlood"), 300);

        // Turrets in two rows across the middle, facing the enemies' side.
        SceneObject* turretT = w.Template("Turret");
        for (int i = 0; i < kTurrets; ++i) {
            const Vec3 at{-88 + float(i % 30) * 6.0f, 0, i < 30 ? -4.0f : 4.0f};
            SceneObject* t = w.Instantiate(*turretT, at, math::Euler(0, 180, 0));
            t->GetComponent<Strat_HealthController>()->MaxHealth = 1e9f;
        }
        // Enemies come from the pool as a wave sends them, on paths from one side to the other.
        SceneObject* walkerT = w.Template("EnemyWalker");
        for (int i = 0; i < kEnemies; ++i) {
            const float x = -90 + float(i % 60) * 3.0f, z = -30 + float(i / 60) * 3.0f;
            SceneObject* o = pools.Spawn(ToolBox::PoolType::Enemies, walkerT, {x, 0, z}, Quat(1, 0, 0, 0));
            auto* e = o->GetComponent<Strat_BaseGunnerEnemy>();
            e->SpawnAtPoint({x, 0, z});
            e->SetPath({{x, 0, -12}, {x + 5, 0, 0}, {x, 0, 40}, {x, 0, 90}});
            e->SetDamage(0.01f);
            e->SetHealth(1e9f);
            enemies.push_back(e);
        }
    }
    void Step(int frames) {
        for (int i = 0; i < frames; ++i) world->Step(kDt);
    }
};

void BM_UnitsFight(benchmark::State& state) {
    Fight f;
    f.Step(1500); // the enemies reach the turrets; pools, emitters and searches settle
    long long allocations = 0, frames = 0;
    for (auto _ : state) {
        const bench::AllocationScope scope;
        f.world->Step(kDt);
        allocations += static_cast<long long>(scope.Count());
        ++frames;
    }
    int walking = 0;
    for (const Strat_BaseGunnerEnemy* e : f.enemies) walking += e->pthid < int(e->TrgPoint.size());
    int shots = 0;
    f.world->ForEachObject([&](SceneObject& o) {
        shots += !o.isTemplate() && o.activeInTree() && o.name().rfind("Bullet_", 0) == 0;
    });
    state.counters["allocs_per_frame"] = double(allocations) / double(std::max(frames, 1LL));
    state.counters["walking"] = walking;
    state.counters["shots_in_flight"] = shots;
    state.counters["sounds"] = double(SoundsManager::Sounds().size());
}
BENCHMARK(BM_UnitsFight)->Unit(benchmark::kMillisecond)->Iterations(600);

} // namespace
} // namespace strat

BENCHMARK_MAIN();
