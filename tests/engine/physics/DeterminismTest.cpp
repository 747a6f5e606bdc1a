// A seeded stress scene stepped twice, in two worlds at different addresses, must report the
// same trigger events in the same order: delivery never depends on pointers or hash order.
#include "engine/physics/Collider.h"
#include "shared/StressScene.h"

#include <gtest/gtest.h>

namespace strat {
namespace {

// Folds every report it hears, with who heard it and when, into one hash.
class EventHasher : public Component {
public:
    static inline uint64_t* hash = nullptr;
    int index = 0;
    void Mix(uint64_t kind, const Collider& other) {
        const uint64_t otherIndex = std::hash<std::string>()(other.object().name());
        *hash = (*hash ^ (kind * 0x9E3779B97F4A7C15ull + uint64_t(index) * 1315423911ull + otherIndex +
                          uint64_t(world().time().frameCount))) *
                1099511628211ull;
    }
    void OnTriggerEnter(Collider& c) override { Mix(1, c); }
    void OnTriggerExit(Collider& c) override { Mix(2, c); }
};

uint64_t RunScene(int frames) {
    uint64_t hash = 1469598103934665603ull;
    EventHasher::hash = &hash;
    {
        World world;
        bench::StressSceneOptions opts;
        opts.count = 300;
        opts.side = 120;
        int next = 0;
        bench::BuildStressScene(world, opts, [&](SceneObject& unit, SceneObject& sight, int) {
            unit.SetName("unit" + std::to_string(next));
            sight.AddComponent<EventHasher>()->index = next++;
        });
        for (int i = 0; i < frames; ++i) world.Step(1.0f / 60.0f);
    }
    EventHasher::hash = nullptr;
    return hash;
}

TEST(PhysicsDeterminism, SameSeedSameEventsInTheSameOrder) {
    const uint64_t first = RunScene(240);
    std::vector<char> shift(4096 * 7); // the second world's objects land at other addresses
    const uint64_t second = RunScene(240);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, RunScene(120)); // and the hash does see the events
    (void)shift;
}

} // namespace
} // namespace strat
