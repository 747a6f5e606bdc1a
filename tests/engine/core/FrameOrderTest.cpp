// The frame order as components see it: start before the first physics tick and contact, input
// latched before physics, systems told when components go live or dormant, several worlds, and
// a duplicate class name refused at start-up.
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <memory>

namespace strat {
namespace {

std::vector<std::string>* g_log = nullptr;
void Note(const Component& c, const char* what) {
    if (g_log)
        g_log->push_back(c.object().name() + ":" + what + "@" + std::to_string(c.world().time().frameCount));
}

class Shrapnel : public Component {
public:
    void OnStart() override { Note(*this, "start"); }
    void OnPhysicsTick() override {
        if (!ticked) Note(*this, "physics");
        ticked = true;
    }
    bool ticked = false;
};

// Records whether its start ran before its first physics tick and first contact; its first
// contact spawns shrapnel, as a hit effect would be spawned from a report.
class Bullet : public Component {
public:
    void OnStart() override { Note(*this, "start"); }
    void OnPhysicsTick() override {
        if (!ticked) Note(*this, started() ? "physics" : "physics before start");
        ticked = true;
    }
    void OnTriggerEnter(Collider&) override {
        Note(*this, started() ? "enter" : "enter before start");
        if (hits++ == 0) world().CreateObject("Shrapnel")->AddComponent<Shrapnel>();
    }
    bool ticked = false;
    int hits = 0;
};

// Fires one bullet from its first physics tick, straight into the target.
class Gun : public Component {
public:
    void OnPhysicsTick() override {
        if (fired) return;
        fired = true;
        SceneObject* b = world().CreateObject("Bullet");
        b->SetPosition({0, 0, 0});
        auto* c = b->AddComponent<SphereCollider>();
        c->IsTrigger = true;
        c->Radius = 0.25f;
        b->AddComponent<Bullet>();
    }
    bool fired = false;
};

class FrameOrderTest : public ::testing::Test {
protected:
    void SetUp() override { g_log = &log; }
    void TearDown() override { g_log = nullptr; }
    std::vector<std::string> log;
};

TEST_F(FrameOrderTest, ASpawnedBulletStartsBeforeItsFirstPhysicsTickAndContact) {
    World world;
    world.System<PhysicsWorld>();
    SceneObject* target = world.CreateObject("Target");
    target->SetStatic(true);
    target->AddComponent<BoxCollider>()->Size = {2, 2, 2};
    world.CreateObject("Gun")->AddComponent<Gun>();
    // Three physics ticks pending in the first frame: the gun fires in the first, the bullet
    // touches the target in that tick's step and ticks itself in the second.
    world.Step(0.06f);
    EXPECT_EQ(log, (std::vector<std::string>{"Bullet:start@1", "Bullet:enter@1", "Shrapnel:start@1",
                                             "Bullet:physics@1", "Shrapnel:physics@1"}));
}

class KeyReader : public Component {
public:
    void OnPhysicsTick() override { seen += world().input().KeyDown(Key::Space); }
    int seen = 0;
};

TEST_F(FrameOrderTest, PhysicsTicksReadThisFramesInput) {
    World world;
    KeyReader* reader = world.CreateObject("r")->AddComponent<KeyReader>();
    world.Step(0.02f);
    world.input().SetKey(Key::Space, true);
    world.Step(0.02f); // pressed before this frame: its physics tick sees the press
    EXPECT_EQ(reader->seen, 1);
    world.Step(0.02f);
    EXPECT_EQ(reader->seen, 1); // held, not pressed again
    EXPECT_STREQ(PhaseName(Phase::Input), "input");
    EXPECT_LT(int(Phase::Input), int(Phase::Physics));
    EXPECT_LT(int(Phase::Start), int(Phase::Physics));
}

// Keeps its own list of live components from the notices alone.
class Lister : public WorldSystem {
public:
    void OnComponentLive(Component& c) override {
        EXPECT_TRUE(std::find(live.begin(), live.end(), &c) == live.end()) << "live twice";
        live.push_back(&c);
    }
    void OnComponentDormant(Component& c) override {
        auto it = std::find(live.begin(), live.end(), &c);
        EXPECT_TRUE(it != live.end()) << "dormant without live";
        if (it != live.end()) live.erase(it);
    }
    std::vector<Component*> live;
};

// Switches itself off from OnEnabled, as a component missing what it needs might.
class Refuser : public Component {
public:
    void OnEnabled() override { SetEnabled(false); }
};

TEST_F(FrameOrderTest, SystemsHearComponentsGoLiveAndDormantInPairs) {
    World world;
    Lister& lister = world.System<Lister>();
    SceneObject* parent = world.CreateObject("parent");
    Shrapnel* a = parent->AddComponent<Shrapnel>();
    Shrapnel* b = world.CreateObject("child", parent)->AddComponent<Shrapnel>();
    using List = std::vector<Component*>;
    EXPECT_EQ(lister.live, (List{a, b}));
    a->SetEnabled(false);
    EXPECT_EQ(lister.live, (List{b}));
    parent->SetActive(false);
    EXPECT_EQ(lister.live, (List{}));
    a->SetEnabled(true); // enabled, but its object is inactive: still dormant
    EXPECT_EQ(lister.live, (List{}));
    parent->SetActive(true);
    EXPECT_EQ(lister.live.size(), 2u);
    parent->AddComponent<Refuser>();
    EXPECT_EQ(lister.live.size(), 2u);
    world.Destroy(&b->object());
    world.Step(1.0f / 60);
    EXPECT_EQ(lister.live, (List{a}));
    world.Destroy(a);
    world.Step(1.0f / 60);
    EXPECT_EQ(lister.live, (List{}));
}

// Logs its frame ticks by object name.
class Ticker : public Component {
public:
    void OnTick() override { Note(*this, "tick"); }
};

TEST_F(FrameOrderTest, ARestingTickIsSkippedAndKeepsItsPlaceUntilWokenOrRelisted) {
    World world;
    // Tickers listed ahead of the three, to leave holes before them later.
    std::vector<SceneObject*> extra;
    for (int i = 0; i < 40; ++i) {
        extra.push_back(world.CreateObject("x"));
        extra.back()->AddComponent<Ticker>();
    }
    Ticker* t[3];
    for (int i = 0; i < 3; ++i)
        t[i] = world.CreateObject(std::string(1, char('a' + i)))->AddComponent<Ticker>();
    const auto frame = [&] {
        log.clear();
        world.Step(1.0f / 60);
        std::string order;
        for (const std::string& e : log) order += e.substr(0, 1);
        return order;
    };
    EXPECT_EQ(frame(), std::string(40, 'x') + "abc");
    t[0]->SetTickResting(true);
    t[1]->SetTickResting(true);
    EXPECT_EQ(frame(), std::string(40, 'x') + "c");
    // The holes they leave are closed: the three move down the list, and the marks with them.
    for (SceneObject* o : extra) world.Destroy(o);
    EXPECT_EQ(frame(), std::string(40, 'x') + "c"); // they go at the end of this frame
    EXPECT_EQ(frame(), "c");
    EXPECT_TRUE(world.Validate().empty());
    t[1]->SetTickResting(false);
    EXPECT_EQ(frame(), "bc");
    t[0]->SetTickResting(false);
    EXPECT_EQ(frame(), "abc"); // the old order
    // Going dormant drops the rest: listed again, it ticks, from the end of the order.
    t[0]->SetTickResting(true);
    t[0]->SetEnabled(false);
    t[0]->SetEnabled(true);
    EXPECT_EQ(frame(), "bca");
    // A rest asked for while dormant is forgotten.
    t[1]->object().SetActive(false);
    t[1]->SetTickResting(true);
    t[1]->object().SetActive(true);
    EXPECT_EQ(frame(), "cab");
    EXPECT_TRUE(world.Validate().empty());
}

TEST_F(FrameOrderTest, CurrentWorldStaysTrueWhateverOrderWorldsDie) {
    for (bool firstDiesFirst : {true, false}) {
        SCOPED_TRACE(firstDiesFirst);
        World* before = World::Current();
        auto first = std::make_unique<World>();
        auto second = std::make_unique<World>();
        EXPECT_EQ(World::Current(), second.get());
        std::unique_ptr<World>& dies = firstDiesFirst ? first : second;
        std::unique_ptr<World>& stays = firstDiesFirst ? second : first;
        dies.reset();
        ASSERT_EQ(World::Current(), stays.get());
        World::Current()->CreateObject("still here");
        EXPECT_EQ(World::Current()->objectCount(), 1u);
        stays.reset();
        EXPECT_EQ(World::Current(), before);
    }
}

struct DuplicateA : Component {
    static constexpr const char* kTypeName = "FrameOrderDuplicate";
};
struct DuplicateB : Component {
    static constexpr const char* kTypeName = "FrameOrderDuplicate";
};

TEST(FrameOrderDeathTest, TwoClassesUnderOneNameStopTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ComponentType::Register(ComponentType::Of<DuplicateA>());
            ComponentType::Register(ComponentType::Of<DuplicateA>()); // the same class again is fine
            ComponentType::Register(ComponentType::Of<DuplicateB>());
        },
        ::testing::ExitedWithCode(1), "two component types are named \"FrameOrderDuplicate\"");
}

} // namespace
} // namespace strat
