// Physics stress benchmark: combatants moved by code every tick, each with a solid capsule and
// a radius-10 sight trigger, two teams (bench/shared/StressScene).
//
//   physics_bench                         Google Benchmark cases: ms per physics tick with
//                                         trigger events per tick, at 500 / 2,000 / 8,000
//                                         combatants on 200 x 200 m and at constant density
//   physics_bench --lines N...            one line per N: ms per physics tick and events per tick
//   physics_bench --peer N...             one line per N for the peer scene of
//                                         ../shared/peer, played by the game's own health
//                                         controllers, target finders, weapons and pooled
//                                         bullets, stepped like it: 600 frames of 1/60 s
//   options for both: --side=METRES (default 200; "density" keeps 500 per 200 x 200 m,
//                     "scaled" keeps 1,000 per 400 x 400 m: 4,000 on 800, 16,000 on 1,600),
//                     --frames=F (default 600), --capsule (capsule sights),
//                     --threads=T (pair-finding threads; default: the physics world's own)
//   With two or more counts, a last line gives the growth exponent of ms per frame (a least
//   squares fit of log ms against log N).
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/combat/Strat_BaseWeapon.h"
#include "game/combat/Strat_HealthController.h"
#include "game/combat/Strat_ProjPropagator.h"
#include "game/combat/Strat_Projectile.h"
#include "game/combat/Strat_TargetFinder.h"
#include "game/core/PoolManager.h"
#include "game/meta/GameManager.h"
#include "shared/AllocCounter.h"
#include "shared/StressScene.h"

#include <LinearMath/btAlignedAllocator.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

// ---- allocation counting: every operator new (shared/AllocCounter) and Bullet's allocator ----
namespace {
void* BulletAlloc(size_t n) {
    strat::bench::CountAllocation();
    return std::malloc(n);
}
void BulletFree(void* p) { std::free(p); }
} // namespace

namespace strat::bench {
namespace {

// ---------------------------------------------------------------- plain physics scene

int gThreads = 0; // 0: the physics world's default

void ApplyThreads(World& world) {
    if (gThreads > 0) world.System<PhysicsWorld>().SetWorkerThreads(gThreads);
}

struct Totals {
    double physicsMs = 0;
    long enters = 0, exits = 0, stays = 0, ticks = 0;
    uint64_t allocs = 0;
};

class PhysicsScene {
public:
    PhysicsScene(int count, float side, bool capsule, float step) {
        world.SetFixedDeltaTime(step);
        ApplyThreads(world);
        StressSceneOptions o;
        o.count = count;
        o.side = side;
        o.capsuleSight = capsule;
        BuildStressScene(world, o);
        dt = step;
    }
    void Step(Totals* t) {
        const uint64_t a0 = AllocationCount();
        world.Step(dt);
        if (!t) return;
        const auto& s = world.System<PhysicsWorld>().lastStep();
        t->allocs += AllocationCount() - a0;
        t->physicsMs += world.profile().lastMs[int(Phase::Physics)];
        t->enters += s.enters;
        t->exits += s.exits;
        t->stays += s.stays;
        t->ticks += world.profile().physicsStepsLastFrame;
    }
    World world;
    float dt;
};

constexpr int kWarmupTicks = 60; // the flood of first overlaps is not the steady state

void RunPhysicsCase(benchmark::State& state, float side) {
    const int n = int(state.range(0));
    PhysicsScene scene(n, side, false, 0.02f);
    for (int i = 0; i < kWarmupTicks; ++i) scene.Step(nullptr);
    Totals t;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        scene.Step(&t);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    const double ticks = double(std::max<long>(t.ticks, 1));
    state.counters["physics_ms"] = t.physicsMs / ticks;
    state.counters["enters"] = double(t.enters) / ticks;
    state.counters["exits"] = double(t.exits) / ticks;
    state.counters["stays"] = double(t.stays) / ticks;
    state.counters["allocs"] = double(t.allocs) / ticks;
    state.counters["side_m"] = side;
}

void BM_PhysicsTick(benchmark::State& state) { RunPhysicsCase(state, 200); }
void BM_PhysicsTickConstantDensity(benchmark::State& state) {
    RunPhysicsCase(state, SideAtDensity(int(state.range(0))));
}
BENCHMARK(BM_PhysicsTick)->Arg(500)->Arg(2000)->Arg(8000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhysicsTickConstantDensity)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(8000)
    ->Arg(32000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- the peer's scene
// The game's own combat parts: a Strat_HealthController per unit, a Strat_TargetFinder on its
// sight, a Strat_BaseWeapon firing pooled Strat_Projectile bullets with a straight mover. The
// only bench-side part is the owner's choice of target, which the unit classes make in the game.

struct PeerStats {
    long hits = 0, shots = 0, kills = 0;
};

constexpr float kThinkDt = 1.0f, kFireDt = 0.5f, kBulletSpeed = 30, kBulletLife = 1;
constexpr float kDamage = 10, kMaxHp = 100;

// The owner: re-chooses the nearest listed hostile once a second, lets go of one that left the
// sight, and pulls the trigger while it has a target. Units reset to full health instead of
// dying, as in the peer, so N stays constant.
class PeerGunner : public Component {
public:
    PeerStats* stats = nullptr;
    Strat_TargetFinder* finder = nullptr;
    Strat_BaseWeapon* weapon = nullptr;
    float thinkT = 0;
    float fireT = 0; // until the next trigger pull
    void OnTick() override {
        const float dt = world().time().deltaTime;
        thinkT -= dt;
        fireT -= dt;
        // The list is read only when it matters: at the once-a-second choice, and at a trigger
        // pull, to let go of a target that left the sight.
        const bool think = thinkT <= 0, fire = fireT <= 0;
        if (!think && !fire) return;
        const TargetList& listed = finder->Targets();
        Strat_HealthController* target = weapon->Target.get();
        if (think) {
            thinkT += kThinkDt;
            target = nullptr;
            float bd = std::numeric_limits<float>::max();
            const Vec3 o = object().position();
            for (const Ref<Strat_HealthController>& h : listed) {
                Strat_HealthController* hc = h.get();
                const Vec3 d = hc->object().position() - o;
                const float dd = glm::dot(d, d);
                if (dd < bd) {
                    bd = dd;
                    target = hc;
                }
            }
        } else if (target &&
                   std::none_of(listed.begin(), listed.end(), [target](const Ref<Strat_HealthController>& e) {
                       return e.get() == target;
                   })) {
            target = nullptr;
        }
        weapon->Target = target;
        if (!fire) return;
        // The peer's cadence: a pull every half second on a fixed phase, a shot when there is a
        // target. The weapon's own burst interval is a little shorter, so it never holds one back.
        fireT += kFireDt;
        if (!target) return;
        const size_t before = weapon->TSH.size();
        weapon->TryShoot();
        stats->shots += long(weapon->TSH.size() - before);
    }
};

long PeakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

double RunPeerScene(int n, float side, int frames, bool capsule) {
    const auto setup0 = std::chrono::steady_clock::now();
    World world;
    const float dt = 1.0f / 60;
    world.SetFixedDeltaTime(dt);
    world.CreateObject("GameManager")->AddComponent<GameManager>();
    PeerStats stats;
    StressSceneOptions o;
    o.count = n;
    o.side = side;
    o.capsuleSight = capsule;
    // Bullet layers the projectiles move to by side; each meets only the other team's bodies.
    const int bulletLayer[2] = {13, 14};
    world.SetLayerName(bulletLayer[0], "PlayerBullets");
    world.SetLayerName(bulletLayer[1], "EnemyBullets");

    SceneObject* bulletTemplate = world.CreateTemplate("Bullet");
    {
        auto* c = bulletTemplate->AddComponent<SphereCollider>();
        c->Radius = 0.15f;
        c->IsTrigger = true;
        auto* p = bulletTemplate->AddComponent<Strat_Projectile>();
        p->ContactsUntillDestroyed = 1;
        auto* m = bulletTemplate->AddComponent<Strat_ProjPropagator>();
        m->Velocity = kBulletSpeed;
        m->Lifetime = kBulletLife;
    }
    std::mt19937 rng(777);
    std::uniform_real_distribution<float> u01(0, 1);
    StressScene scene = BuildStressScene(world, o, [&](SceneObject& unit, SceneObject& sight, int team) {
        auto* hc = unit.AddComponent<Strat_HealthController>();
        hc->Team = team;
        hc->MaxHealth = hc->CurrentHealth = kMaxHp;
        hc->OnDamage += [hc, &stats](const Strat_DamageInstance&) {
            ++stats.hits;
            if (hc->CurrentHealth <= 0) {
                hc->CurrentHealth = hc->MaxHealth;
                ++stats.kills;
            }
        };
        auto* finder = sight.AddComponent<Strat_TargetFinder>();
        finder->Parent = hc;
        // The owner ticks before its weapon, so a trigger pull fires in the same frame.
        auto* gunner = unit.AddComponent<PeerGunner>();
        auto* weapon = unit.AddComponent<Strat_BaseWeapon>();
        weapon->Owner = hc;
        weapon->MuzzlePar = &unit;
        weapon->Damage = kDamage;
        weapon->BurstInterval = kFireDt * 0.9f;
        weapon->BurstShotCount = 1;
        weapon->ShotDelay = weapon->FlareDelay = 0.001f;
        weapon->MaxAngleToShoot = 360;
        weapon->BulletTemplate = bulletTemplate->GetComponent<Strat_Projectile>();
        gunner->stats = &stats;
        gunner->finder = finder;
        gunner->weapon = weapon;
        gunner->thinkT = u01(rng) * kThinkDt; // staggered once-per-second work
        gunner->fireT = u01(rng) * kFireDt;
    });
    PhysicsWorld& physics = world.System<PhysicsWorld>();
    ApplyThreads(world);
    for (int team = 0; team < 2; ++team)
        for (int layer = 0; layer < 32; ++layer)
            physics.SetLayerCollision(bulletLayer[team], layer, layer == scene.teamLayer[1 - team]);
    // The peer's pool size, made up front.
    const int pool = 2 * (n + 32);
    GameManager::Instance()->PoolManager->PopulateWith(ToolBox::PoolType::Bullets, bulletTemplate, pool);
    const double setupS = std::chrono::duration<double>(std::chrono::steady_clock::now() - setup0).count();

    std::vector<double> frameMs;
    frameMs.reserve(size_t(frames));
    double physicsMs = 0;
    long enters = 0, exits = 0;
    uint64_t allocsAfterWarmup = 0;
    const int warm = std::min(60, frames / 2);
    for (int f = 0; f < frames; ++f) {
        if (f == warm) allocsAfterWarmup = AllocationCount();
        const auto t0 = std::chrono::steady_clock::now();
        world.Step(dt);
        frameMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        physicsMs += world.profile().lastMs[int(Phase::Physics)];
        const auto& st = physics.lastStep();
        enters += st.enters;
        exits += st.exits;
    }
    // A bullet meets only hostile bodies and is used up by its first: its enter is a hit and its
    // exit follows when it goes back to the pool. The rest are sights, which the peer counts.
    const long sightEnters = enters - stats.hits, sightExits = exits - stats.hits;
    const uint64_t steadyAllocs = AllocationCount() - allocsAfterWarmup;
    double total = 0, steady = 0;
    for (int f = 0; f < frames; ++f) {
        total += frameMs[size_t(f)];
        if (f >= warm) steady += frameMs[size_t(f)];
    }
    std::vector<double> sorted = frameMs;
    std::sort(sorted.begin(), sorted.end());
    std::printf("strat N=%d ms_per_frame=%.3f enters=%ld hits=%ld steady_ms=%.3f p50_ms=%.3f max_ms=%.3f "
                "physics_ms=%.3f frames=%d setup_s=%.3f exits=%ld shots=%ld kills=%ld "
                "pool=%d side=%g sight=%s threads=%d allocs_per_frame=%.2f peak_rss_kb=%ld\n",
                n, total / frames, sightEnters, stats.hits, steady / (frames - warm),
                sorted[size_t(frames / 2)], sorted.back(), physicsMs / frames, frames, setupS, sightExits,
                stats.shots, stats.kills, pool, side, capsule ? "capsule" : "sphere", physics.workerThreads(),
                double(steadyAllocs) / (frames - warm), PeakRssKb());
    std::fflush(stdout);
    return total / frames;
}

double RunPhysicsLine(int n, float side, int frames, bool capsule) {
    PhysicsScene scene(n, side, capsule, 1.0f / 60);
    const int warm = std::min(60, frames / 2);
    for (int f = 0; f < warm; ++f) scene.Step(nullptr);
    Totals t;
    const auto t0 = std::chrono::steady_clock::now();
    for (int f = warm; f < frames; ++f) scene.Step(&t);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const double ticks = double(std::max<long>(t.ticks, 1));
    std::printf("strat-physics N=%d side=%g sight=%s threads=%d ms_per_tick=%.3f physics_ms_per_tick=%.3f "
                "enters_per_tick=%.2f "
                "exits_per_tick=%.2f stays_per_tick=%.1f allocs_per_tick=%.2f ticks=%ld peak_rss_kb=%ld\n",
                n, side, capsule ? "capsule" : "sphere", scene.world.System<PhysicsWorld>().workerThreads(),
                ms / ticks, t.physicsMs / ticks, double(t.enters) / ticks, double(t.exits) / ticks,
                double(t.stays) / ticks, double(t.allocs) / ticks, t.ticks, PeakRssKb());
    std::fflush(stdout);
    return ms / ticks;
}

// Least-squares slope of log ms against log N.
void PrintGrowth(const std::vector<int>& counts, const std::vector<double>& ms) {
    if (counts.size() < 2) return;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    const double k = double(counts.size());
    for (size_t i = 0; i < counts.size(); ++i) {
        const double x = std::log(double(counts[i])), y = std::log(std::max(ms[i], 1e-9));
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double slope = (k * sxy - sx * sy) / std::max(k * sxx - sx * sx, 1e-12);
    std::printf("growth ms_per_frame ~ N^%.2f over N=%d..%d\n", slope, counts.front(), counts.back());
    std::fflush(stdout);
}

} // namespace
} // namespace strat::bench

int main(int argc, char** argv) {
    btAlignedAllocSetCustom(BulletAlloc, BulletFree);
    bool lines = false, peer = false, capsule = false, density = false, scaled = false;
    float side = 200;
    int frames = 600;
    std::vector<int> counts;
    std::vector<char*> rest = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--lines")
            lines = true;
        else if (a == "--peer")
            peer = true;
        else if (a == "--capsule")
            capsule = true;
        else if (a == "--side=density")
            density = true;
        else if (a == "--side=scaled")
            scaled = true;
        else if (a.rfind("--threads=", 0) == 0)
            strat::bench::gThreads = std::max(1, std::atoi(a.c_str() + 10));
        else if (a.rfind("--side=", 0) == 0)
            side = std::strtof(a.c_str() + 7, nullptr);
        else if (a.rfind("--frames=", 0) == 0)
            frames = std::max(2, std::atoi(a.c_str() + 9));
        else if ((lines || peer) && a[0] != '-')
            counts.push_back(std::atoi(a.c_str()));
        else
            rest.push_back(argv[i]);
    }
    if (lines || peer) {
        if (counts.empty()) counts = {500, 2000, 8000};
        std::vector<double> ms;
        for (int n : counts) {
            const float s = density  ? strat::bench::SideAtDensity(n)
                            : scaled ? strat::bench::SideAtDensity(n, 1000, 400)
                                     : side;
            ms.push_back(peer ? strat::bench::RunPeerScene(n, s, frames, capsule)
                              : strat::bench::RunPhysicsLine(n, s, frames, capsule));
        }
        strat::bench::PrintGrowth(counts, ms);
        return 0;
    }
    int rc = int(rest.size());
    benchmark::Initialize(&rc, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
