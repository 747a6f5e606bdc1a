// The HUD joystick as a thumb meets it: the shipped Joystick template on a pixel canvas of a
// 540 x 960 screen, pressed, dragged and released by injected pointers through the UI system.
// The panel spans the screen's width (the shorter side), so the knob travels the base's radius.
#include "game/player/JoystickControllerv2.h"
#include "engine/core/Content.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"

#include "helpers/ShippedContent.h"
#include <gmock/gmock.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace strat {
namespace {

struct JoystickTest : ::testing::Test {
    World world{test::ShippedContent()};
    SceneObject* hud = nullptr;
    JoystickControllerv2* joystick = nullptr;
    SceneObject* base = nullptr;
    SceneObject* knob = nullptr;
    SceneObject* halo = nullptr;
    Vec2 rest{0};
    float radius = 0; // pixels of knob travel

    JoystickTest() {
        world.System<Screen>().SetSize(540, 960);
        hud = world.CreateObject("HUD");
        hud->AddComponent<Canvas>();
        SceneObject* stored = world.Template("Joystick");
        EXPECT_NE(stored, nullptr);
        if (!stored) return;
        SceneObject* copy = world.Instantiate(*stored, hud);
        joystick = copy->GetComponent<JoystickControllerv2>();
        base = copy->Find("Base");
        knob = copy->Find("Knob");
        halo = copy->Find("Base/Halo");
        Frame();
        rest = Vec2(base->position());
        radius = base->GetComponent<UiRect>()->width() * 0.5f * joystick->MaxJoyShift;
    }
    void SetUp() override { ASSERT_NE(joystick, nullptr); }

    void Frame() { world.Step(1.0f / 60); }
    void Pointer(Vec2 p, bool down, int id = 1) {
        world.System<UiSystem>().InjectPointer(id, p, down);
        Frame();
    }
    float H() { return world.input().VirtualAxis("Horizontal"); }
    float V() { return world.input().VirtualAxis("Vertical"); }
    Vec2 Base() const { return Vec2(base->position()); }
    Vec2 Knob() const { return Vec2(knob->position()); }
    float HaloAngle() const { return math::ToEuler(halo->localRotation()).z; }
    void ExpectIdle() {
        EXPECT_FALSE(halo->activeSelf());
        EXPECT_NEAR(glm::distance(Base(), rest), 0, 1e-3);
        EXPECT_NEAR(glm::distance(Knob(), rest), 0, 1e-3);
        EXPECT_EQ(H(), 0);
        EXPECT_EQ(V(), 0);
    }
};

MATCHER_P(Near, expected, "") { return glm::distance(arg, expected) < 1e-3f; }

TEST_F(JoystickTest, PressInsideTheRestingCirclePushesAtOnceWithTheBaseStill) {
    ExpectIdle();
    EXPECT_NEAR(radius, 90, 1e-3); // 180 wide base, MaxJoyShift 1
    Pointer(rest + Vec2(radius / 2, 0), true);
    EXPECT_NEAR(H(), 0.5f, 1e-4);
    EXPECT_NEAR(V(), 0, 1e-6);
    EXPECT_THAT(Base(), Near(rest));
    EXPECT_THAT(Knob(), Near(rest + Vec2(radius / 2, 0))); // under the finger
    EXPECT_TRUE(halo->activeSelf());
}

TEST_F(JoystickTest, PressOutsideBringsTheBaseUnderTheFingerWithNoPushYet) {
    const Vec2 at = rest + Vec2(-150, 120);
    Pointer(at, true);
    EXPECT_THAT(Base(), Near(at));
    EXPECT_THAT(Knob(), Near(at));
    EXPECT_EQ(H(), 0);
    EXPECT_EQ(V(), 0);
    // From there the push counts from the new centre.
    Pointer(at + Vec2(0, radius / 2), true);
    EXPECT_NEAR(H(), 0, 1e-6);
    EXPECT_NEAR(V(), 0.5f, 1e-4);
    EXPECT_THAT(Base(), Near(at));
}

TEST_F(JoystickTest, DragPastTheRimKeepsFullPowerWithTheKnobOnTheRim) {
    Pointer(rest, true);
    Pointer(rest + Vec2(300, 300), true);
    const float s = std::sqrt(0.5f);
    EXPECT_NEAR(H(), s, 1e-4);
    EXPECT_NEAR(V(), s, 1e-4);
    EXPECT_LE(std::hypot(H(), V()), 1.0f + 1e-6f);
    EXPECT_THAT(Knob(), Near(rest + Vec2(s, s) * radius));
    EXPECT_THAT(Base(), Near(rest));
    EXPECT_NEAR(joystick->DebugPower, 1, 1e-6);

    // Releasing anywhere puts everything back.
    Pointer(rest + Vec2(-200, 50), false);
    ExpectIdle();
}

TEST_F(JoystickTest, HaloTurnsItsTopTowardsThePush) {
    struct Case {
        const char* name;
        Vec2 push;
        float angle;
    };
    const Case cases[] = {
        {"up", {0, 1}, 0}, {"left", {-1, 0}, 90}, {"right", {1, 0}, -90}, {"down", {0, -1}, 180}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pointer(rest, true);
        Pointer(rest + c.push * (radius * 0.8f), true);
        EXPECT_NEAR(math::DeltaAngle(HaloAngle(), c.angle), 0, 1e-2);
        EXPECT_NEAR(H(), c.push.x * 0.8f, 1e-4);
        EXPECT_NEAR(V(), c.push.y * 0.8f, 1e-4);
        Pointer(rest, false);
        EXPECT_NEAR(HaloAngle(), 0, 1e-3);
    }
}

TEST_F(JoystickTest, ASecondFingerNeitherSteersNorReleases) {
    Pointer(rest, true, 1);
    Pointer(rest + Vec2(radius, 0), true, 1);
    ASSERT_NEAR(H(), 1, 1e-4);
    Pointer(rest + Vec2(-40, -60), true, 2); // lands on the touch area too
    Pointer(rest + Vec2(-40, 80), true, 2);
    EXPECT_NEAR(H(), 1, 1e-4);
    EXPECT_NEAR(V(), 0, 1e-6);
    EXPECT_THAT(Base(), Near(rest));
    Pointer(rest + Vec2(-40, 80), false, 2);
    EXPECT_NEAR(H(), 1, 1e-4);
    EXPECT_TRUE(halo->activeSelf());
    Pointer(rest + Vec2(radius, 0), false, 1);
    ExpectIdle();
}

// A HUD button the thumb lands on gets the press, whether it lies over the touch area (the UI
// hands it the press) or under it (the joystick passes it on); the joystick stays idle and the
// drags of that press do nothing.
TEST_F(JoystickTest, APressOnAButtonGoesToTheButton) {
    for (bool over : {true, false}) {
        SCOPED_TRACE(over ? "button over the touch area" : "button under the touch area");
        SceneObject* layer = world.CreateObject("Buttons");
        layer->AddComponent<Canvas>()->SortOrder = over ? 1 : -1;
        SceneObject* b = world.CreateObject("PickUp", layer);
        auto* r = b->AddComponent<UiRect>();
        r->AnchorMin = r->AnchorMax = {0, 0};
        r->AnchoredPosition = rest + Vec2(150, 40);
        r->Size = {100, 60};
        b->AddComponent<UiImage>();
        int clicks = 0;
        b->AddComponent<UiButton>()->onClick.Add([&] { ++clicks; });
        Frame();

        const Vec2 at = rest + Vec2(150, 40);
        Pointer(at, true);
        Pointer(at + Vec2(-200, 0), true);
        EXPECT_EQ(H(), 0);
        EXPECT_THAT(Base(), Near(rest));
        Pointer(over ? at : at + Vec2(-200, 0), false);
        EXPECT_EQ(clicks, 1);
        ExpectIdle();
        world.Destroy(layer);
        Frame();
    }
}

TEST_F(JoystickTest, SwitchedOffMidPressTheJoystickComesBackIdle) {
    for (bool viaObject : {false, true}) {
        SCOPED_TRACE(viaObject ? "object deactivated" : "component disabled");
        Pointer(rest, true);
        Pointer(rest + Vec2(0, radius), true);
        ASSERT_NEAR(V(), 1, 1e-4);
        if (viaObject)
            joystick->object().SetActive(false);
        else
            joystick->SetEnabled(false);
        EXPECT_EQ(H(), 0); // at once, not at the next frame
        EXPECT_EQ(V(), 0);
        Frame();
        if (viaObject)
            joystick->object().SetActive(true);
        else
            joystick->SetEnabled(true);
        Frame();
        ExpectIdle();
        // The finger still down and moving: that press is over for the joystick.
        Pointer(rest + Vec2(radius, radius), true);
        ExpectIdle();
        Pointer(rest + Vec2(radius, radius), false);
        // A new press works as ever.
        Pointer(rest + Vec2(radius / 2, 0), true);
        EXPECT_NEAR(H(), 0.5f, 1e-4);
        Pointer(rest, false);
    }
}

TEST_F(JoystickTest, NoTravelOrNoScreenStillGivesFiniteAxes) {
    struct Case {
        const char* name;
        std::function<void()> breakIt;
    };
    const Case cases[] = {
        {"MaxJoyShift 0", [&] { joystick->MaxJoyShift = 0; }},
        {"parent of no width",
         [&] {
             SceneObject* flat = world.CreateObject("Flat", hud);
             flat->AddComponent<UiRect>()->Size = {0, 0};
             joystick->JoyconParent = flat->GetComponent<UiRect>();
         }},
        {"screen of no size", [&] { world.System<Screen>().SetSize(0, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.breakIt();
        Frame(); // idle: the sizes are read again
        // Pressed on the base (inside the touch area even on a one-pixel screen), then dragged
        // a little and far.
        const Vec2 at = Base();
        for (Vec2 to : {at, at + Vec2(0.5f, 0), at + Vec2(25, 0), at + Vec2(0, 400)}) {
            if (to == at)
                Pointer(at, true);
            else
                Pointer(to, true);
            EXPECT_TRUE(std::isfinite(H()) && std::isfinite(V()));
            EXPECT_LE(std::hypot(H(), V()), 1.0f + 1e-6f);
            EXPECT_TRUE(std::isfinite(Knob().x) && std::isfinite(Knob().y));
        }
        Pointer(at, false);
    }
}

TEST_F(JoystickTest, AResizeWhileIdleMovesTheRestingCircleWithTheLayout) {
    world.System<Screen>().SetSize(1080, 1920);
    Frame();
    const Vec2 moved = Vec2(base->position());
    ASSERT_GT(glm::distance(moved, rest), 100); // the layout put the base elsewhere
    // The base is 180 px wide on a 1080 px wide panel: still 90 px of travel.
    Pointer(moved + Vec2(0, -45), true);
    EXPECT_THAT(Base(), Near(moved));
    EXPECT_NEAR(V(), -0.5f, 1e-4);
    Pointer(moved, false);
    EXPECT_THAT(Base(), Near(moved));
}

} // namespace
} // namespace strat
