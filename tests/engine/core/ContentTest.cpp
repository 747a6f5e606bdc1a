// Scene and template files: loading, templates with overrides, reference remapping, faults.
#include "engine/core/Content.h"
#include "engine/core/Action.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "helpers/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace strat {
namespace {

enum class Mode { Walk, Run };
// The names stand in enumerator order. A file may give the name or the number, so "Run" and 1 both
// mean Mode::Run, and 2 is out of range.
STRAT_ENUM_NAMES(Mode, "Walk", "Run")

struct Drop {
    int Count = 1;
    Ref<SceneObject> Item;
    // The strings are the keys used in the files, and the order of the calls is the order in which
    // ToJson writes them.
    void Reflect(Reflector& r) { r("Count", Count)("Item", Item); }
};

// Carries one field of each kind the loader is tested on: numbers, text, vector, colour, enum,
// references to an object and to a component, and a list of records.
class Probe : public Component {
public:
    float Speed = 1;
    int Team = 0;
    std::string Label;
    Vec3 Offset{0};
    Color Tint;
    Mode Move = Mode::Walk;
    Ref<SceneObject> Target;
    Ref<Probe> Peer;
    std::vector<Drop> Drops;
    // Null except while a test points them at its own vectors. That test must set them back to
    // null before the vectors go away, or later probes would write into dead storage.
    static inline std::vector<std::string>* created = nullptr;
    static inline std::vector<std::string>* started = nullptr;
    // These names also appear in fault messages, as in "Probe.Speed".
    void Reflect(Reflector& r) override {
        r("Speed", Speed)("Team", Team)("Label", Label)("Offset", Offset)("Tint", Tint)("Move", Move);
        r("Target", Target)("Peer", Peer)("Drops", Drops);
    }
    void OnCreate() override {
        if (created) created->push_back(object().name());
        // Every component of the scene is created before any starts.
        if (started) { EXPECT_TRUE(started->empty()); }
    }
    void OnStart() override {
        if (started) started->push_back(object().name());
    }
};
// Makes the class name usable as "type" in a scene or template; a name that is not registered is
// reported as an unknown component type.
STRAT_REGISTER_COMPONENT(Probe)

class Caller : public Component {
public:
    std::vector<ActionCall> Calls;
    void Reflect(Reflector& r) override { r("Calls", Calls); }
    void Ping() { ++pings; }
    // Not reflected, so a file cannot set it; it counts the calls that really arrived.
    int pings = 0;
};
STRAT_REGISTER_COMPONENT(Caller)
STRAT_REGISTER_ACTION(Caller, Ping)

struct ContentTest : ::testing::Test {
    // Declared before world, so it is destroyed after it and the directory outlasts the world that
    // reads from it.
    testing::TempDir dir;
    std::unique_ptr<World> world;
    // Kept apart from the fixture's construction so that a test can write its files first and then
    // create the world over them.
    void Make() {
        WorldConfig c;
        c.contentDir = dir.path();
        world = std::make_unique<World>(c);
    }
};

TEST_F(ContentTest, SceneWithTemplateOverridesAndReferences) {
    // "." names the object that holds the component and "./Muzzle" a child of it, so both have to
    // be resolved again for every copy.
    dir.Write("templates/Gunner.json", R"({ "name": "Gunner", "tag": "Enemy", "components": [
        { "type": "Probe", "Speed": 3, "Target": "./Muzzle", "Peer": "." } ],
      "children": [ { "name": "Muzzle", "position": [0, 1, 0.5] },
                    { "name": "Sight", "active": false, "components": [ { "type": "Probe" } ] } ] })");
    // Guard and Sleeper override fields of the same template in different ways. Boss uses the
    // other two reference forms: "/Paths/North" from the scene's root and "@Gunner" for a stored
    // template.
    dir.Write("scenes/Level.json", R"({ "objects": [
      { "name": "Paths", "children": [ { "name": "North", "position": [0, 0, 80] } ] },
      { "name": "Guard", "template": "Gunner", "position": [10, 0, 30],
        "override": { "Probe": { "Speed": 5, "Move": "Run" } } },
      { "name": "Sleeper", "template": "Gunner", "override": { "Probe": { "enabled": false } } },
      { "name": "Boss", "components": [ { "type": "Probe", "Target": "/Paths/North", "Label": "boss",
          "Offset": [1, 2, 3], "Tint": "#ff0000", "Team": 1,
          "Drops": [ { "Count": 3, "Item": "@Gunner" } ] } ] } ] })");
    Make();
    std::vector<std::string> created, started;
    Probe::created = &created;
    Probe::started = &started;
    ASSERT_TRUE(world->LoadSceneNow("Level"));
    world->Step(1.0f / 60);
    // The vectors are locals of this test, so the static pointers are cleared as soon as the
    // recording is done.
    Probe::created = Probe::started = nullptr;
    // Guard, Sleeper and Boss make three. The Probe on each copy's inactive Sight is not counted,
    // nor is the one in the stored template.
    EXPECT_EQ(created.size(), 3u);
    EXPECT_EQ(started.size(), 2u) << "a copy's component switched off by its override does not start";
    EXPECT_FALSE(world->FindObject("Sleeper")->GetComponent<Probe>()->enabled());

    SceneObject* guard = world->FindObject("Guard");
    ASSERT_NE(guard, nullptr);
    Probe* gp = guard->GetComponent<Probe>();
    // The override replaces the template's 3, while fields it does not mention, such as Target,
    // keep what the template gave them.
    EXPECT_EQ(gp->Speed, 5);
    EXPECT_EQ(gp->Move, Mode::Run);
    EXPECT_EQ(guard->tag(), "Enemy");
    EXPECT_EQ(guard->position(), Vec3(10, 0, 30));
    // References inside the template point into the copy, not the stored template.
    EXPECT_EQ(gp->Target.get(), guard->Find("Muzzle"));
    // The text "." names an object, but the field is a Ref<Probe>, so it has to end at the Probe
    // on that object.
    EXPECT_EQ(gp->Peer.get(), gp);
    // An inactive part of the template stays inactive in the copy (its Probe was not created).
    EXPECT_FALSE(guard->Find("Sight")->activeInTree());

    Probe* bp = world->FindObject("Boss")->GetComponent<Probe>();
    EXPECT_EQ(bp->Target.get(), world->FindObject("/Paths/North"));
    EXPECT_EQ(bp->Offset, Vec3(1, 2, 3));
    // The red byte ff is 255 of 255 and becomes 1; the green byte 00 becomes 0.
    EXPECT_EQ(bp->Tint.r, 1);
    EXPECT_EQ(bp->Tint.g, 0);
    ASSERT_EQ(bp->Drops.size(), 1u);
    EXPECT_EQ(bp->Drops[0].Count, 3);
    // An "@" reference gives the stored template itself, not a copy of it.
    EXPECT_EQ(bp->Drops[0].Item.get(), world->Template("Gunner"));

    // A runtime copy of the template remaps its own references too.
    SceneObject* copy = world->Instantiate(*world->Template("Gunner"), Vec3(1, 0, 1), Quat(1, 0, 0, 0));
    EXPECT_EQ(copy->GetComponent<Probe>()->Target.get(), copy->Find("Muzzle"));
    // Still the template's own value: Guard's override to 5 must not have been written back into
    // the template.
    EXPECT_EQ(copy->GetComponent<Probe>()->Speed, 3);
}

TEST_F(ContentTest, FaultsAreNamedAndTheSceneIsRefused) {
    dir.Write("scenes/Good.json", R"({ "objects": [ { "name": "Keep" } ] })");
    // Holds several faults at different depths in one file, so the test shows that loading goes on
    // after the first and reports the rest.
    dir.Write("scenes/Bad.json", R"({ "objects": [ { "name": "A", "children": [ { "name": "B", "components": [
        { "type": "Probe", "Speed": "fast", "Target": "/Nowhere", "Colour": 1 },
        { "type": "NoSuchThing" } ] } ] },
      { "name": "C", "template": "Missing" } ] })");
    dir.Write("scenes/NotJson.json", "{ objects: ");
    Make();
    // Opens a good scene first, so that there is something the failed loads could damage.
    ASSERT_TRUE(world->LoadSceneNow("Good"));
    LogCapture log;
    EXPECT_FALSE(world->LoadSceneNow("Bad"));
    const std::string file = (dir.path() / "scenes/Bad.json").string();
    // The path is built from the object names, so B inside A is reported as /A/B.
    EXPECT_TRUE(log.Contains(file + ": /A/B: Probe.Speed: expected a number"));
    EXPECT_TRUE(log.Contains(file + ": /A/B: Probe.Target: reference \"/Nowhere\" points nowhere"));
    EXPECT_TRUE(log.Contains(file + ": /A/B: Probe.Colour: unknown field"));
    EXPECT_TRUE(log.Contains(file + ": /A/B: NoSuchThing: unknown component type"));
    EXPECT_TRUE(log.Contains("missing or broken template \"Missing\""));
    EXPECT_FALSE(world->LoadSceneNow("NotJson"));
    EXPECT_TRUE(log.Contains("not valid JSON"));
    // The open scene is untouched and nothing half-built is left behind.
    EXPECT_NE(world->FindObject("Keep"), nullptr);
    // Just Keep: A, B and C from the refused scene must not remain in the world.
    EXPECT_EQ(world->objectCount(), 1u);
    EXPECT_EQ(world->activeSceneName(), "Good");
    // No such scene file exists, and that is reported by the call itself rather than on a later
    // frame.
    EXPECT_FALSE(world->LoadSceneAsync("Unknown"));
}

TEST_F(ContentTest, AsyncLoadReplacesScenesOnALaterFrameAndKeptObjectsSurvive) {
    dir.Write("scenes/One.json", R"({ "objects": [ { "name": "Manager" }, { "name": "Level1" } ] })");
    dir.Write("scenes/Two.json", R"({ "objects": [ { "name": "Level2" } ] })");
    Make();
    std::vector<std::string> loaded;
    world->sceneLoaded.Add([&](const std::string& n) { loaded.push_back(n); });
    ASSERT_TRUE(world->LoadSceneNow("One"));
    // Marks the object to survive a scene change; Level1 from the same scene is left unmarked for
    // contrast.
    world->KeepAcrossLoads(world->FindObject("Manager"));
    ASSERT_TRUE(world->LoadSceneAsync("Two"));
    EXPECT_NE(world->FindObject("Level1"), nullptr); // not yet
    // The waiting load takes effect inside this step: the old scene's objects go and the new ones
    // are there when it returns.
    world->Step(1.0f / 60);
    EXPECT_EQ(world->FindObject("Level1"), nullptr);
    EXPECT_NE(world->FindObject("Level2"), nullptr);
    EXPECT_NE(world->FindObject("Manager"), nullptr);
    // The event fires for the immediate load as well as for the delayed one, once each.
    EXPECT_EQ(loaded, (std::vector<std::string>{"One", "Two"}));
}

TEST_F(ContentTest, CheckAllReportsEveryBrokenFile) {
    dir.Write("templates/Broken.json",
              R"({ "name": "X", "components": [ { "type": "Probe", "Team": 1.5 } ] })");
    // Two faults in one file, an unknown layer name and an unknown key at the top level. With the
    // fractional Team in the template that makes the three expected below.
    dir.Write("scenes/S.json", R"({ "objects": [ { "name": "Y", "layer": "NoLayer" } ], "extra": 1 })");
    Make();
    const auto errors = world->content().CheckAll();
    ASSERT_EQ(errors.size(), 3u);
    // The template's fault comes ahead of the scene's. Its object path uses the name inside the
    // file, X, and not the file name Broken.
    EXPECT_EQ(errors[0].component, "Probe");
    EXPECT_EQ(errors[0].field, "Team");
    EXPECT_EQ(errors[0].objectPath, "/X");
}

TEST_F(ContentTest, WiredActionsRunAndMiswiredOnesAreFaults) {
    dir.Write("scenes/Wired.json", R"({ "objects": [ { "name": "Panel", "components": [ { "type": "Caller",
        "Calls": [ { "Target": ".", "Method": "Caller.Ping" } ] } ] } ] })");
    // Three ways to miswire a call: a method that is not registered, a target without the
    // component, and a method without its type.
    dir.Write("scenes/Miswired.json", R"({ "objects": [ { "name": "Panel", "children": [ { "name": "Button",
        "components": [ { "type": "Caller", "Calls": [ { "Target": ".", "Method": "Probe.Ping" },
                                                        { "Target": "..", "Method": "Caller.Ping" },
                                                        { "Target": ".", "Method": "Ping" } ] } ] } ] } ] })");
    Make();
    ASSERT_TRUE(world->LoadSceneNow("Wired"));
    Caller* c = world->FindObject("Panel")->GetComponent<Caller>();
    // Invoke reports whether the call went through, and the counter shows that it reached this
    // very component.
    EXPECT_TRUE(c->Calls[0].Invoke());
    EXPECT_EQ(c->pings, 1);
    const auto errors = world->content().CheckAll();
    std::vector<std::string> lines;
    for (const LoadError& e : errors) lines.push_back(e.field + ": " + e.message);
    // Wired.json is checked too and adds no line. For Calls[1], ".." leads from Button to Panel;
    // the Caller sits on Button, so Panel has none.
    EXPECT_EQ(lines, (std::vector<std::string>{"Calls[0]: action \"Probe.Ping\" is not a known method",
                                               "Calls[1]: action /Panel has no Caller",
                                               "Calls[2]: action \"Ping\" is not \"Type.Method\""}));
}

// Numbers, nesting and sizes a content file may not ask for: each a fault naming the file, the
// object and the field, and the scene is refused without a crash.
TEST_F(ContentTest, OutOfRangeNumbersDeepTreesAndHugeSizesAreFaults) {
    std::string deepTree = R"({ "objects": [ )";
    // Each round opens an object and a list, two levels of nesting, so 10000 rounds go far past
    // the 256 levels allowed. The text is left unclosed, yet the depth must be the fault reported.
    for (int i = 0; i < 10000; ++i) deepTree += R"({ "name": "N", "children": [ )";
    std::string tallTree = R"({ "objects": [ )"; // within the text's depth bound, past the object bound
    // The outer object and list make 2 levels, the 101 rounds add 202 and the innermost {} one
    // more: 205, within the bound of 256. As objects they nest 102 deep, past the limit of 100.
    for (int i = 0; i < 101; ++i) tallTree += R"({ "name": "N", "children": [ )";
    tallTree += "{}";
    for (int i = 0; i < 101; ++i) tallTree += "] }";
    tallTree += "] }";
    // The scene string is also the file name. The fault is matched as a part of the message,
    // because the full text starts with the temporary directory's path.
    struct Case {
        const char* scene;
        std::string text;
        std::string fault;
    };
    // The numbers sit just past different limits. 1e309 is too big for a double, so the parser
    // itself refuses it. 1e39 fits a double but not a float, whose maximum is about 3.4e38.
    // 4294967296 is 2 to the 32nd and would become 0 if cut to 32 bits, a valid team. 1e10 is
    // written as a float, and an integer field must still check its range.
    const Case cases[] = {
        {"Overflow", R"({ "objects": [ { "name": "A", "position": [0, 1e309, 0] } ] })",
         "Overflow.json: not valid JSON: [json.exception.out_of_range.406] number overflow parsing '1e309'"},
        {"Team",
         R"({ "objects": [ { "name": "A", "components": [ { "type": "Probe", "Team": 4294967296 } ] } ] })",
         "Team.json: /A: Probe.Team: 4294967296 is out of range (-2147483648 to 2147483647)"},
        {"TeamFloat",
         R"({ "objects": [ { "name": "A", "components": [ { "type": "Probe", "Team": 1e10 } ] } ] })",
         "TeamFloat.json: /A: Probe.Team: 10000000000.0 is out of range (-2147483648 to 2147483647)"},
        {"Speed",
         R"({ "objects": [ { "name": "A", "components": [ { "type": "Probe", "Speed": 1e39 } ] } ] })",
         "Speed.json: /A: Probe.Speed: 1e+39 is out of range (-3.4028234663852886e+38 to "
         "3.4028234663852886e+38)"},
        {"Move",
         R"({ "objects": [ { "name": "A", "components": [ { "type": "Probe", "Move": 2000000000 } ] } ] })",
         "Move.json: /A: Probe.Move: no value 2000000000 (expected a name or 0..1)"},
        {"Layer", R"({ "objects": [ { "name": "A", "layer": 4294967296 } ] })",
         "Layer.json: /A: unknown layer 4294967296"},
        {"Particles",
         R"({ "objects": [ { "name": "Fx", "components": [ { "type": "ParticleEffect", "MaxParticles": 2000000000 } ] } ] })",
         "Particles.json: /Fx: ParticleEffect.MaxParticles: 2000000000 is out of range (0 to 10000)"},
        {"Deep", deepTree, "Deep.json: not valid JSON: nested deeper than 256 levels"},
        {"Tall", tallTree, "objects nest deeper than 100 levels"},
        {"DeepField",
         R"({ "objects": [ { "name": "A", "components": [ { "type": "Probe", "Drops": [[[[[[[[1]]]]]]]] } ] } ] })",
         "DeepField.json: /A: Probe.Drops[0]: expected an object, got a list of 1 value"},
    };
    for (const Case& c : cases) dir.Write(std::string("scenes/") + c.scene + ".json", c.text);
    Make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        std::vector<SceneObject*> roots;
        std::vector<LoadError> errors;
        // Calls the builder directly to get the list of errors, instead of searching the log as
        // the earlier test does.
        EXPECT_FALSE(world->content().BuildScene(c.scene, 5, roots, errors));
        // Exactly one, so a fault must not bring others after it. The conditional keeps errors[0]
        // from being read when the list is empty, and a failure here ends the test with the cases
        // still to come.
        ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors[0].Format());
        EXPECT_NE(errors[0].Format().find(c.fault), std::string::npos) << errors[0].Format();
        EXPECT_TRUE(roots.empty());
    }
    EXPECT_EQ(world->objectCount(), 0u);
    // Checking the whole directory must find the same single fault per file, hence as many errors
    // as cases.
    EXPECT_EQ(world->content().CheckAll().size(), std::size(cases));
}

TEST_F(ContentTest, LayerNamesAndDataFilesAreCheckedToo) {
    // 4294967304 is 2 to the 32nd plus 8. Cut to 32 bits it would be 8, Player's number, and pass
    // as valid, so the range has to be checked before narrowing.
    dir.Write("layers.json", R"({ "layers": { "Player": 8, "Far": 4294967304, "Neg": -1, "Odd": "x" } })");
    dir.Write("sounds.json", R"({ "clips": { "a": { "duration": 1e309 } } })");
    dir.Write("scenes/S.json",
              R"({ "objects": [ { "name": "P", "layer": "Player" }, { "name": "F", "layer": "Far" } ] })");
    // Created before the world, so that messages logged while the world is being made are caught
    // as well.
    LogCapture log;
    Make();
    const std::string layers = (dir.path() / "layers.json").string();
    std::vector<std::string> lines;
    for (const LoadError& e : world->content().CheckAll()) lines.push_back(e.Format());
    // The scene's fault comes first, then those of the data files. Far was refused as a layer, so
    // the object that uses it is at fault too, while P on layer Player is fine.
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  (dir.path() / "scenes/S.json").string() + ": /F: unknown layer the string \"Far\"",
                  layers + ": layers.Far: expected a layer number 1..31, got 4294967304",
                  layers + ": layers.Neg: expected a layer number 1..31, got -1",
                  layers + ": layers.Odd: expected a layer number 1..31, got \"x\"",
                  (dir.path() / "sounds.json").string() +
                      ": not valid JSON: [json.exception.out_of_range.406] number overflow parsing '1e309'",
              }));
    EXPECT_TRUE(log.Contains(layers + ": layers.Far: expected a layer number 1..31, got 4294967304"));
    // One bad entry does not cost the good ones: Player is still known.
    EXPECT_EQ(world->LayerNamed("Player"), 8);
}

TEST(RecordJson, RoundTripKeepsMemberOrderAndMissingMembersKeepDefaults) {
    Drop d;
    d.Count = 7;
    Json j = ToJson(d);
    // A reference that points at nothing is written as null rather than left out.
    EXPECT_EQ(j.dump(), R"({"Count":7,"Item":null})");
    Drop e;
    // Differs from the default of 1, which shows that a missing member leaves the value already in
    // the record and does not reset it.
    e.Count = 2;
    EXPECT_TRUE(FromJson(Json::parse("{}"), e).empty());
    EXPECT_EQ(e.Count, 2);
    // FromJson returns its faults as a list: empty means success, and a string for an integer
    // member must leave something in it.
    EXPECT_FALSE(FromJson(Json::parse(R"({"Count":"x"})"), e).empty());
}

} // namespace
} // namespace strat
