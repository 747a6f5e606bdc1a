// Trigger reports: enter / stay / exit across ticks, who gets them, the layer matrix, colliders
// that go away, components switched mid-overlap, and handlers that change the scene while
// reports are delivered.
#include "PhysicsFixture.h"

#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "helpers/TempDir.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <random>
#include <set>

namespace strat {
namespace {

using testing::PhysicsTest;
using testing::TriggerSpy;
using Entry = TriggerSpy::Entry;

using TriggerTest = PhysicsTest;

TEST_F(TriggerTest, SphereMovedThroughTriggerEntersStaysAndLeavesOnce) {
    SceneObject* zone = Object("Zone", {0, 0, 0}, true);
    Box(zone, {2, 2, 2}, true);
    TriggerSpy* zoneSpy = Spy(zone);
    SceneObject* ball = Object("Ball", {-5, 0, 0});
    Sphere(ball, 0.5f);
    TriggerSpy* ballSpy = Spy(ball);
    // 0.5 m per tick: the centres overlap the box (|x| < 1.5) at x = -1, -0.5, 0, 0.5, 1.
    for (int i = 1; i <= 16; ++i) {
        ball->SetPosition({-5 + 0.5f * i, 0, 0});
        Ticks(1);
    }
    const std::vector<Entry> expected = {{8, "enter:Ball"}, {9, "stay:Ball"},  {10, "stay:Ball"},
                                         {11, "stay:Ball"}, {12, "stay:Ball"}, {13, "exit:Ball"}};
    EXPECT_EQ(zoneSpy->log, expected);
    EXPECT_EQ(ballSpy->enters, 1);
    EXPECT_EQ(ballSpy->stays, 4);
    EXPECT_EQ(ballSpy->exits, 1);
    ASSERT_FALSE(ballSpy->log.empty());
    EXPECT_EQ(ballSpy->log.front().what, "enter:Zone");
}

// Every way two objects can move reports, kinematic-kinematic included.
TEST_F(TriggerTest, PairsReportWhateverMovesThem) {
    struct Case {
        const char* name;
        bool triggerStatic, triggerBody, triggerKinematic;
        bool otherBody, otherKinematic, otherTrigger;
    };
    const Case cases[] = {
        {"static trigger, code-moved solid", true, false, false, false, false, false},
        {"code-moved trigger, code-moved solid", false, false, false, false, false, false},
        {"two code-moved triggers", false, false, false, false, false, true},
        {"kinematic trigger, kinematic solid", false, true, true, true, true, false},
        {"static trigger, dynamic solid", true, false, false, true, false, false},
        {"dynamic trigger, code-moved trigger", false, true, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        auto make = [&](const char* name, Vec3 pos, bool isStatic, bool body, bool kinematic, bool trigger) {
            SceneObject* o = w.CreateObject(name);
            o->SetStatic(isStatic);
            o->SetPosition(pos);
            if (body) {
                auto* b = o->AddComponent<PhysicsBody>();
                b->IsKinematic = kinematic;
                b->UseGravity = false;
            }
            auto* s = o->AddComponent<SphereCollider>();
            s->IsTrigger = trigger;
            return o->AddComponent<TriggerSpy>();
        };
        TriggerSpy* a = make("A", {0, 0, 0}, c.triggerStatic, c.triggerBody, c.triggerKinematic, true);
        TriggerSpy* b = make("B", {3, 0, 0}, false, c.otherBody, c.otherKinematic, c.otherTrigger);
        w.Step(0.02f);
        EXPECT_EQ(a->enters + b->enters, 0);
        b->object().SetPosition({0.5f, 0, 0});
        w.Step(0.02f);
        w.Step(0.02f);
        EXPECT_EQ(a->log.size(), 2u);
        EXPECT_EQ(a->enters, 1);
        EXPECT_EQ(a->stays, 1);
        EXPECT_EQ(b->enters, 1);
        EXPECT_EQ(b->stays, 1);
        if (!a->log.empty()) { EXPECT_EQ(a->log[0].what, "enter:B"); }
        if (!b->log.empty()) { EXPECT_EQ(b->log[0].what, "enter:A"); }
    }
}

TEST_F(TriggerTest, TwoStaticCollidersNeverPair) {
    Sphere(Object("A", {0, 0, 0}, true), 1, true);
    TriggerSpy* spy = Spy(world.FindObject("A"));
    Sphere(Object("B", {0.5f, 0, 0}, true), 1);
    Ticks(3);
    EXPECT_EQ(spy->enters, 0);
}

TEST_F(TriggerTest, CollidersOfOneBodyDoNotReportEachOtherAndChildReportsReachTheBody) {
    SceneObject* unit = Object("Unit", {0, 0, 0});
    auto* body = unit->AddComponent<PhysicsBody>();
    body->IsKinematic = true;
    Add<CapsuleCollider>(unit);
    TriggerSpy* unitSpy = Spy(unit);
    SceneObject* sight = world.CreateObject("Sight", unit);
    Sphere(sight, 5, true);
    TriggerSpy* sightSpy = Spy(sight);
    SceneObject* enemy = Object("Enemy", {3, 0, 0});
    Sphere(enemy, 0.5f);
    Ticks(2);
    // The sight sees the enemy but not its own unit's capsule; the unit hears it too.
    EXPECT_EQ(sightSpy->log, (std::vector<Entry>{{1, "enter:Enemy"}, {2, "stay:Enemy"}}));
    EXPECT_EQ(unitSpy->log, (std::vector<Entry>{{1, "enter:Enemy"}, {2, "stay:Enemy"}}));
    EXPECT_EQ(sight->GetComponent<Collider>()->attachedBody(), body);
}

TEST_F(TriggerTest, LayerMatrixFiltersPairsFromCodeAndSceneSettings) {
    world.SetLayerName(8, "Player");
    world.SetLayerName(9, "PlayerBullets");
    SceneObject* player = Object("Player", {0, 0, 0});
    player->SetLayer(8);
    Sphere(player, 1);
    SceneObject* bullet = Object("Bullet", {0.5f, 0, 0});
    bullet->SetLayer(9);
    Sphere(bullet, 0.2f, true);
    TriggerSpy* spy = Spy(bullet);

    physics().SetLayerCollision(8, 9, false);
    EXPECT_FALSE(physics().LayersCollide(9, 8));
    Ticks(2);
    EXPECT_EQ(spy->enters, 0);
    physics().SetLayerCollision(9, 8, true);
    Ticks(1);
    EXPECT_EQ(spy->enters, 1);

    // The same filter from a scene's settings, by layer name and number.
    Json settings = Json::parse(R"({ "physics": { "gravity": [0, -5, 0], "ignore": [["Player", 9]] } })");
    EXPECT_TRUE(physics().ApplySettings(settings, "Level"));
    EXPECT_FALSE(physics().LayersCollide(8, 9));
    EXPECT_TRUE(physics().LayersCollide(8, 8));
    EXPECT_EQ(physics().gravity(), Vec3(0, -5, 0));
    Ticks(1);
    EXPECT_EQ(spy->exits, 1);
    // A layer moved onto a filtered one drops its pairs the same way.
    physics().SetLayerCollision(8, 9, true);
    Ticks(1);
    EXPECT_EQ(spy->enters, 2);
    bullet->SetLayer(8);
    physics().SetLayerCollision(8, 8, false);
    Ticks(1);
    EXPECT_EQ(spy->exits, 2);
}

TEST_F(TriggerTest, SceneSettingsAreReadOnLoadAndFaultsNameTheScene) {
    testing::TempDir dir;
    dir.Write("layers.json", R"({ "layers": { "Team0": 8, "Team1": 9 } })");
    dir.Write("scenes/Arena.json", R"({ "settings": { "physics": { "gravity": [0, -20, 0],
        "ignore": [["Team0", "Team0"], ["Team1", "Nobody"], "Team0"], "wind": 3 } },
        "objects": [ { "name": "Ground", "static": true, "layer": "Team0",
                       "components": [ { "type": "BoxCollider", "Size": [10, 1, 10] } ] } ] })");
    WorldConfig config;
    config.contentDir = dir.path();
    World w(config);
    LogCapture capture;
    ASSERT_TRUE(w.LoadSceneNow("Arena"));
    PhysicsWorld& pw = w.System<PhysicsWorld>();
    EXPECT_EQ(pw.gravity(), Vec3(0, -20, 0));
    EXPECT_FALSE(pw.LayersCollide(8, 8));
    EXPECT_TRUE(pw.LayersCollide(8, 9));
    EXPECT_TRUE(capture.Contains("scene \"Arena\": settings.physics.ignore[1]: unknown layer \"Nobody\""));
    EXPECT_TRUE(capture.Contains("settings.physics.ignore[2]: expected a pair of layers"));
    EXPECT_TRUE(capture.Contains("unknown key \"wind\""));
}

// A collider that leaves a pair for any reason gives each live side one exit; the side that
// went hears nothing unless its components are still live (only the collider went). Coming
// back while overlapping is one new enter.
TEST_F(TriggerTest, ALeavingColliderGivesEachLiveSideOneExit) {
    enum class Away { Object, Ancestor, Collider, DestroyObject, DestroyCollider };
    struct Case {
        const char* name;
        Away away;
        int crateExits;
        bool comesBack;
    };
    const Case cases[] = {
        {"object deactivated (as a pool does)", Away::Object, 0, true},
        {"ancestor deactivated", Away::Ancestor, 0, true},
        {"collider disabled", Away::Collider, 1, true},
        {"object destroyed", Away::DestroyObject, 0, false},
        {"collider destroyed", Away::DestroyCollider, 1, false},
    };
    for (const Case& c : cases) {
        for (bool reportFirst : {true, false}) {
            // Either a report comes before the change takes effect, or (destroyed colliders)
            // the object goes at the end of a frame without a physics tick.
            SCOPED_TRACE(std::string(c.name) +
                         (reportFirst ? ", then a report" : ", then a frame without one"));
            World w;
            SceneObject* zone = w.CreateObject("Zone");
            zone->AddComponent<SphereCollider>()->IsTrigger = true;
            auto* zoneSpy = zone->AddComponent<TriggerSpy>();
            SceneObject* holder = w.CreateObject("Holder");
            SceneObject* crate = w.CreateObject("Crate", holder);
            auto* col = crate->AddComponent<BoxCollider>();
            auto* crateSpy = crate->AddComponent<TriggerSpy>();
            w.Step(0.02f);
            ASSERT_EQ(zoneSpy->enters, 1);
            switch (c.away) {
            case Away::Object:
                crate->SetActive(false);
                break;
            case Away::Ancestor:
                holder->SetActive(false);
                break;
            case Away::Collider:
                col->SetEnabled(false);
                break;
            case Away::DestroyObject:
                w.Destroy(crate);
                break;
            case Away::DestroyCollider:
                w.Destroy(col);
                break;
            }
            w.Step(reportFirst ? 0.02f : 0.001f);
            for (int i = 0; i < 3; ++i) w.Step(0.02f);
            EXPECT_EQ(zoneSpy->exits, 1);
            EXPECT_EQ(zoneSpy->log.back().what, "exit:Crate");
            EXPECT_EQ(zoneSpy->stays, 0);
            if (c.away != Away::DestroyObject) { EXPECT_EQ(crateSpy->exits, c.crateExits); }
            if (!c.comesBack) continue;
            holder->SetActive(true);
            crate->SetActive(true);
            col->SetEnabled(true);
            w.Step(0.02f);
            EXPECT_EQ(zoneSpy->enters, 2);
            EXPECT_EQ(zoneSpy->exits, 1);
            EXPECT_EQ(crateSpy->enters, 2);
        }
    }
}

TEST_F(TriggerTest, AColliderMadeATriggerExitsAndEntersInOneReport) {
    SceneObject* zone = Object("Zone", {0, 0, 0});
    Sphere(zone, 2, true);
    TriggerSpy* spy = Spy(zone);
    auto* crate = Box(Object("Crate", {0.5f, 0, 0}), {1, 1, 1});
    Ticks(1);
    crate->IsTrigger = true;
    Ticks(1);
    EXPECT_EQ(spy->log, (std::vector<Entry>{{1, "enter:Crate"}, {2, "exit:Crate"}, {2, "enter:Crate"}}));
}

// Keeps who is inside from enter and exit, forgetting them when it goes dormant, and counts
// reports that do not fit the list.
class Occupants : public Component {
public:
    std::vector<std::string> inside;
    int faults = 0;
    void OnTriggerEnter(Collider& c) override {
        if (std::find(inside.begin(), inside.end(), c.object().name()) != inside.end()) ++faults;
        inside.push_back(c.object().name());
    }
    void OnTriggerExit(Collider& c) override {
        if (std::erase(inside, c.object().name()) != 1) ++faults;
    }
    void OnDisabled() override { inside.clear(); }
};

// What a live component hears pairs up, however it is switched while bodies come and go: an
// enter for each overlap it joins (also those already going on when it comes live), an exit
// only after an enter it heard.
TEST_F(TriggerTest, AListKeptFromEntersAndExitsStaysTrue) {
    SceneObject* zone = Object("Zone", {0, 0, 0}, true);
    Box(zone, {2, 2, 2}, true);
    auto* list = zone->AddComponent<Occupants>();
    SceneObject* ball = Object("Ball", {5, 0, 0});
    Sphere(ball, 0.5f);
    // One row per tick: the ball inside, and the list enabled before the tick.
    const struct {
        bool inside, listOn;
    } script[] = {
        {false, true}, {true, true},   {true, false}, {true, true}, // entered, off and on inside
        {false, true}, {true, false},  {true, true},  {true, true}, // entered while off
        {true, false}, {false, false}, {false, true}, {true, true}, // left while off
        {true, false}, {false, true},  {false, true}, {true, true}, // on in the tick it leaves
    };
    for (const auto& row : script) {
        SCOPED_TRACE(TriggerSpy::tick);
        ball->SetPosition({row.inside ? 0.0f : 5.0f, 0, 0});
        list->SetEnabled(row.listOn);
        Ticks(1);
        if (row.listOn) {
            EXPECT_EQ(list->inside,
                      row.inside ? std::vector<std::string>{"Ball"} : std::vector<std::string>{});
        }
    }
    // Off and on again between two reports (its list cleared in between): the next report
    // gives the overlap back.
    ball->SetPosition({0, 0, 0});
    Ticks(1);
    ASSERT_EQ(list->inside, std::vector<std::string>{"Ball"});
    list->SetEnabled(false);
    list->SetEnabled(true);
    Ticks(1);
    EXPECT_EQ(list->inside, std::vector<std::string>{"Ball"});
    Ticks(1);
    EXPECT_EQ(list->inside, std::vector<std::string>{"Ball"});
    EXPECT_EQ(list->faults, 0);
}

// Destroys, disables, moves and spawns from inside trigger handlers.
class Rowdy : public Component {
public:
    enum Mode { DestroyOther, DestroySelf, DisableOtherCollider, MoveOther, Spawn, DisableMe, LoadScene };
    Mode mode = DestroyOther;
    int* calls = nullptr;
    void OnTriggerEnter(Collider& c) override {
        ++*calls;
        switch (mode) {
        case DestroyOther:
            world().Destroy(&c.object());
            break;
        case DestroySelf:
            world().Destroy(&object());
            break;
        case DisableOtherCollider:
            c.SetEnabled(false);
            break;
        case MoveOther:
            c.object().SetPosition({100, 0, 0});
            break;
        case Spawn: {
            SceneObject* o = world().CreateObject("Spawned");
            o->SetPosition(object().position());
            o->AddComponent<SphereCollider>()->IsTrigger = true;
            break;
        }
        case DisableMe:
            SetEnabled(false);
            break;
        case LoadScene:
            world().LoadSceneNow("Next"); // deletes this object at once
            break;
        }
    }
};

// Counts into the test's variables, which outlive destroyed objects.
class Counter : public Component {
public:
    int* enters = nullptr;
    int* exits = nullptr;
    void OnTriggerEnter(Collider&) override { ++*enters; }
    void OnTriggerExit(Collider&) override { ++*exits; }
};

TEST_F(TriggerTest, HandlersThatChangeTheSceneAreSafe) {
    for (Rowdy::Mode mode : {Rowdy::DestroyOther, Rowdy::DestroySelf, Rowdy::DisableOtherCollider,
                             Rowdy::MoveOther, Rowdy::Spawn, Rowdy::DisableMe}) {
        SCOPED_TRACE(int(mode));
        World w;
        // One zone with the handler, then a counter; six crates inside it, each with a counter.
        SceneObject* zone = w.CreateObject("Zone");
        auto* sphere = zone->AddComponent<SphereCollider>();
        sphere->Radius = 3;
        sphere->IsTrigger = true;
        int calls = 0, zoneEnters = 0, zoneExits = 0, crateEnters = 0, crateExits = 0;
        auto* rowdy = zone->AddComponent<Rowdy>();
        rowdy->mode = mode;
        rowdy->calls = &calls;
        auto* spy = zone->AddComponent<Counter>();
        spy->enters = &zoneEnters;
        spy->exits = &zoneExits;
        for (int i = 0; i < 6; ++i) {
            SceneObject* c = w.CreateObject("Crate" + std::to_string(i));
            c->SetPosition({float(i) * 0.3f, 0, 0});
            c->AddComponent<BoxCollider>();
            auto* counter = c->AddComponent<Counter>();
            counter->enters = &crateEnters;
            counter->exits = &crateExits;
        }
        for (int f = 0; f < 4; ++f) w.Step(0.02f);
        switch (mode) {
        case Rowdy::DestroyOther:
            // Objects queued for destruction get no further reports; the zone hears all six
            // come and go.
            EXPECT_EQ(zoneEnters, 6);
            EXPECT_EQ(crateEnters, 0);
            EXPECT_EQ(zoneExits, 6);
            EXPECT_EQ(crateExits, 0);
            break;
        case Rowdy::DestroySelf:
            EXPECT_EQ(calls, 1);
            EXPECT_EQ(zoneEnters, 0);
            EXPECT_EQ(crateEnters, 6);
            EXPECT_EQ(crateExits, 6);
            break;
        case Rowdy::DisableOtherCollider:
            // Each crate's collider goes during its own report: nobody after the handler hears
            // it, so nobody hears it end either.
            EXPECT_EQ(calls, 6);
            EXPECT_EQ(zoneEnters, 0);
            EXPECT_EQ(crateEnters, 0);
            EXPECT_EQ(zoneExits, 0);
            EXPECT_EQ(crateExits, 0);
            break;
        case Rowdy::MoveOther:
            EXPECT_EQ(zoneEnters, 6);
            EXPECT_EQ(crateEnters, 6);
            EXPECT_EQ(zoneExits, 6); // the moves count from the next tick
            EXPECT_EQ(crateExits, 6);
            break;
        case Rowdy::Spawn:
            // Each report spawns a trigger inside the zone, which enters on the next tick.
            EXPECT_EQ(calls, 4 * 6);
            EXPECT_EQ(zoneEnters, 4 * 6);
            break;
        case Rowdy::DisableMe:
            EXPECT_EQ(calls, 1);
            EXPECT_EQ(zoneEnters, 6);
            break;
        case Rowdy::LoadScene:
            break; // needs content: its own test below
        }
    }
}

TEST_F(TriggerTest, ASceneLoadFromAHandlerEndsDeliveryCleanly) {
    testing::TempDir dir;
    dir.Write("scenes/Next.json", R"({ "objects": [ { "name": "Gate", "components": [
        { "type": "SphereCollider", "IsTrigger": true, "Radius": 2 } ] } ] })");
    WorldConfig config;
    config.contentDir = dir.path();
    World w(config);
    int calls = 0, enters = 0, exits = 0;
    for (int i = 0; i < 4; ++i) {
        SceneObject* o = w.CreateObject("Crate" + std::to_string(i));
        auto* box = o->AddComponent<BoxCollider>();
        box->IsTrigger = true;
        auto* rowdy = o->AddComponent<Rowdy>();
        rowdy->mode = Rowdy::LoadScene;
        rowdy->calls = &calls;
        auto* counter = o->AddComponent<Counter>();
        counter->enters = &enters;
        counter->exits = &exits;
    }
    w.Step(0.02f);
    EXPECT_EQ(calls, 1); // every other report of the tick went with the old scene
    EXPECT_EQ(enters, 0);
    ASSERT_NE(w.FindObject("Gate"), nullptr);
    EXPECT_EQ(w.FindObject("Crate0"), nullptr);
    w.Step(0.02f);
    std::vector<Collider*> out;
    EXPECT_EQ(w.System<PhysicsWorld>().OverlapSphere({0, 0, 0}, 1, kAllLayers, out, true), 1);
}

class Quiet : public Component {}; // overrides no trigger hook

// Only components whose class has a trigger hook are called; the set is looked at again when
// components come and go, also in frames without a physics step. One that joins an overlap
// under way hears its enter first.
TEST_F(TriggerTest, ComponentsAddedLaterAreHeard) {
    SceneObject* zone = Object("Zone", {0, 0, 0});
    Sphere(zone, 2, true);
    SceneObject* crate = Object("Crate", {0.5f, 0, 0});
    Box(crate, {1, 1, 1});
    Quiet* quiet = crate->AddComponent<Quiet>();
    Ticks(2); // overlapping, nobody listening
    TriggerSpy* first = Spy(zone);
    Ticks(2);
    EXPECT_EQ(first->log, (std::vector<Entry>{{3, "enter:Crate"}, {4, "stay:Crate"}}));
    // Swap a component for a listener with no physics step between.
    world.Destroy(quiet);
    world.Step(0.001f);
    TriggerSpy* second = Spy(crate);
    world.Step(0.001f);
    Ticks(2);
    EXPECT_EQ(second->log, (std::vector<Entry>{{5, "enter:Zone"}, {6, "stay:Zone"}}));
}

// Queues itself for destruction at its first stay.
class Leaver : public Component {
public:
    int* heard = nullptr;
    void OnTriggerEnter(Collider&) override { ++*heard; }
    void OnTriggerStay(Collider&) override {
        ++*heard;
        world().Destroy(this);
    }
    void OnTriggerExit(Collider&) override { ++*heard; }
};

TEST_F(TriggerTest, AListenerQueuedForDestructionHearsNothingMore) {
    SceneObject* zone = Object("Zone", {0, 0, 0});
    Sphere(zone, 2, true);
    SceneObject* crate = Object("Crate", {0.5f, 0, 0});
    Box(crate, {1, 1, 1});
    TriggerSpy* spy = Spy(crate);
    int heard = 0;
    zone->AddComponent<Leaver>()->heard = &heard;
    Ticks(1);
    EXPECT_EQ(heard, 1);
    world.Step(0.06f); // three ticks in one frame; it is destroyed at the frame's end
    EXPECT_EQ(spy->stays, 3);
    EXPECT_EQ(heard, 2);
    crate->SetPosition({10, 0, 0});
    Ticks(1);
    EXPECT_EQ(spy->exits, 1);
    EXPECT_EQ(heard, 2);
}

TEST_F(TriggerTest, ABodyAddedLaterJoinsItsCollidersIntoOne) {
    SceneObject* unit = Object("Unit", {0, 0, 0});
    Sphere(unit, 0.5f);
    SceneObject* sight = world.CreateObject("Sight", unit);
    Sphere(sight, 3, true);
    TriggerSpy* spy = Spy(sight);
    Ticks(2);
    EXPECT_EQ(spy->stays, 1); // two objects moved by code: they pair
    auto* body = unit->AddComponent<PhysicsBody>();
    body->SetEnabled(false);
    body->IsKinematic = true;
    Ticks(1);
    EXPECT_EQ(spy->stays, 2);
    body->SetEnabled(true);
    Ticks(2); // nothing moved, yet the pair is gone: they belong to one body now
    EXPECT_EQ(spy->stays, 2);
    EXPECT_EQ(spy->exits, 1);
}

TEST_F(TriggerTest, MeshesMeetTriggers) {
    SceneObject* floor = Object("Floor", {0, 0, 0}, true);
    floor->SetLocalScale({10, 1, 10});
    floor->AddComponent<MeshCollider>()->Mesh = "plane";
    SceneObject* probe = Object("Probe", {0, 2, 0});
    Sphere(probe, 0.5f, true);
    TriggerSpy* spy = Spy(probe);
    SceneObject* pad = Object("Pad", {20, 0, 0}, true);
    auto* padMesh = pad->AddComponent<MeshCollider>();
    padMesh->Mesh = "cube";
    padMesh->IsTrigger = true;
    TriggerSpy* padSpy = Spy(pad);
    SceneObject* crate = Object("Crate", {20, 3, 0});
    Box(crate, {1, 1, 1});
    Ticks(1);
    EXPECT_EQ(spy->enters + padSpy->enters, 0);
    probe->SetPosition({1, 0.3f, 1});
    crate->SetPosition({20.8f, 0, 0});
    Ticks(1);
    EXPECT_EQ(spy->log, (std::vector<Entry>{{TriggerSpy::tick, "enter:Floor"}}));
    EXPECT_EQ(padSpy->log, (std::vector<Entry>{{TriggerSpy::tick, "enter:Crate"}}));
}

// One trigger's reports follow the order its colliders were made in, however they lie: a few,
// a few dozen and more than a hundred, in an order that matches neither the grid nor the cells.
TEST_F(TriggerTest, ATriggersEntersFollowTheOrderItsCollidersWereMade) {
    float x0 = 0;
    for (const int count : {5, 40, 130}) {
        SceneObject* trigger = Object("trigger", {x0, 0, 0});
        Sphere(trigger, 6, true);
        TriggerSpy* spy = Spy(trigger);
        std::vector<TriggerSpy::Entry> expected;
        for (int j = 0; j < count; ++j) {
            const int p = (j * 37 + 11) % count, q = (j * 53 + 5) % count;
            const std::string name = "c" + std::to_string(j);
            Sphere(Object(name.c_str(),
                          {x0 - 4 + 8 * float(p) / float(count), 0, -4 + 8 * float(q) / float(count)}),
                   0.1f);
            expected.push_back({TriggerSpy::tick + 1, "enter:" + name});
        }
        Ticks(1);
        EXPECT_EQ(spy->log, expected) << count << " colliders";
        x0 += 100;
    }
}

// Reports come in one fixed order, whatever addresses objects happen to get.
TEST_F(TriggerTest, DeliveryOrderIsTheSameEveryRun) {
    auto run = [] {
        std::vector<std::string> log;
        struct Log : Component {
            std::vector<std::string>* out;
            void OnTriggerEnter(Collider& c) override {
                out->push_back(object().name() + ">" + c.object().name());
            }
            void OnTriggerExit(Collider& c) override {
                out->push_back(object().name() + "<" + c.object().name());
            }
        };
        World w;
        std::vector<SceneObject*> movers;
        for (int i = 0; i < 40; ++i) {
            SceneObject* o = w.CreateObject("O" + std::to_string(i));
            o->SetPosition({float(i % 7) * 1.5f, 0, float(i / 7) * 1.5f});
            auto* s = o->AddComponent<SphereCollider>();
            s->Radius = 0.6f + 0.1f * float(i % 3);
            s->IsTrigger = i % 2 == 0;
            o->AddComponent<Log>()->out = &log;
            movers.push_back(o);
        }
        for (int f = 0; f < 30; ++f) {
            for (size_t i = 0; i < movers.size(); ++i)
                movers[i]->Translate(
                    {0.2f * std::sin(float(f + int(i))), 0, 0.1f * std::cos(float(f * 2 + int(i)))});
            w.Step(0.02f);
        }
        return log;
    };
    const auto first = run();
    EXPECT_GT(first.size(), 40u);
    EXPECT_EQ(first, run());
}

// Pairs are kept between steps while colliders stay near where they were: whatever moves slowly,
// jumps, darts, grows, changes layer or comes and goes, the pairs heard after every step, and an
// overlap query, must be those that testing every two colliders finds.
// A trigger that settled with no candidates at all and then goes: a solid that arrives where it
// was in the same step must not pair with it (its kept query is stale, not a loose one).
TEST_F(TriggerTest, ALoneTriggerThatGoesFindsNothingAfterwards) {
    SceneObject* eye = Object("Eye", {0, 0, 0});
    Sphere(eye, 1, true);
    Ticks(2); // settled, alone
    world.Destroy(eye);
    SceneObject* rock = Object("Rock", {0.5f, 0, 0});
    Sphere(rock, 0.5f);
    TriggerSpy* rockSpy = Spy(rock);
    Ticks(2);
    EXPECT_EQ(rockSpy->enters, 0);
}

// A capsule that turns or grows about a still centre: its end reaches a sight that its centre
// never comes nearer to, and the sight must see it on the step the shapes first overlap.
TEST_F(TriggerTest, CapsuleEndThatTurnsOrGrowsIntoASightIsSeen) {
    struct Case {
        const char* name;
        Vec3 sight;
        float sightRadius;
        float turnPerStep, growPerStep; // degrees about z; metres of height
    };
    const Case cases[] = {{"turn", {3.8f, 1.5f, 0}, 0.5f, 1, 0}, {"grow", {5.6f, 0, 0}, 1, 0, 0.2f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w; // settles at its first step, with both colliders in it
        SceneObject* rod = w.CreateObject("Rod");
        auto* cap = rod->AddComponent<CapsuleCollider>();
        cap->Radius = 0.25f;
        SceneObject* eye = w.CreateObject("Eye");
        eye->SetPosition(c.sight);
        auto* sight = eye->AddComponent<SphereCollider>();
        sight->Radius = c.sightRadius;
        sight->IsTrigger = true;
        auto* spy = eye->AddComponent<TriggerSpy>();
        int firstSeen = -1, firstOverlap = -1;
        for (int step = 0; step < 16; ++step) {
            // Lying along x, then turning up or growing.
            rod->SetRotation(
                glm::angleAxis(glm::radians(90.0f + c.turnPerStep * float(step)), Vec3(0, 0, 1)));
            cap->Height = 8 + c.growPerStep * float(step);
            w.Step(0.02f);
            const bool overlap =
                physics::Overlap(cap->WorldShape(rod->position(), rod->rotation(), rod->worldScale()),
                                 sight->WorldShape(eye->position(), eye->rotation(), eye->worldScale()));
            if (overlap && firstOverlap < 0) firstOverlap = step;
            if (spy->enters > 0 && firstSeen < 0) firstSeen = step;
        }
        EXPECT_GT(firstOverlap, 2) << "the case must start apart";
        EXPECT_EQ(firstSeen, firstOverlap);
    }
}

TEST_F(TriggerTest, KeptPairsMatchTestingEveryTwoColliders) {
    struct Heard : Component {
        std::set<std::pair<const Collider*, const Collider*>>* pairs = nullptr;
        const Collider* own = nullptr;
        void OnTriggerEnter(Collider& c) override { EXPECT_TRUE(pairs->insert({own, &c}).second); }
        void OnTriggerExit(Collider& c) override { EXPECT_EQ(pairs->erase({own, &c}), 1u); }
    };
    std::set<std::pair<const Collider*, const Collider*>> heard;
    physics().SetLayerCollision(9, 10, false);
    std::mt19937 rng(4242);
    std::uniform_real_distribution<float> u(-1, 1);
    std::vector<SceneObject*> objects;
    std::vector<Collider*> colliders;
    for (int i = 0; i < 150; ++i) {
        const bool fixed = i % 10 == 0;
        SceneObject* o = Object(("o" + std::to_string(i)).c_str(), {u(rng) * 20, u(rng), u(rng) * 20}, fixed);
        o->SetLayer(8 + i % 3);
        Collider* c = nullptr;
        switch (i % 3) {
        case 0:
            c = Sphere(o, 0.5f + 2 * std::abs(u(rng)), i % 2 == 0);
            break;
        case 1: {
            auto* cap = Add<CapsuleCollider>(o, i % 4 == 1);
            cap->Radius = 0.4f;
            cap->Height = 1.8f;
            cap->Direction = i % 2;
            c = cap;
            break;
        }
        default:
            c = Box(o, {1 + std::abs(u(rng)), 1, 2}, i % 5 < 2);
            o->SetRotation(glm::angleAxis(u(rng) * 3, glm::normalize(Vec3(u(rng), 1, u(rng)))));
        }
        auto* h = o->AddComponent<Heard>();
        h->pairs = &heard;
        h->own = c;
        objects.push_back(o);
        colliders.push_back(c);
    }
    const auto expected = [&] {
        std::set<std::pair<const Collider*, const Collider*>> all;
        for (size_t a = 0; a < colliders.size(); ++a)
            for (size_t b = a + 1; b < colliders.size(); ++b) {
                const Collider &x = *colliders[a], &y = *colliders[b];
                const SceneObject &ox = x.object(), &oy = y.object();
                if (!x.enabled() || !y.enabled() || !(x.IsTrigger || y.IsTrigger) ||
                    !physics().LayersCollide(ox.layer(), oy.layer()) || (ox.isStatic() && oy.isStatic()))
                    continue;
                if (physics::Overlap(x.WorldShape(ox.position(), ox.rotation(), ox.worldScale()),
                                     y.WorldShape(oy.position(), oy.rotation(), oy.worldScale()))) {
                    all.insert({&x, &y});
                    all.insert({&y, &x});
                }
            }
        return all;
    };
    size_t seen = 0;
    std::vector<Collider*> found;
    for (int tick = 0; tick < 200; ++tick) {
        for (size_t i = 0; i < objects.size(); ++i) {
            SceneObject* o = objects[i];
            if (o->isStatic()) continue;
            const float roll = std::abs(u(rng));
            if (roll < 0.02f) // a jump
                o->SetPosition({u(rng) * 20, u(rng), u(rng) * 20});
            else if (i % 7 == 0) // a dart: two metres a step
                o->Translate({2 * u(rng), 0, 2 * u(rng)});
            else // a walk
                o->Translate({0.08f * u(rng), 0.02f * u(rng), 0.08f * u(rng)});
            if (roll > 0.995f) colliders[i]->SetEnabled(!colliders[i]->enabled());
            if (roll > 0.97f && roll < 0.98f) o->SetLayer(8 + int(std::abs(u(rng)) * 2.99f));
            if (auto* s = dynamic_cast<SphereCollider*>(colliders[i]); s && roll > 0.96f && roll < 0.97f)
                s->Radius = 0.5f + 2 * std::abs(u(rng));
            // Capsules and boxes also turn and change length, which moves their ends more
            // than their centres.
            if (i % 3 == 1)
                o->SetRotation(o->rotation() *
                               glm::angleAxis(0.1f * u(rng), glm::normalize(Vec3(1, u(rng), 0))));
            if (auto* c = dynamic_cast<CapsuleCollider*>(colliders[i]); c && roll > 0.95f && roll < 0.96f)
                c->Height = 1 + 4 * std::abs(u(rng));
        }
        Ticks(1);
        const auto want = expected();
        ASSERT_EQ(heard, want) << "after step " << tick;
        seen += want.size();
        const Vec3 at{u(rng) * 20, 0, u(rng) * 20};
        physics().OverlapSphere(at, 3, kAllLayers, found, true);
        std::vector<Collider*> brute;
        for (Collider* c : colliders)
            if (c->enabled() && physics::Overlap(physics::MakeSphere(at, 3),
                                                 c->WorldShape(c->object().position(), c->object().rotation(),
                                                               c->object().worldScale())))
                brute.push_back(c);
        std::sort(found.begin(), found.end());
        std::sort(brute.begin(), brute.end());
        ASSERT_EQ(found, brute) << "query after step " << tick;
    }
    EXPECT_GT(seen, 2000u); // the scene is busy enough to show a lost or extra pair
}

} // namespace
} // namespace strat
