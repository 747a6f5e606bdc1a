// 2,000 animated soldiers: a walk blend on the base layer cross-fading to a run, and an upper
// body layer at part weight. Counters: heap allocations per steady frame (every form of
// operator new is counted by bench/shared/AllocCounter), and the time per animator.
#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/core/World.h"
#include "engine/render/Renderer.h"
#include "shared/AllocCounter.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace strat {
namespace {

constexpr int kSoldiers = 2000;

// Builds a looping clip from four numbers: {0} is the swing, {1} the raised body height, {2} the
// length and {3} its half; doubled braces are literal ones. Cycle(25, 0.05f, 1) swings LegL from
// 25 to -25 at 0.5 and back at 1, LegR the opposite way, while Body rises from 1 to 1.05. First
// and last keys match, so the loop has no jump.
Json Cycle(float swing, float lift, float length) {
    return Json::parse(fmt::format(R"({{ "length": {2}, "loop": true, "tracks": [
      {{ "path": "LegL", "property": "rotation", "interpolation": "smooth",
        "keys": [[0, [{0}, 0, 0]], [{3}, [-{0}, 0, 0]], [{2}, [{0}, 0, 0]]] }},
      {{ "path": "LegR", "property": "rotation", "interpolation": "smooth",
        "keys": [[0, [-{0}, 0, 0]], [{3}, [{0}, 0, 0]], [{2}, [-{0}, 0, 0]]] }},
      {{ "path": "Body", "property": "position", "keys": [[0, [0, 1, 0]], [{3}, [0, {1}, 0]], [{2}, [0, 1, 0]]] }} ] }})",
                                   swing, 1 + lift, length, length / 2));
}

// Load errors are gathered over all clips and the controller, then printed; they do not stop the
// benchmark.
void AddAssets(AnimationSystem& sys) {
    std::vector<LoadError> errors;
    sys.AddClip("Idle", Cycle(2, 0.01f, 2), errors);
    sys.AddClip("Walk", Cycle(25, 0.05f, 1), errors);
    sys.AddClip("Run", Cycle(45, 0.1f, 0.6f), errors);
    sys.AddClip("Aim", Json::parse(R"({ "tracks": [
        { "path": "Body/ArmR", "property": "rotation", "keys": [[0, [-80, 0, 0]]] },
        { "path": "Body/Gun", "property": "material:_DissolveAmount", "keys": [[0, 0]] } ] })"),
                errors);
    sys.AddClip("Shoot", Json::parse(R"({ "length": 0.2, "loop": true, "tracks": [
        { "path": "Body/ArmR", "property": "rotation", "keys": [[0, [-80, 0, 0]], [0.05, [-95, 0, 0]], [0.2, [-80, 0, 0]]] },
        { "path": "Body/ArmR", "property": "position", "keys": [[0, [0.3, 0.4, 0]], [0.05, [0.3, 0.4, -0.1]], [0.2, [0.3, 0.4, 0]]] } ] })"),
                errors);
    // The benchmark sets neither "Run" nor "shoot", so these transitions do not start the fades;
    // the CrossFade calls do.
    sys.AddController("Soldier", Json::parse(R"({
      "parameters": { "Move": "float", "Run": "bool", "shoot": "trigger" },
      "layers": [
        { "name": "Legs", "states": {
            "move": { "blend": "Move", "clips": [ { "clip": "Idle", "at": 0 }, { "clip": "Walk", "at": 1 } ] },
            "run": { "clip": "Run" } },
          "transitions": [ { "from": "move", "to": "run", "duration": 0.2, "conditions": [ { "parameter": "Run" } ] } ] },
        { "name": "Upper", "weight": 0.7, "states": { "aim": { "clip": "Aim" }, "shoot": { "clip": "Shoot" } },
          "transitions": [ { "from": "aim", "to": "shoot", "duration": 0.1, "conditions": [ { "parameter": "shoot" } ] } ] } ] })"),
                      errors);
    for (const LoadError& e : errors) std::fprintf(stderr, "%s\n", e.Format().c_str());
}

void BM_AnimateSoldiers(benchmark::State& state) {
    World world;
    AnimationSystem& sys = world.System<AnimationSystem>();
    AddAssets(sys);
    std::vector<Animator*> animators;
    // The object names and nesting must match the track paths in the clips: "Body/ArmR" is found
    // as ArmR under Body. Gun gets a renderer because the Aim clip animates a material property on
    // it.
    for (int i = 0; i < kSoldiers; ++i) {
        SceneObject* root = world.CreateObject("Soldier");
        SceneObject* body = world.CreateObject("Body", root);
        world.CreateObject("LegL", root);
        world.CreateObject("LegR", root);
        world.CreateObject("ArmR", body);
        world.CreateObject("Gun", body)->AddComponent<MeshRenderer>();
        Animator* a = root->AddComponent<Animator>();
        a->SetController("Soldier");
        a->SetFloat("Move", float(i % 10) / 10);
        animators.push_back(a);
    }
    world.Step(1.0f / 60);
    // Every soldier mid-fade on both layers for the whole run.
    for (Animator* a : animators) {
        a->CrossFade("run", 1e6f, 0);
        a->CrossFade("shoot", 1e6f, 1);
    }
    // Looked up once so that the timed loop skips the search by name. One id serves every animator
    // because they share the "Soldier" controller.
    const int move = animators.front()->ParameterId("Move");
    // Untimed warm-up, so that first-use allocations stay out of the steady count.
    for (int i = 0; i < 30; ++i) world.Step(1.0f / 60);
    long long allocations = 0, frames = 0;
    for (auto _ : state) {
        const long long before = static_cast<long long>(bench::AllocationCount());
        // Shifts each soldier's blend value every frame, so no frame repeats the last one's
        // parameters: soldier 3 gets 0.3, then 0.4, and soldier 9 goes from 0.9 to 0. These writes
        // lie inside the allocation count too.
        for (size_t i = 0; i < animators.size(); ++i)
            animators[i]->SetFloat(move, float((frames + i) % 10) / 10);
        world.Step(1.0f / 60);
        allocations += static_cast<long long>(bench::AllocationCount()) - before;
        ++frames;
    }
    // A finished fade would mean a different load was timed, so the result is rejected. The first
    // animator can speak for the rest, as all were given the same fades and steps.
    if (!animators.front()->InTransition(0) || !animators.front()->InTransition(1))
        state.SkipWithError("the cross-fades ended early");
    state.counters["allocs_per_frame"] = double(allocations) / double(std::max(frames, 1LL));
    // The rate counts 2,000 animators per iteration, and inverting it gives seconds per animator:
    // a frame of 1 ms shows as 500 ns.
    state.counters["per_animator"] = benchmark::Counter(
        double(kSoldiers), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AnimateSoldiers)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace strat

BENCHMARK_MAIN();
