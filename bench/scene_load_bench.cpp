// Loading the first mission's levels from the shipped content, headless.
//   BM_FirstLoad   a fresh world opens the level: templates read, scene parsed and built, the
//                  navigation mesh built, then the first frame. The baked layers are kept per
//                  process, so after the first round only the first-ever bake is missing.
//   BM_Reload      the open level is loaded again, as a restart from a checkpoint does: the
//                  parsed scene file is reused, and the baked layers of every tile whose
//                  input was seen before.
// Counter: heap allocations per load (bench/shared/AllocCounter).
#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"
#include "shared/AllocCounter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace strat {
namespace {

const char* const kLevels[] = {"Mission1_Level1", "Mission1_Level2"};
constexpr float kDt = 1.0f / 60;

std::unique_ptr<World> OpenWorld() {
    WorldConfig config;
    config.contentDir = STRAT_SOURCE_DIR "/content";
    auto world = std::make_unique<World>(config);
    world->System<AudioSystem>().UseSilentClock();
    return world;
}

void Load(World& w, const char* scene) {
    if (!w.LoadSceneNow(scene)) std::abort();
    w.Step(kDt);
}

void BM_FirstLoad(benchmark::State& state) {
    const char* scene = kLevels[state.range(0)];
    state.SetLabel(scene);
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<World> w = OpenWorld();
        state.ResumeTiming();
        Load(*w, scene);
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstLoad)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

void BM_Reload(benchmark::State& state) {
    const char* scene = kLevels[state.range(0)];
    state.SetLabel(scene);
    std::unique_ptr<World> w = OpenWorld();
    Load(*w, scene);
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t before = bench::AllocationCount();
        Load(*w, scene);
        allocations += bench::AllocationCount() - before;
    }
    state.counters["allocs/load"] =
        benchmark::Counter(double(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Reload)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace strat

BENCHMARK_MAIN();
