// Animators driven from content files: cross-fades, transitions and triggers, layers, keeping
// state while disabled, clips on materials and UI, and the faults content and code can make.
#include "engine/anim/Animator.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UiImage.h"
#include "game/presentation/AnimatorDontResetOnDisable.h"
#include "helpers/TempDir.h"

#include <gtest/gtest.h>

namespace strat {
namespace {

// Writes small clip and controller files to a temporary folder, lets an Animator play them in a
// real World, and reads the result back from the animated objects. Most clips hold the arm at a
// fixed height, so its position tells which state, or what mix of states, is showing. Files are
// written first, then the world is built, and each change to the animator shows after the next
// Step. Steps are chosen as exact times, so that blends and clip positions can be worked out by
// hand. The last test also runs the content checks and compares their messages.
constexpr float kFrame = 1.0f / 60;

// Holds "Arm" at one height: a pose that shows which state (or blend) is on screen.
std::string HoldArm(float y, float yaw = 0, float length = 1, bool loop = true) {
    // Each track has a single key at time 0, so the pose never moves; length and loop matter only
    // for normalized time and exit times. The doubled braces are fmt's escape for literal ones.
    return fmt::format(R"({{ "length": {}, "loop": {}, "tracks": [
        {{ "path": "Arm", "property": "position", "keys": [[0, [0, {}, 0]]] }},
        {{ "path": "Arm", "property": "rotation", "keys": [[0, [0, {}, 0]]] }} ] }})",
                       length, loop ? "true" : "false", y, yaw);
}

struct AnimatorTest : ::testing::Test {
    // Declared before the world so that it is destroyed after it: members go in reverse order, and
    // the world's content folder lasts as long as the world.
    testing::TempDir dir;
    std::unique_ptr<World> world;
    SceneObject* root = nullptr;
    SceneObject* arm = nullptr;
    Animator* anim = nullptr;

    void Write(const std::string& name, const std::string& json) {
        dir.Write("anim/" + name + ".json", json);
    }
    // A rig: Rig (animator) with children Arm and Leg.
    void Make(const std::string& controller) {
        // Can be called again within a test: the new world replaces the old one and the object
        // pointers are set afresh, so pointers a test kept from the earlier world are dead. The
        // closing Step puts the default state's pose on the arm, which is why tests can read ArmY
        // straight away.
        WorldConfig c;
        c.contentDir = dir.path();
        world = std::make_unique<World>(c);
        root = world->CreateObject("Rig");
        arm = world->CreateObject("Arm", root);
        world->CreateObject("Leg", root);
        anim = root->AddComponent<Animator>();
        anim->SetController(controller);
        world->Step(kFrame);
    }
    float ArmY() const { return arm->localPosition().y; }
    float ArmYaw() const {
        float y = math::ToEuler(arm->localRotation()).y;
        // Maps a yaw from 0..360 to -180..180, so 350 reads as -10 and a small turn to the left
        // compares as a small number.
        return y > 180 ? y - 360 : y;
    }
};

TEST_F(AnimatorTest, CrossFadeShowsTheBlendedPoseHalfway) {
    Write("Low", HoldArm(0, 0));
    Write("High", HoldArm(2, 90, 2));
    // No default is named, and the fixture's first step lands in "low", the state listed first.
    Write("Ctrl",
          R"({ "layers": [ { "states": { "low": { "clip": "Low" }, "high": { "clip": "High" } } } ] })");
    // 0.2 s in seconds, and as a fraction (0.1) of the 2 s target state.
    for (bool normalized : {false, true}) {
        SCOPED_TRACE(normalized ? "fraction" : "seconds");
        Make("Ctrl");
        EXPECT_EQ(ArmY(), 0);
        EXPECT_EQ(anim->CurrentStateName(), "low");
        if (normalized)
            anim->CrossFadeNormalized("high", 0.1f);
        else
            anim->CrossFade("high", 0.2f);
        // Half of the 0.2 s fade, so each value is midway: height between 0 and 2 is 1, yaw
        // between 0 and 90 is 45.
        world->Step(0.1f);
        EXPECT_TRUE(anim->InTransition());
        EXPECT_EQ(anim->NextStateName(), "high");
        EXPECT_NEAR(ArmY(), 1, 1e-4);
        EXPECT_NEAR(ArmYaw(), 45, 1e-2);
        world->Step(0.1f);
        EXPECT_FALSE(anim->InTransition());
        EXPECT_EQ(anim->CurrentStateName(), "high");
        EXPECT_NEAR(ArmY(), 2, 1e-5);
        EXPECT_NEAR(ArmYaw(), 90, 1e-2);
        // The target's clock runs during the fade: 0.2 s into a 2 s clip is 0.1, not 0.
        EXPECT_NEAR(anim->NormalizedTime(), 0.2f / 2, 1e-4); // entered when the fade began
    }
    // Interrupted fades go on from the state that showed more.
    anim->CrossFade("low", 0.2f);
    // A quarter of the fade is done, so "high" still has 0.75 of the pose and stays the current
    // state when the next fade interrupts.
    world->Step(0.05f);
    anim->CrossFade("low", 0.2f);
    EXPECT_EQ(anim->CurrentStateName(), "high");
    // Now 0.15 of 0.2 s has passed and "low" has 0.75 of the pose, so the next interruption makes
    // "low" the current state and fades back to "high" from there.
    world->Step(0.15f);
    anim->CrossFade("high", 0.2f);
    EXPECT_EQ(anim->CurrentStateName(), "low");
    EXPECT_EQ(anim->NextStateName(), "high");
}

TEST_F(AnimatorTest, TransitionsFireOnConditionsExitTimesAndConsumeTheirTrigger) {
    Write("A", HoldArm(0));
    Write("B", HoldArm(1));
    Write("C", HoldArm(2));
    Write("Once", HoldArm(3, 0, 0.5f, false));
    // "a" to "b" and "b" to "c" wait for the same trigger, which makes a trigger that is not used
    // up visible as a double move. The "*" transition leaves from whatever state is current.
    Write(
        "Ctrl",
        R"({ "parameters": { "go": "trigger", "speed": "float", "Alive": { "type": "bool", "default": true } },
      "layers": [ { "default": "a",
        "states": { "a": { "clip": "A" }, "b": { "clip": "B" }, "c": { "clip": "C" }, "once": { "clip": "Once" },
                    "dead": { "clip": "A" } },
        "transitions": [
          { "from": "*", "to": "dead", "duration": 0, "conditions": [ { "parameter": "Alive", "is": "false" } ] },
          { "from": "a", "to": "b", "duration": 0, "conditions": [ { "parameter": "go" } ] },
          { "from": "b", "to": "c", "duration": 0, "conditions": [ { "parameter": "go" } ] },
          { "from": "c", "to": "once", "duration": 0, "conditions": [ { "parameter": "speed", "is": ">", "value": 0.5 } ] },
          { "from": "once", "to": "a", "duration": 0, "exitTime": 1 } ] } ] })");
    Make("Ctrl");
    std::vector<std::string> entered;
    // Added after Make has already entered the default state, so the list starts with "b" and not
    // with "a".
    anim->stateEntered.Add([&](int layer, std::string_view s) {
        EXPECT_EQ(layer, 0);
        entered.emplace_back(s);
    });
    anim->SetTrigger("go");
    // Five frames give the second transition ample chance to fire if the trigger were still set.
    for (int i = 0; i < 5; ++i) world->Step(kFrame);
    // One trigger moves one step: a→b uses it up, b→c waits for the next.
    EXPECT_EQ(anim->CurrentStateName(), "b");
    EXPECT_FALSE(anim->GetBool("go"));
    EXPECT_EQ(ArmY(), 1);
    anim->SetTrigger("go");
    world->Step(kFrame);
    EXPECT_EQ(anim->CurrentStateName(), "c");

    anim->SetFloat("speed", 0.4f);
    world->Step(kFrame);
    EXPECT_EQ(anim->CurrentStateName(), "c");
    // The condition is a strict "greater than 0.5": 0.4 left the state alone, 0.6 passes.
    anim->SetFloat("speed", 0.6f);
    world->Step(kFrame);
    EXPECT_EQ(anim->CurrentStateName(), "once");
    // A trigger no transition of the current state listens to stays set.
    anim->SetTrigger("go");
    world->Step(0.3f);
    EXPECT_EQ(anim->CurrentStateName(), "once");
    EXPECT_TRUE(anim->GetBool("go"));
    // Must be cleared before "once" runs out: the exit leads to "a", where a trigger still set
    // would carry it on to "b".
    anim->ResetTrigger("go");
    // The two steps add up to 0.6 s. The clip lasts 0.5 s, so exitTime 1, a fraction of the clip,
    // is reached in this step and not in the previous one, at 0.3 s.
    world->Step(0.3f); // past the 0.5 s exit time
    EXPECT_EQ(anim->CurrentStateName(), "a");

    anim->SetBool("Alive", false);
    // "dead" shares its clip with "a", so the arm's height cannot tell them apart; the state name
    // and the entry list do. With Alive still false the "*" condition holds on each frame, yet
    // "dead" appears in the list once.
    for (int i = 0; i < 3; ++i) world->Step(kFrame);
    EXPECT_EQ(anim->CurrentStateName(), "dead"); // from any state, once: not restarted every frame
    EXPECT_EQ(entered, (std::vector<std::string>{"b", "c", "once", "a", "dead"}));
}

TEST_F(AnimatorTest, LayersOverrideInOrderByWeightAndLeaveTheRestToLowerLayers) {
    Write("Base", R"({ "tracks": [ { "path": "Arm", "property": "position", "keys": [[0, [0, 1, 0]]] },
                                   { "path": "Leg", "property": "position", "keys": [[0, [0, 7, 0]]] } ] })");
    Write("Upper", HoldArm(3));
    Write("Top", HoldArm(5));
    // The first layer asks for weight 0.2, which the animator does not apply: it is the base that
    // the others are laid over.
    Write("Ctrl", R"({ "layers": [
        { "name": "Base", "weight": 0.2, "states": { "idle": { "clip": "Base" } } },
        { "name": "Upper", "weight": 0.5, "states": { "aim": { "clip": "Upper" } } },
        { "name": "Top", "weight": 0, "states": { "none": {}, "top": { "clip": "Top" } }, "default": "top" } ] })");
    Make("Ctrl");
    SceneObject* leg = root->Find("Leg");
    EXPECT_EQ(anim->GetLayerWeight(0), 1); // the first layer is always whole
    struct Case {
        float upper, top, armY;
    };
    // Each layer moves the result so far toward its own pose by its weight. With upper 0.5 the arm
    // goes from 1 halfway to 3, giving 2; top 1 then replaces that with 5. With upper 1 and top
    // 0.5 it goes to 3, then halfway to 5, giving 4.
    for (const Case& c :
         {Case{0.5f, 0, 2}, Case{1, 0, 3}, Case{0, 0, 1}, Case{0.5f, 1, 5}, Case{1, 0.5f, 4}}) {
        SCOPED_TRACE(fmt::format("upper {} top {}", c.upper, c.top));
        anim->SetLayerWeight(1, c.upper);
        anim->SetLayerWeight(2, c.top);
        world->Step(kFrame);
        EXPECT_NEAR(ArmY(), c.armY, 1e-5);
        EXPECT_NEAR(leg->localPosition().y, 7, 1e-5); // no upper layer animates the leg
    }
    // A state that animates nothing shows the layers below.
    anim->Play("none", 2);
    world->Step(kFrame);
    EXPECT_NEAR(ArmY(), 3, 1e-5);
}

TEST_F(AnimatorTest, ABlendTreeFollowsItsParameterAndUnscaledTimeRunsWhilePaused) {
    Write("Idle", HoldArm(0));
    Write("Walk", HoldArm(2));
    Write("Ctrl", R"({ "parameters": { "Move": "float" }, "layers": [ { "states": {
        "move": { "blend": "Move", "clips": [ { "clip": "Idle", "at": 0 }, { "clip": "Walk", "at": 1 } ] } } } ] })");
    Make("Ctrl");
    // The clips sit at 0 and 1 with heights 0 and 2, so 0.25 gives 0.5. Values beyond the outer
    // clips hold the nearest one: 3 gives 2 and -1 gives 0.
    for (float move : {0.25f, 1.0f, 3.0f, -1.0f}) {
        anim->SetFloat(anim->ParameterId("Move"), move);
        world->Step(kFrame);
        EXPECT_NEAR(ArmY(), 2 * std::clamp(move, 0.0f, 1.0f), 1e-5) << move;
    }
    world->SetTimeScale(0);
    const float before = anim->NormalizedTime();
    world->Step(0.25f);
    EXPECT_EQ(anim->NormalizedTime(), before);
    anim->UnscaledTime = true;
    // The clips are 1 s long, so 0.25 s of real time adds 0.25 to the normalized time even with
    // the time scale at 0.
    world->Step(0.25f);
    EXPECT_NEAR(anim->NormalizedTime(), before + 0.25f, 1e-5);
}

TEST_F(AnimatorTest, ADisabledObjectResumesWhereItWasOnlyWhenKeepingState) {
    Write("Swing", R"({ "length": 1, "loop": true, "tracks": [
        { "path": "Arm", "property": "position", "keys": [[0, [0, 0, 0]], [1, [0, 10, 0]]] } ] })");
    Write("Ctrl", R"({ "parameters": { "Ready": "bool" },
        "layers": [ { "states": { "idle": {}, "swing": { "clip": "Swing" } } } ] })");
    enum class Keep { No, Field, Component };
    // The field and the component are two ways to ask for the same behaviour, so both are held to
    // the same results below.
    for (Keep keep : {Keep::No, Keep::Field, Keep::Component}) {
        SCOPED_TRACE(int(keep));
        Make("Ctrl");
        if (keep == Keep::Field) anim->KeepStateOnDisable = true;
        if (keep == Keep::Component) root->AddComponent<AnimatorDontResetOnDisable>();
        anim->Play("swing");
        anim->SetBool("Ready", true);
        world->Step(0.25f);
        world->Step(0.05f);
        // The arm climbs 10 units in 1 s, so 0.25 + 0.05 s of play puts it at 3.
        EXPECT_NEAR(ArmY(), 3, 1e-3);
        root->SetActive(false);
        // Two thirds of a second pass while the object is off. A clock that kept running would be
        // near 1.07 s after the next step, and the looping clip would show a height of about 0.67
        // instead of 4.
        world->Step(1.0f / 3);
        world->Step(1.0f / 3);
        root->SetActive(true);
        world->Step(0.1f);
        if (keep == Keep::No) {
            EXPECT_EQ(anim->CurrentStateName(), "idle");
            EXPECT_FALSE(anim->GetBool("Ready"));
            // "idle" animates nothing: the arm is back at rest, then left to code.
            EXPECT_EQ(ArmY(), 0);
            arm->SetLocalPosition({0, 5, 0});
            // The reset to rest happens once: after that the empty state writes nothing, so a
            // position set by code survives the step.
            world->Step(kFrame);
            EXPECT_EQ(ArmY(), 5);
        } else {
            EXPECT_EQ(anim->CurrentStateName(), "swing");
            EXPECT_NEAR(anim->NormalizedTime(), 0.4f, 1e-4);
            EXPECT_NEAR(ArmY(), 4, 1e-3);
            EXPECT_TRUE(anim->GetBool("Ready"));
        }
    }
}

TEST_F(AnimatorTest, AClipDrivesADissolveAUiFillAColourAndAnActiveFlag) {
    // The clip gives no loop setting, and the later steps rely on it then playing once and holding
    // its last values.
    Write("Fade", R"({ "length": 1, "tracks": [
        { "path": "Body", "property": "material:_DissolveAmount", "keys": [[0, 0], [1, 1]] },
        { "path": "Bar", "property": "fill", "interpolation": "smooth", "keys": [[0, 1], [1, 0]] },
        { "path": "Bar", "property": "color", "keys": [[0, "#ffffff"], [1, "#ff000000"]] },
        { "path": "Fx", "property": "active", "keys": [[0, false], [0.5, true]] } ] })");
    Write("Ctrl", R"({ "layers": [ { "states": { "fade": { "clip": "Fade" } } } ] })");
    WorldConfig cfg;
    cfg.contentDir = dir.path();
    world = std::make_unique<World>(cfg);
    root = world->CreateObject("Unit");
    auto* body = world->CreateObject("Body", root)->AddComponent<MeshRenderer>();
    auto* bar = world->CreateObject("Bar", root)->AddComponent<UiImage>();
    SceneObject* fx = world->CreateObject("Fx", root);
    root->AddComponent<Animator>()->SetController("Ctrl");
    world->Step(0.25f);
    EXPECT_NEAR(body->GetFloat("_DissolveAmount", -1), 0.25f, 1e-5);
    // Smooth easing at a quarter of the way is 3 * 0.25^2 - 2 * 0.25^3 = 0.15625, and the fill
    // runs down from 1.
    EXPECT_NEAR(bar->FillAmount, 1 - 0.15625f, 1e-5); // eased, not linear (0.75)
    EXPECT_NEAR(bar->Color.g, 0.75f, 1e-5);
    // Colours are written red, green, blue, alpha: "#ffffff" is opaque and "#ff000000" is a clear
    // red, so alpha and green both fall from 1 to 0 and stand at 0.75 here.
    EXPECT_NEAR(bar->Color.a, 0.75f, 1e-5);
    EXPECT_FALSE(fx->activeSelf());
    // Time is now 0.55 s, past the key at 0.5 that turns the flag on; a flag switches at its key
    // and is not blended.
    world->Step(0.3f);
    EXPECT_TRUE(fx->activeSelf());
    world->Step(1.0f / 3);
    world->Step(1.0f / 3);
    EXPECT_EQ(body->GetFloat("_DissolveAmount", -1), 1); // holds its end: not looping
    EXPECT_EQ(bar->FillAmount, 0);
    // A material swapped in by gameplay is driven all the same.
    Material swapped;
    swapped.Floats = {{"_Other", 3}};
    // Replaces the whole material, dropping the value the clip had written. The next step has to
    // write it again although the clip has already ended, and must leave the new material's other
    // values alone.
    body->material = swapped;
    world->Step(kFrame);
    EXPECT_EQ(body->GetFloat("_DissolveAmount", -1), 1);
    EXPECT_EQ(body->GetFloat("_Other", -1), 3);
}

TEST_F(AnimatorTest, NamesUnknownToTheControllerLogOnceAndDoNothing) {
    Write("A", HoldArm(1));
    Write("Ctrl",
          R"({ "parameters": { "Run": "bool" }, "layers": [ { "states": { "a": { "clip": "A" } } } ] })");
    Make("Ctrl");
    LogCapture log;
    for (int i = 0; i < 3; ++i) {
        anim->SetFloat("Rnu", 1);
        anim->SetTrigger("Rnu");
        anim->CrossFade("death", 0.1f);
        anim->CrossFade("a", 0.1f, 4);
        anim->SetLayerWeight(3, 1);
        world->Step(kFrame);
    }
    // Each round makes five calls but names four unknown things: the parameter "Rnu" (twice), the
    // state "death", layer 4 and layer 3. One warning for each makes 4, where a warning per call
    // would make 15.
    EXPECT_EQ(log.Count(LogLevel::Warning), 4);
    EXPECT_TRUE(log.Contains("/Rig: Animator \"Ctrl\": no parameter \"Rnu\""));
    EXPECT_TRUE(log.Contains("no state in layer 0 named \"death\""));
    EXPECT_EQ(anim->CurrentStateName(), "a");
    EXPECT_EQ(ArmY(), 1);

    // No controller at all (missing file): calls are ignored, one error names it.
    SceneObject* other = world->CreateObject("Other");
    Animator* lost = other->AddComponent<Animator>();
    lost->SetController("Nowhere");
    lost->SetBool("Run", true);
    lost->CrossFade("a", 0.1f);
    world->Step(kFrame);
    EXPECT_TRUE(log.Contains("no controller or clip named \"Nowhere\""));
    EXPECT_EQ(lost->CurrentStateName(), "");
}

TEST_F(AnimatorTest, ContentFaultsNameTheFileAndThePath) {
    Write("Good", HoldArm(1));
    Write(
        "Backwards",
        R"({ "tracks": [ { "path": "Arm", "property": "position", "keys": [[1, [0, 0, 0]], [0.5, [0, 1, 0]]] },
        { "path": "Arm", "property": "wobble", "keys": [[0, 1]] },
        { "path": "Arm", "property": "scale", "keys": [[0, [1, 1]]] } ] })");
    // One fault of each kind: a target state, a parameter and a clip that do not exist, a bool
    // used as a blend parameter, a true/false test on a float, and a transition with nothing to
    // start it.
    Write("Broken", R"({ "parameters": { "Run": "bool", "Move": "float" }, "layers": [ { "states": {
          "idle": { "clip": "Good" }, "walk": { "clip": "Missing" }, "bad": { "clip": "Backwards" },
          "mix": { "blend": "Run", "clips": [ { "clip": "Good", "at": 0 } ] } },
        "transitions": [
          { "from": "idle", "to": "run", "conditions": [ { "parameter": "Rnu" } ] },
          { "from": "idle", "to": "walk", "conditions": [ { "parameter": "Move", "is": "true" } ] },
          { "from": "idle", "to": "walk" } ] } ] })");
    Write("Ctrl", R"({ "layers": [ { "states": { "a": { "clip": "Good" } } } ] })");
    // The two templates differ in one point: Armed has an "Arm" below the object with the animator
    // and Soldier does not, while the controller's clip moves "Arm".
    dir.Write("templates/Soldier.json", R"({ "name": "Soldier", "children": [ { "name": "Torso",
        "components": [ { "type": "Animator", "Controller": "Ctrl" } ] } ] })");
    dir.Write("templates/Armed.json", R"({ "name": "Armed", "children": [ { "name": "Torso",
        "components": [ { "type": "Animator", "Controller": "Ctrl" } ], "children": [ { "name": "Arm" } ] } ] })");
    WorldConfig cfg;
    cfg.contentDir = dir.path();
    world = std::make_unique<World>(cfg);
    // Two checks feed one list: the content's own and the animation system's, so has() finds a
    // message whichever of them reported it.
    std::vector<LoadError> errors = world->content().CheckAll();
    for (const LoadError& e : world->System<AnimationSystem>().CheckAll()) errors.push_back(e);
    std::vector<std::string> lines;
    for (const LoadError& e : errors) lines.push_back(e.Format());
    auto has = [&](const std::string& text) {
        for (const std::string& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    };
    const std::string animDir = (dir.path() / "anim").string() + "/";
    const std::string broken = animDir + "Broken.json: layers[0].";
    EXPECT_TRUE(has(broken + "transitions[0].to: unknown state \"run\""));
    EXPECT_TRUE(has(broken + "transitions[0].conditions[0].parameter: unknown parameter \"Rnu\""));
    EXPECT_TRUE(has(broken + "transitions[1].conditions[0].is: does not suit a float parameter"));
    EXPECT_TRUE(has(broken + "transitions[2]: a transition needs conditions or an exit time"));
    EXPECT_TRUE(has(broken + "states.walk.clip: no usable clip named \"Missing\""));
    EXPECT_TRUE(has(broken + "states.mix.blend: a blend needs a float parameter"));
    EXPECT_TRUE(has(animDir + "Backwards.json: tracks[0].keys[1]: key times must increase"));
    EXPECT_TRUE(has(animDir + "Backwards.json: tracks[1].property: expected position"));
    EXPECT_TRUE(has(animDir + "Backwards.json: tracks[2].keys[0]: expected [x, y, z]"));
    // The clip's child path is checked against the template that uses the controller.
    const std::string soldier = (dir.path() / "templates/Soldier.json").string();
    EXPECT_TRUE(has(soldier +
                    ": /Soldier/Torso: Animator.Controller: clip \"Good\" animates position of \"Arm\", "
                    "which is not below the object"));
    EXPECT_FALSE(has("Armed.json"));
    // A template with a fault cannot be had at all, while the one without is returned as usual.
    EXPECT_EQ(world->Template("Soldier"), nullptr);
    ASSERT_NE(world->Template("Armed"), nullptr);
    // A copy of the faultless template binds its own children.
    SceneObject* copy = world->Instantiate(*world->Template("Armed"));
    world->Step(kFrame);
    EXPECT_EQ(copy->Find("Torso/Arm")->localPosition().y, 1);
    // The template's own arm stays at 0: the animator in the copy must find its children below
    // itself and not keep hold of the template's.
    EXPECT_EQ(world->Template("Armed")->Find("Torso/Arm")->localPosition().y, 0);
}

} // namespace
} // namespace strat
