// Physics stress benchmark: combatants moved by code every tick, each with a solid capsule and
// a radius-10 sight trigger, two teams (bench/shared/StressScene).
//
//   physics_bench                         Google Benchmark cases: ms per physics tick with
//                                         trigger events per tick, at 500 / 2,000 / 8,000
//                                         combatants on 200 x 200 m and at constant density
//   physics_bench --lines N...            one line per N: ms per physics tick and events per tick
//   physics_bench --peer N...             one line per N for the peer scene of
//                                         ../shared/peer (sight lists, retargeting, pooled
//                                         bullets), stepped like it: 600 frames of 1/60 s
//   options for both: --side=METRES (default 200; "density" keeps 500 per 200 x 200 m),
//                     --frames=F (default 600), --capsule (capsule sights)
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "shared/AllocCounter.h"
#include "shared/StressScene.h"

#include <LinearMath/btAlignedAllocator.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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

struct Totals {
    double physicsMs = 0;
    long enters = 0, exits = 0, stays = 0, ticks = 0;
    uint64_t allocs = 0;
};

class PhysicsScene {
public:
    PhysicsScene(int count, float side, bool capsule, float step) {
        world.SetFixedDeltaTime(step);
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

struct PeerStats {
    long enters = 0, exits = 0, hostileEnters = 0, shots = 0, hits = 0, kills = 0;
};

constexpr float kThinkDt = 1.0f, kFireDt = 0.5f, kBulletSpeed = 30, kBulletLife = 1;
constexpr int kDamage = 10, kMaxHp = 100;

class PeerUnit;

class PeerBullet : public Component {
public:
    PeerStats* stats = nullptr;
    int team = 0;
    bool live = false;
    float life = 0;
    Vec3 dir{0}, park{0};
    void OnTriggerEnter(Collider& c) override;
};

class PeerUnit : public Component {
public:
    PeerStats* stats = nullptr;
    struct Pools* pools = nullptr;
    int team = 0;
    int hp = kMaxHp;
    float thinkT = 0, fireT = 0;
    std::vector<PeerUnit*> hostiles;
    PeerUnit* target = nullptr;
    void TakeDamage(int d) {
        hp -= d;
        if (hp <= 0) {
            hp = kMaxHp;
            ++stats->kills;
        }
    }
    void OnPhysicsTick() override;
};

// Forwards the sight's reports to its unit, as the peer's signal connections do.
class PeerSight : public Component {
public:
    PeerUnit* unit = nullptr;
    void OnTriggerEnter(Collider& c) override {
        ++unit->stats->enters;
        if (auto* u = c.object().GetComponent<PeerUnit>(); u && u->team != unit->team) {
            ++unit->stats->hostileEnters;
            unit->hostiles.push_back(u);
        }
    }
    void OnTriggerExit(Collider& c) override {
        ++unit->stats->exits;
        if (auto* u = c.object().GetComponent<PeerUnit>(); u && u->team != unit->team) {
            std::erase(unit->hostiles, u);
            if (unit->target == u) unit->target = nullptr;
        }
    }
};

struct Pools {
    std::vector<PeerBullet*> free[2];
    std::vector<PeerBullet*> active;
};

void PeerBullet::OnTriggerEnter(Collider& c) {
    if (!live) return;
    if (auto* u = c.object().GetComponent<PeerUnit>(); u && u->team != team) {
        live = false; // parked by the pool loop next tick
        ++stats->hits;
        u->TakeDamage(kDamage);
    }
}

void PeerUnit::OnPhysicsTick() {
    const float dt = world().time().fixedDeltaTime;
    thinkT -= dt;
    if (thinkT <= 0) {
        thinkT += kThinkDt;
        PeerUnit* best = nullptr;
        float bd = std::numeric_limits<float>::max();
        const Vec3 o = object().position();
        for (PeerUnit* h : hostiles) {
            const Vec3 d = h->object().position() - o;
            const float dd = glm::dot(d, d);
            if (dd < bd) {
                bd = dd;
                best = h;
            }
        }
        target = best;
    }
    fireT -= dt;
    if (fireT <= 0) {
        fireT += kFireDt;
        if (target && !pools->free[team].empty()) {
            PeerBullet* b = pools->free[team].back();
            pools->free[team].pop_back();
            const Vec3 from = object().position();
            Vec3 d = target->object().position() - from;
            d.y = 0;
            if (glm::dot(d, d) < 1e-8f) d = {1, 0, 0};
            b->dir = glm::normalize(d);
            b->life = kBulletLife;
            b->live = true;
            b->object().SetPosition(from);
            pools->active.push_back(b);
            ++stats->shots;
        }
    }
}

// Flies live bullets and parks spent ones, first thing in each tick like the peer's bench node.
class BulletFlight : public Component {
public:
    Pools* pools = nullptr;
    void OnPhysicsTick() override {
        const float dt = world().time().fixedDeltaTime;
        auto& a = pools->active;
        for (size_t i = 0; i < a.size();) {
            PeerBullet* b = a[i];
            b->life -= dt;
            if (!b->live || b->life <= 0) {
                b->live = false;
                b->object().SetPosition(b->park);
                a[i] = a.back();
                a.pop_back();
                pools->free[b->team].push_back(b);
            } else {
                b->object().Translate(b->dir * (kBulletSpeed * dt));
                ++i;
            }
        }
    }
};

long PeakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void RunPeerScene(int n, float side, int frames, bool capsule) {
    const auto setup0 = std::chrono::steady_clock::now();
    World world;
    const float dt = 1.0f / 60;
    world.SetFixedDeltaTime(dt);
    PeerStats stats;
    Pools pools;
    // The flight loop runs before the units' ticks: it is created first.
    SceneObject* benchObject = world.CreateObject("Bench");
    benchObject->AddComponent<BulletFlight>()->pools = &pools;
    StressSceneOptions o;
    o.count = n;
    o.side = side;
    o.capsuleSight = capsule;
    std::mt19937 rng(777);
    std::uniform_real_distribution<float> u01(0, 1);
    StressScene scene = BuildStressScene(world, o, [&](SceneObject& unit, SceneObject& sight, int team) {
        auto* pu = unit.AddComponent<PeerUnit>();
        pu->stats = &stats;
        pu->pools = &pools;
        pu->team = team;
        pu->thinkT = u01(rng) * kThinkDt; // staggered once-per-second work
        pu->fireT = u01(rng) * kFireDt;
        pu->hostiles.reserve(256); // the bench's own lists should not show up as allocations
        sight.AddComponent<PeerSight>()->unit = pu;
    });
    const int bulletLayer[2] = {13, 14};
    PhysicsWorld& physics = world.System<PhysicsWorld>();
    for (int team = 0; team < 2; ++team)
        for (int layer = 0; layer < 32; ++layer)
            physics.SetLayerCollision(bulletLayer[team], layer, layer == scene.teamLayer[1 - team]);
    int parked = 0;
    for (int team = 0; team < 2; ++team)
        for (int i = 0; i < n + 32; ++i) {
            SceneObject* b = world.CreateObject("Bullet");
            b->SetLayer(bulletLayer[team]);
            auto* c = b->AddComponent<SphereCollider>();
            c->Radius = 0.15f;
            c->IsTrigger = true;
            auto* pb = b->AddComponent<PeerBullet>();
            pb->stats = &stats;
            pb->team = team;
            pb->park = {float(parked % 128) * 2, -1000, float(parked / 128) * 2};
            ++parked;
            b->SetPosition(pb->park);
            pools.free[team].push_back(pb);
        }
    const double setupS = std::chrono::duration<double>(std::chrono::steady_clock::now() - setup0).count();

    std::vector<double> frameMs;
    frameMs.reserve(size_t(frames));
    double physicsMs = 0;
    uint64_t allocsAfterWarmup = 0;
    const int warm = std::min(60, frames / 2);
    for (int f = 0; f < frames; ++f) {
        if (f == warm) allocsAfterWarmup = AllocationCount();
        const auto t0 = std::chrono::steady_clock::now();
        world.Step(dt);
        frameMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        physicsMs += world.profile().lastMs[int(Phase::Physics)];
    }
    const uint64_t steadyAllocs = AllocationCount() - allocsAfterWarmup;
    double total = 0, steady = 0;
    for (int f = 0; f < frames; ++f) {
        total += frameMs[size_t(f)];
        if (f >= warm) steady += frameMs[size_t(f)];
    }
    std::vector<double> sorted = frameMs;
    std::sort(sorted.begin(), sorted.end());
    std::printf("strat N=%d ms_per_frame=%.3f enters=%ld hits=%ld steady_ms=%.3f p50_ms=%.3f max_ms=%.3f "
                "physics_ms=%.3f frames=%d setup_s=%.3f exits=%ld hostile_enters=%ld shots=%ld kills=%ld "
                "pool=%d side=%g sight=%s allocs_per_frame=%.2f peak_rss_kb=%ld\n",
                n, total / frames, stats.enters, stats.hits, steady / (frames - warm),
                sorted[size_t(frames / 2)], sorted.back(), physicsMs / frames, frames, setupS, stats.exits,
                stats.hostileEnters, stats.shots, stats.kills, parked, side, capsule ? "capsule" : "sphere",
                double(steadyAllocs) / (frames - warm), PeakRssKb());
    std::fflush(stdout);
}

void RunPhysicsLine(int n, float side, int frames, bool capsule) {
    PhysicsScene scene(n, side, capsule, 1.0f / 60);
    const int warm = std::min(60, frames / 2);
    for (int f = 0; f < warm; ++f) scene.Step(nullptr);
    Totals t;
    const auto t0 = std::chrono::steady_clock::now();
    for (int f = warm; f < frames; ++f) scene.Step(&t);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const double ticks = double(std::max<long>(t.ticks, 1));
    std::printf(
        "strat-physics N=%d side=%g sight=%s ms_per_tick=%.3f physics_ms_per_tick=%.3f enters_per_tick=%.2f "
        "exits_per_tick=%.2f stays_per_tick=%.1f allocs_per_tick=%.2f ticks=%ld peak_rss_kb=%ld\n",
        n, side, capsule ? "capsule" : "sphere", ms / ticks, t.physicsMs / ticks, double(t.enters) / ticks,
        double(t.exits) / ticks, double(t.stays) / ticks, double(t.allocs) / ticks, t.ticks, PeakRssKb());
    std::fflush(stdout);
}

} // namespace
} // namespace strat::bench

int main(int argc, char** argv) {
    btAlignedAllocSetCustom(BulletAlloc, BulletFree);
    bool lines = false, peer = false, capsule = false, density = false;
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
        for (int n : counts) {
            const float s = density ? strat::bench::SideAtDensity(n) : side;
            if (peer)
                strat::bench::RunPeerScene(n, s, frames, capsule);
            else
                strat::bench::RunPhysicsLine(n, s, frames, capsule);
        }
        return 0;
    }
    int rc = int(rest.size());
    benchmark::Initialize(&rc, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
