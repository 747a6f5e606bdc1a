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

// GetComponent on an object with eight components, the wanted one last: the cost of a lookup by
// exact type, by a base class and by an interface the component implements.
class ILookupTarget {
public:
    virtual ~ILookupTarget() = default;
    virtual int Value() const = 0;
};
class LookupBase : public strat::Component {};
class LookupTarget final : public LookupBase, public ILookupTarget {
public:
    int Value() const override { return 1; }
};
template <int N>
class Filler : public strat::Component {};

strat::SceneObject* EightComponents(strat::World& world) {
    strat::SceneObject* o = world.CreateObject("o");
    o->AddComponent<Filler<0>>();
    o->AddComponent<Filler<1>>();
    o->AddComponent<Filler<2>>();
    o->AddComponent<Filler<3>>();
    o->AddComponent<Filler<4>>();
    o->AddComponent<Filler<5>>();
    o->AddComponent<Filler<6>>();
    o->AddComponent<LookupTarget>();
    return o;
}

template <class T>
void BM_GetComponent(benchmark::State& state) {
    strat::World world;
    strat::SceneObject* o = EightComponents(world);
    world.Step(1.0f / 60);
    for (auto _ : state) {
        T* t = o->GetComponent<T>();
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK_TEMPLATE(BM_GetComponent, LookupTarget)->Name("BM_GetComponent/exact");
BENCHMARK_TEMPLATE(BM_GetComponent, LookupBase)->Name("BM_GetComponent/base");
BENCHMARK_TEMPLATE(BM_GetComponent, ILookupTarget)->Name("BM_GetComponent/interface");

// Dereferencing a reference held to an interface (pools hold their copies this way).
void BM_InterfaceRefGet(benchmark::State& state) {
    strat::World world;
    strat::SceneObject* o = EightComponents(world);
    strat::Ref<ILookupTarget> ref(o->GetComponent<ILookupTarget>());
    for (auto _ : state) {
        ILookupTarget* t = ref.get();
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_InterfaceRefGet);
} // namespace

BENCHMARK_MAIN();
