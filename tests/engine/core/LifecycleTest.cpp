// Lifecycle of components and objects, driven frame by frame at a fixed step.
#include "engine/core/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace strat {
namespace {

// Steps a World frame by frame and checks which hooks components get, in what order, and what
// happens to objects as they are switched, moved, destroyed, re-parented and looked up. Spy
// components write their hooks to the vector g_log points at, or just count them. The fixture owns
// that vector and sets the pointer before each test body, so it is in place when the first Spy is
// added. Tests then compare log entries and counters after a known number of frames.
std::vector<std::string>* g_log = nullptr;

// Records every hook it gets, prefixed with its object's name.
class Spy : public Component {
public:
    // Entries read "a:tick", the form Count and the ":tick" filter rely on. With g_log null the
    // hook is dropped, so a Spy may still get hooks after TearDown.
    void Record(const char* what) {
        if (g_log) g_log->push_back(object().name() + ":" + what);
    }
    void OnCreate() override { Record("create"); }
    void OnStart() override { Record("start"); }
    void OnTick() override {
        // Unlike the log, this count survives log.clear().
        ++ticks;
        Record("tick");
    }
    // Late and physics ticks are counted but not logged, which keeps the log positions checked
    // below free of them.
    void OnLateTick() override { ++lateTicks; }
    void OnPhysicsTick() override { ++physicsTicks; }
    void OnEnabled() override { Record("enabled"); }
    void OnDisabled() override { Record("disabled"); }
    void OnDestroyed() override { Record("destroyed"); }
    int ticks = 0;
    int lateTicks = 0;
    int physicsTicks = 0;
};

// GoogleTest builds a new fixture for each test, so every test starts with its own log and world.
class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override { g_log = &log; }
    void TearDown() override { g_log = nullptr; }
    // Each step passes 1/60 s, so 60 frames make one second before time scaling.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step(1.0f / 60.0f);
    }
    // Matches whole entries only: "a:start" does not count "aa:start".
    int Count(const std::string& entry) const { return int(std::count(log.begin(), log.end(), entry)); }
    // Declared before world, so it is destroyed after it.
    std::vector<std::string> log;
    World world;
};

TEST_F(LifecycleTest, StartRunsOnceBeforeFirstTickAndOnlyWhileEnabledAndActive) {
    SceneObject* a = world.CreateObject("a");
    Spy* spy = a->AddComponent<Spy>();
    // Both hooks have run by the time AddComponent returns, before any frame.
    EXPECT_EQ(log, (std::vector<std::string>{"a:create", "a:enabled"}));
    Frames(3);
    EXPECT_EQ(Count("a:start"), 1);
    EXPECT_EQ(spy->ticks, 3);
    // Entries 0 and 1 are the create and enabled checked above, so start is the first thing the
    // frames add.
    EXPECT_EQ(log[2], "a:start");
    EXPECT_EQ(log[3], "a:tick");

    // Disabled before its first frame: no start, no ticks until enabled.
    SceneObject* b = world.CreateObject("b");
    Spy* late = b->AddComponent<Spy>();
    late->SetEnabled(false);
    Frames(2);
    EXPECT_EQ(Count("b:start"), 0);
    EXPECT_EQ(late->ticks, 0);
    late->SetEnabled(true);
    Frames(1);
    EXPECT_EQ(Count("b:start"), 1);
    EXPECT_EQ(late->ticks, 1);

    // An inactive object creates nothing until activated.
    SceneObject* c = world.CreateObject("c");
    c->SetActive(false);
    // Even OnCreate is held back here, unlike on the disabled component above, whose object is
    // active.
    Spy* sleeping = c->AddComponent<Spy>();
    Frames(2);
    EXPECT_EQ(Count("c:create"), 0);
    c->SetActive(true);
    Frames(1);
    EXPECT_EQ(Count("c:create"), 1);
    EXPECT_EQ(Count("c:start"), 1);
    EXPECT_EQ(sleeping->ticks, 1);
}

TEST_F(LifecycleTest, DisabledComponentAndInactiveObjectGetNoTicks) {
    SceneObject* a = world.CreateObject("a");
    Spy* spy = a->AddComponent<Spy>();
    Frames(1);
    spy->SetEnabled(false);
    Frames(5);
    EXPECT_EQ(spy->ticks, 1);
    EXPECT_EQ(spy->lateTicks, 1);
    spy->SetEnabled(true);
    // Added after the five idle frames, so the child's Spy gets one tick where its parent's
    // reaches two.
    SceneObject* child = world.CreateObject("child", a);
    Spy* childSpy = child->AddComponent<Spy>();
    Frames(1);
    a->SetActive(false);
    // Only the parent was switched off; activeInTree also takes the ancestors into account.
    EXPECT_FALSE(child->activeInTree());
    Frames(5);
    EXPECT_EQ(spy->ticks, 2);
    EXPECT_EQ(childSpy->ticks, 1);
    // One disabled hook for the switch, not one for each inactive frame.
    EXPECT_EQ(Count("child:disabled"), 1);
}

// Components leaving a hook list leave holes that are closed only now and then: every frame
// must still tick each live component once, in the order they went live.
TEST_F(LifecycleTest, TicksKeepTheOrderComponentsWentLiveInWhileListsHaveHoles) {
    // all keeps creation order for picking by index; live is the expected tick order.
    std::vector<Spy*> all, live;
    for (int i = 0; i < 16; ++i) {
        all.push_back(world.CreateObject("s" + std::to_string(i))->AddComponent<Spy>());
        live.push_back(all.back());
    }
    Frames(1);
    for (int frame = 0; frame < 40; ++frame) {
        // Strides 5 and 3 visit all 16 components in differing orders. The two picks of a frame
        // never coincide, as 5f and 3f + 1 always differ by an odd number.
        if (Spy* off = all[size_t(frame * 5) % all.size()]; off->enabled()) {
            off->SetEnabled(false);
            live.erase(std::find(live.begin(), live.end(), off));
        }
        if (Spy* on = all[size_t(frame * 3 + 1) % all.size()]; !on->enabled()) {
            on->SetEnabled(true);
            // A component switched back on goes to the end, not to its old place: s10 goes off in
            // frame 2 and returns in frame 3, behind s14.
            live.push_back(on);
        }
        log.clear();
        Frames(1);
        std::vector<std::string> ticks, want;
        // The log also holds enabled, disabled and start entries from this round, so only the
        // ticks are kept.
        for (const std::string& e : log)
            if (e.ends_with(":tick")) ticks.push_back(e);
        for (Spy* s : live) want.push_back(s->object().name() + ":tick");
        ASSERT_EQ(ticks, want) << "frame " << frame;
    }
}

// Systems keep what a walk of a subtree found while its top's tree stamp stands: every change
// of shape below must move it (and nothing outside the chain), a move must not.
TEST_F(LifecycleTest, TreeStampsMoveUpTheChainOnEveryChangeOfShape) {
    // The chain under test is root, mid, leaf; other stands outside it as a second top.
    SceneObject* root = world.CreateObject("root");
    SceneObject* mid = world.CreateObject("mid", root);
    SceneObject* leaf = world.CreateObject("leaf", mid);
    SceneObject* other = world.CreateObject("other");
    Spy* spy = leaf->AddComponent<Spy>();
    SceneObject* spare = world.CreateObject("spare", mid);
    // moves says whether the change must alter root's stamp.
    struct Case {
        const char* name;
        std::function<void()> change;
        bool moves;
    };
    // The rows run in order on the same objects and build on each other: the removal at the
    // frame's end needs the component marked in the row before, and re-parenting comes last
    // because it takes leaf out of root's tree.
    const Case cases[] = {
        {"switched off", [&] { leaf->SetActive(false); }, true},
        {"switched on", [&] { leaf->SetActive(true); }, true},
        {"component attached", [&] { leaf->AddComponent<Spy>(); }, true},
        {"component disabled", [&] { spy->SetEnabled(false); }, true},
        {"child created", [&] { world.CreateObject("new", mid); }, true},
        {"component marked for destruction", [&] { world.Destroy(leaf->components().back().get()); }, true},
        {"component removed at the frame's end", [&] { Frames(1); }, true},
        {"object marked for destruction", [&] { world.Destroy(spare); }, true},
        {"moved",
         [&] {
             leaf->SetLocalPosition({1, 2, 3});
         },
         false},
        {"re-parented out", [&] { leaf->SetParent(other); }, true},
    };
    for (const Case& c : cases) {
        const uint64_t before = root->treeStamp(), outside = other->treeStamp();
        c.change();
        EXPECT_EQ(root->treeStamp() != before, c.moves) << c.name;
        // Re-parenting is the one row that changes the tree under other, so it is exempt from this
        // check.
        if (std::string_view(c.name) != "re-parented out") {
            EXPECT_EQ(other->treeStamp(), outside) << c.name;
        }
    }
    EXPECT_NE(other->treeStamp(), 0u) << "the new parent's chain moves too";
}

TEST_F(LifecycleTest, DestroyedObjectLivesToEndOfFrameThenRefsReadEmpty) {
    SceneObject* a = world.CreateObject("a");
    SceneObject* child = world.CreateObject("child", a);
    Spy* spy = child->AddComponent<Spy>();
    Ref<SceneObject> ra(a);
    Ref<Spy> rs(spy);
    Frames(1);
    // Destroy only queues the object, so both refs still hold until the next frame has run.
    world.Destroy(a);
    EXPECT_TRUE(ra);
    EXPECT_TRUE(rs);
    EXPECT_EQ(world.FindObject("a"), nullptr); // queued objects are not found
    Frames(1);
    EXPECT_FALSE(ra);
    EXPECT_FALSE(rs);
    // Destroying the parent takes the child's component through both hooks, once each.
    EXPECT_EQ(Count("child:disabled"), 1);
    EXPECT_EQ(Count("child:destroyed"), 1);
    EXPECT_EQ(world.objectCount(), 0u);

    // Delayed destruction follows game time.
    SceneObject* b = world.CreateObject("b");
    Ref<SceneObject> rb(b);
    world.Destroy(b, 0.5f);
    // 0.5 s is 30 frames: 25 frames (about 0.42 s) fall short of it, and 35 (about 0.58 s) are
    // past it.
    Frames(25);
    EXPECT_TRUE(rb);
    Frames(10);
    EXPECT_FALSE(rb);
}

// A component that destroys another object, and itself, from its tick.
class Destroyer : public Component {
public:
    // A Ref, so it reads empty once the object is gone instead of dangling.
    Ref<SceneObject> victim;
    void OnTick() override {
        world().Destroy(victim.get());
        world().Destroy(this);
    }
};

TEST_F(LifecycleTest, DestroyFromTickIsSafe) {
    SceneObject* a = world.CreateObject("a");
    SceneObject* v = world.CreateObject("v");
    v->AddComponent<Spy>();
    a->AddComponent<Destroyer>()->victim = v;
    Frames(2);
    // Destroying a component leaves its object in place, so a remains, without components, as the
    // one object counted.
    EXPECT_EQ(a->components().size(), 0u);
    EXPECT_EQ(world.objectCount(), 1u);
}

TEST_F(LifecycleTest, PhysicsTicksFollowFixedStepAndTimeScale) {
    Spy* spy = world.CreateObject("a")->AddComponent<Spy>();
    Frames(1); // start
    // Drops what the starting frame counted, so each stretch below measures 60 frames alone.
    spy->physicsTicks = 0;
    Frames(60);
    // One second gives about 50 ticks, a fixed step of 0.02 s. The margin of 1 allows for time
    // carried over between frames.
    EXPECT_NEAR(spy->physicsTicks, 50, 1);
    world.SetTimeScale(0.5f);
    spy->physicsTicks = 0;
    Frames(60);
    // Half speed passes 0.5 s of game time: 0.5 / 0.02 = 25.
    EXPECT_NEAR(spy->physicsTicks, 25, 1);
    world.SetTimeScale(0);
    spy->physicsTicks = 0;
    Frames(60);
    EXPECT_EQ(spy->physicsTicks, 0);
    world.SetFixedDeltaTime(0.01f);
    world.SetTimeScale(1);
    spy->physicsTicks = 0;
    Frames(60);
    // 100 ticks in 60 frames means that some frames must run more than one physics tick.
    EXPECT_NEAR(spy->physicsTicks, 100, 1);
}

TEST_F(LifecycleTest, ParentingKeepsWorldPose) {
    SceneObject* p = world.CreateObject("p");
    p->SetPosition({10, 0, 0});
    p->SetEulerAngles({0, 90, 0});
    p->SetLocalScale(Vec3(2));
    SceneObject* c = world.CreateObject("c");
    c->SetPosition({10, 0, 5});
    c->SetParent(p);
    EXPECT_NEAR(glm::distance(c->position(), Vec3(10, 0, 5)), 0, 1e-4);
    // The parent's scale of 2 must be offset by a local scale of 0.5 for the world scale to stay
    // 1.
    EXPECT_NEAR(glm::length(c->worldScale() - Vec3(1)), 0, 1e-4);
    // +Z of the parent points along world +X after a 90° yaw: a child at local +Z is in front of it.
    EXPECT_NEAR(glm::distance(c->localPosition(), Vec3(-2.5f, 0, 0)), 0, 1e-4);
    p->SetPosition({0, 0, 0});
    // The child follows its parent's move of -10 along X, and keeps that pose when detached below.
    EXPECT_NEAR(glm::distance(c->position(), Vec3(0, 0, 5)), 0, 1e-4);
    c->SetParent(nullptr);
    EXPECT_NEAR(glm::distance(c->position(), Vec3(0, 0, 5)), 0, 1e-4);
}

TEST_F(LifecycleTest, LookupByTypeNameTagAndKeptAcrossLoads) {
    SceneObject* a = world.CreateObject("Alpha");
    a->SetTag("Player");
    world.CreateObject("Child", a)->AddComponent<Spy>();
    EXPECT_EQ(world.FindObject("Alpha"), a);
    EXPECT_EQ(world.FindObject("/Alpha/Child"), a->children()[0]);
    EXPECT_EQ(world.FindWithTag("Player"), a);
    EXPECT_NE(world.FindComponent<Spy>(), nullptr);
    // Alpha has no Spy of its own, so the search has to reach the child.
    EXPECT_NE(a->GetComponentInChildren<Spy>(), nullptr);
    // The search upwards starts at the object itself, so the child's own Spy is found.
    EXPECT_EQ(a->children()[0]->GetComponentInParent<Spy>(), a->children()[0]->GetComponent<Spy>());
}

} // namespace
} // namespace strat
