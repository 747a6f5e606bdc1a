// One world step over many objects with a ticking component: the cost of the frame loop itself.
#include "engine/core/World.h"

#include <benchmark/benchmark.h>

namespace {
class Spinner : public strat::Component {
public:
    float angle = 0;
    void OnTick() override {
        angle += 90.0f * world().time().deltaTime;
        object().SetLocalRotation(strat::math::Euler(0, angle, 0));
    }
};

void BM_WorldStep(benchmark::State& state) {
    strat::World world;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) world.CreateObject("o")->AddComponent<Spinner>();
    world.Step(1.0f / 60); // starts
    for (auto _ : state) world.Step(1.0f / 60);
    // Seconds per component tick, printed with an SI prefix ("56n" is 56 ns).
    state.counters["per_component_tick"] = benchmark::Counter(
        double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WorldStep)->Arg(10000)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
