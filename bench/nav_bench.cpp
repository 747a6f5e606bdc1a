// Navigation on a 200 x 200 field with 50 carved obstacles: the bake of that level, frames of 500
// and 2,000 agents walking to random destinations (each given a new one when it arrives), and a
// frame in which an obstacle comes or goes.
// Counters: heap allocations per frame (every operator new, bench/shared/AllocCounter), and the mesh's size.
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavGeometry.h"
#include "engine/nav/NavMeshSystem.h"
#include "engine/nav/NavObstacle.h"
#include "shared/AllocCounter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace strat {
namespace {

constexpr float kField = 200;
constexpr int kObstacles = 50;

struct Level {
    World world;
    NavMeshSystem& nav = world.System<NavMeshSystem>();
    Random random{7};

    Level() {
        SceneObject* ground = world.CreateObject("Ground");
        auto* g = ground->AddComponent<NavGeometry>();
        g->Shape = NavGeometryShape::Plane;
        g->Size = {kField, 0, kField};
        for (int i = 0; i < kObstacles; ++i) {
            SceneObject* o = world.CreateObject("Obstacle");
            o->SetPosition({random.Range(-90.0f, 90.0f), 1, random.Range(-90.0f, 90.0f)});
            o->SetRotation(math::Euler(0, random.Range(0.0f, 180.0f), 0));
            auto* ob = o->AddComponent<NavObstacle>();
            ob->Shape = i % 3 == 0 ? NavObstacleShape::Cylinder : NavObstacleShape::Box;
            ob->Size = {random.Range(1.0f, 6.0f), 2, random.Range(1.0f, 6.0f)};
            ob->Radius = random.Range(0.5f, 2.5f);
        }
    }
    Vec3 RandomPoint() {
        for (;;) {
            Vec3 hit;
            if (nav.SamplePosition({random.Range(-98.0f, 98.0f), 0, random.Range(-98.0f, 98.0f)}, 2, hit))
                return hit;
        }
    }
};

void BM_NavBake(benchmark::State& state) {
    Level level;
    for (auto _ : state) {
        if (!level.nav.Bake(NavSettings{})) state.SkipWithError("bake failed");
    }
    const NavBakeStats& s = level.nav.lastBake();
    state.counters["tiles"] = double(s.tilesX * s.tilesZ);
    state.counters["polygons"] = double(s.polygons);
}
BENCHMARK(BM_NavBake)->Unit(benchmark::kMillisecond);

void BM_NavAgents(benchmark::State& state) {
    Level level;
    level.nav.Bake(NavSettings{});
    const int n = int(state.range(0));
    std::vector<NavAgent*> agents;
    agents.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        SceneObject* o = level.world.CreateObject("Agent");
        o->SetPosition(level.RandomPoint());
        auto* a = o->AddComponent<NavAgent>();
        a->Speed = level.random.Range(3.0f, 4.0f);
        a->SetDestination(level.RandomPoint());
        agents.push_back(a);
    }
    // The driver: a new destination for whoever has arrived, as game code would do in its tick.
    std::vector<Vec3> targets;
    targets.reserve(size_t(n));
    auto frame = [&] {
        for (NavAgent* a : agents)
            if (!a->hasPath() && !a->pathPending()) a->SetDestination(level.RandomPoint());
        level.world.Step(1.0f / 60);
    };
    for (int i = 0; i < 300; ++i) frame(); // everyone under way, lists grown
    long long allocations = 0, frames = 0;
    for (auto _ : state) {
        const long long before = static_cast<long long>(bench::AllocationCount());
        frame();
        allocations += static_cast<long long>(bench::AllocationCount()) - before;
        ++frames;
    }
    state.counters["allocs_per_frame"] = double(allocations) / double(std::max(frames, 1LL));
    int walking = 0;
    for (NavAgent* a : agents) walking += a->hasPath();
    state.counters["walking"] = walking;
}
BENCHMARK(BM_NavAgents)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

// One carving obstacle switched on or off every frame: the frame pays for its tiles' rebuild.
void BM_NavObstacleToggle(benchmark::State& state) {
    Level level;
    level.nav.Bake(NavSettings{});
    NavObstacle* ob = level.world.FindComponent<NavObstacle>();
    for (auto _ : state) {
        ob->SetEnabled(!ob->enabled());
        level.world.Step(1.0f / 60);
    }
    if (!level.nav.upToDate()) state.SkipWithError("tiles left to rebuild");
}
BENCHMARK(BM_NavObstacleToggle)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace strat

BENCHMARK_MAIN();
