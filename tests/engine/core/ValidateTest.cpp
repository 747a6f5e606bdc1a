// World::Validate finds each kind of broken bookkeeping. The probe breaks one thing at a time
// by hand (nothing public can), reads the report, and mends it again.
#include "engine/core/World.h"

#include <gtest/gtest.h>

#include <functional>

namespace strat {

// Damages a sound two-object world one way at a time and checks that World::Validate names the
// damage, then reports nothing after the repair. The probe's accessors return references into
// private state, so a case's lambda writes straight to the bookkeeping, past the public calls that
// keep it consistent. The cases share one world and run in order, so a mend has to restore it
// completely before the next break; the check at the end of each round shows whether it did.
struct ValidateProbe {
    static std::vector<Component*>& HookList(World& w, int k) { return w.hookLists_[k]; }
    static std::vector<Component*>& StartQueue(World& w) { return w.startQueue_; }
    static ArenaVector<SceneObject*>& Children(SceneObject& o) { return o.children_; }
    static Vec3& CachedPosition(SceneObject& o) { return o.worldPosition_; }
    static bool& Stale(SceneObject& o) { return o.poseDirty_; }
    static bool& Queued(Component& c) { return c.startQueued_; }
    static uint32_t& FindSlot(Component& c) { return c.typeIndex_; }
    static size_t& InPlay(World& w) { return w.inPlay_; }
};

namespace {

class Ticker : public Component {
public:
    void OnTick() override {}
};

// Matches by substring, so a case quotes only the telling part of a message, and further faults
// reported beside it do no harm.
bool Reports(const std::vector<std::string>& faults, std::string_view text) {
    for (const std::string& f : faults)
        if (f.find(text) != std::string::npos) return true;
    return false;
}

TEST(ValidateTest, EachBrokenInvariantIsReportedAndASoundWorldIsClean) {
    World world;
    SceneObject* root = world.CreateObject("root");
    SceneObject* child = world.CreateObject("child", root);
    Ticker* ticker = child->AddComponent<Ticker>();
    // The step lets the ticker start and leave the start queue. The queue cases depend on that:
    // they expect an empty queue and a started component.
    world.Step(1.0f / 60);
    (void)child->position();
    // The position read just above leaves the child's cached pose clean, which the stale-parent
    // case needs in order to contradict it. If this baseline already had faults, the later reports
    // would prove nothing, so the test ends here.
    ASSERT_EQ(world.Validate(), std::vector<std::string>{});

    struct Case {
        const char* expected;
        std::function<void()> breakIt, mendIt;
    };
    // Declared outside the table because a break stores the old value here and its mend, a
    // separate lambda, reads it back.
    std::vector<Component*> savedHooks;
    Vec3 savedPosition{0};
    const Case cases[] = {
        {"not at its sibling index among its parent's children",
         [&] { ValidateProbe::Children(*root).clear(); },
         [&] { ValidateProbe::Children(*root).push_back(child); }},
        {"live but missing from hook list 0",
         [&] {
             savedHooks = ValidateProbe::HookList(world, 0);
             // Nulls keep the list at its old length, so only the entries are lost, not the count.
             ValidateProbe::HookList(world, 0).assign(savedHooks.size(), nullptr);
         },
         [&] { ValidateProbe::HookList(world, 0) = savedHooks; }},
        {"cached world pose differs from the recomputed one",
         [&] {
             savedPosition = ValidateProbe::CachedPosition(*child);
             ValidateProbe::CachedPosition(*child).x += 1;
         },
         [&] { ValidateProbe::CachedPosition(*child) = savedPosition; }},
        {"cached pose clean under a stale parent", [&] { ValidateProbe::Stale(*root) = true; },
         [&] { (void)root->position(); }},
        {"start queue holds 1 components, 0 are marked queued",
         [&] { ValidateProbe::StartQueue(world).push_back(ticker); },
         [&] { ValidateProbe::StartQueue(world).clear(); }},
        {"started but still queued to start", [&] { ValidateProbe::Queued(*ticker) = true; },
         [&] { ValidateProbe::Queued(*ticker) = false; }},
        {"missing from the find index", [&] { ValidateProbe::FindSlot(*ticker) += 1; },
         [&] { ValidateProbe::FindSlot(*ticker) -= 1; }},
        {"2 objects active in the tree, 3 counted in play", [&] { ValidateProbe::InPlay(world) += 1; },
         [&] { ValidateProbe::InPlay(world) -= 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        c.breakIt();
        const std::vector<std::string> faults = world.Validate();
        // EXPECT rather than ASSERT lets the mend below run even when the text is absent, so later
        // cases still start from a sound world.
        EXPECT_TRUE(Reports(faults, c.expected)) << ::testing::PrintToString(faults);
        c.mendIt();
        EXPECT_EQ(world.Validate(), std::vector<std::string>{});
    }
}

} // namespace
} // namespace strat
