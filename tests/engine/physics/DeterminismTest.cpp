// A seeded stress scene must report the same trigger events in the same order in two worlds at
// different addresses (delivery never depends on pointers or hash order), and with one thread
// or several finding the pairs.
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "shared/StressScene.h"

#include <gtest/gtest.h>

namespace strat {
namespace {

// Folds every report it hears, with who heard it and when, into one hash.
class EventHasher : public Component {
public:
    static inline uint64_t* hash = nullptr;
    static inline long* events = nullptr;
    int index = 0;
    void Mix(uint64_t kind, const Collider& other) {
        const uint64_t otherIndex = std::hash<std::string>()(other.object().name());
        *hash = (*hash ^ (kind * 0x9E3779B97F4A7C15ull + uint64_t(index) * 1315423911ull + otherIndex +
                          uint64_t(world().time().frameCount))) *
                1099511628211ull;
        ++*events;
    }
    void OnTriggerEnter(Collider& c) override { Mix(1, c); }
    void OnTriggerExit(Collider& c) override { Mix(2, c); }
};

struct Events {
    uint64_t hash = 1469598103934665603ull;
    long events = 0;
};

// `convoys`: some units ride on moving objects of their own without colliders, so that poses the
// sync reads share stale ancestors across the parts it is cut into.
Events RunScene(int frames, int threads = 1, int count = 300, float side = 120, bool convoys = false) {
    Events run;
    EventHasher::hash = &run.hash;
    EventHasher::events = &run.events;
    {
        World world;
        world.System<PhysicsWorld>().SetWorkerThreads(threads);
        bench::StressSceneOptions opts;
        opts.count = count;
        opts.side = side;
        int next = 0;
        const bench::StressScene scene =
            bench::BuildStressScene(world, opts, [&](SceneObject& unit, SceneObject& sight, int) {
                unit.SetName("unit" + std::to_string(next));
                sight.AddComponent<EventHasher>()->index = next++;
            });
        // Meshes go through the narrow phase that stays on the calling thread: trigger boxes
        // the units walk through, and solid ones on team 0's layer that team 1's sights see.
        for (int k = 0; k < 8; ++k) {
            SceneObject* o = world.CreateObject("mesh" + std::to_string(k));
            o->SetStatic(true);
            o->SetPosition({-28.0f + 8.0f * float(k), 1, float(k % 3) * 16 - 16});
            o->SetLocalScale(Vec3(6));
            auto* mesh = o->AddComponent<MeshCollider>();
            mesh->Mesh = "cube";
            mesh->IsTrigger = k % 2 == 0;
            if (mesh->IsTrigger)
                o->AddComponent<EventHasher>()->index = 100000 + k;
            else
                o->SetLayer(scene.teamLayer[0]);
        }
        std::vector<SceneObject*> carriers;
        if (convoys) {
            for (int k = 0; k < 8; ++k) carriers.push_back(world.CreateObject("convoy" + std::to_string(k)));
            for (size_t u = 0; u < scene.units.size(); u += 37) scene.units[u]->SetParent(carriers[u % 8]);
        }
        for (int i = 0; i < frames; ++i) {
            for (size_t k = 0; k < carriers.size(); ++k)
                carriers[k]->SetPosition({std::sin(float(i + int(k))), 0, std::cos(float(i * 2 + int(k)))});
            // An edited sight takes the sync's full path, beside the many proxies that only moved.
            auto* edited = scene.sights[size_t(i * 7) % scene.sights.size()]->GetComponent<SphereCollider>();
            edited->Radius = edited->Radius > 8 ? 6.0f : 10.0f;
            world.Step(1.0f / 60.0f);
        }
    }
    EventHasher::hash = nullptr;
    EventHasher::events = nullptr;
    return run;
}

TEST(PhysicsDeterminism, SameSeedSameEventsInTheSameOrder) {
    const Events first = RunScene(240);
    std::vector<char> shift(4096 * 7); // the second world's objects land at other addresses
    const Events second = RunScene(240);
    EXPECT_EQ(first.hash, second.hash);
    EXPECT_NE(first.hash, RunScene(120).hash); // and the hash does see the events
    (void)shift;
}

TEST(PhysicsDeterminism, OneThreadOrFourGiveTheSameEvents) {
    // Crowded enough that finding the pairs and diffing them are cut in parts; the other scenes
    // have enough proxies for the sync and the index build to use the workers too, the last
    // with units on moving carriers and with eight threads as well.
    struct Case {
        int count;
        float side;
        int frames;
        bool convoys;
    };
    for (const Case& c :
         {Case{1000, 60, 100, false}, Case{4100, 250, 30, false}, Case{4100, 250, 30, true}}) {
        const Events one = RunScene(c.frames, 1, c.count, c.side, c.convoys);
        const Events four = RunScene(c.frames, 4, c.count, c.side, c.convoys);
        EXPECT_GT(one.events, 5000) << c.count;
        EXPECT_EQ(one.events, four.events) << c.count;
        EXPECT_EQ(one.hash, four.hash) << c.count;
        if (!c.convoys) continue;
        const Events eight = RunScene(c.frames, 8, c.count, c.side, c.convoys);
        EXPECT_EQ(one.events, eight.events);
        EXPECT_EQ(one.hash, eight.hash);
    }
}

} // namespace
} // namespace strat
