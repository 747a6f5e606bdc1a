// Device events through the window into the world: key axes, key states, pointers with the
// y axis flipped, focus as pause notifications. Synthetic SDL events, no window opened.
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiSystem.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace strat {
namespace {

// Feeds hand-made SDL events to a window and checks what the world reports afterwards. Key and
// WindowEvent pass an event straight to HandleEvent, while the pumping test puts events on SDL's
// own queue and lets the world's step fetch them. Axes, pause notices and close requests are
// checked straight after the event; key states and pointers are checked after a Step. The spy
// components record the values they see in order, so a test can compare a whole sequence.
class PauseSpy : public Component {
public:
    void OnAppPause(bool paused) override { log.push_back(paused); }
    std::vector<bool> log;
};

class WindowInputTest : public ::testing::Test {
protected:
    // Pointer checks depend on this size: the y flip uses the height, and touch positions are
    // scaled by both sides.
    void SetUp() override { world.System<RenderSystem>().SetScreenSize(540, 960); }
    void Key(SDL_Scancode sc, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = sc;
        window.HandleEvent(e, world);
    }
    void WindowEvent(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        window.HandleEvent(e, world);
    }
    float H() { return world.input().GetAxis("Horizontal"); }
    float V() { return world.input().GetAxis("Vertical"); }
    World world;
    Window window;
};

TEST_F(WindowInputTest, ArrowsAndWasdFeedTheDeviceAxes) {
    struct Step {
        SDL_Scancode key;
        bool down;
        float h, v;
    };
    // Keys stay held from row to row, so each row gives the axes for everything held so far. D
    // alone gives 1, Left added to it gives 0, and letting go of D leaves -1.
    const Step steps[] = {
        {SDL_SCANCODE_D, true, 1, 0},      {SDL_SCANCODE_LEFT, true, 0, 0},  {SDL_SCANCODE_D, false, -1, 0},
        {SDL_SCANCODE_W, true, -1, 1},     {SDL_SCANCODE_DOWN, true, -1, 0}, {SDL_SCANCODE_W, false, -1, -1},
        {SDL_SCANCODE_LEFT, false, 0, -1}, {SDL_SCANCODE_DOWN, false, 0, 0}, {SDL_SCANCODE_RIGHT, true, 1, 0},
        {SDL_SCANCODE_UP, true, 1, 1},     {SDL_SCANCODE_A, true, 0, 1},     {SDL_SCANCODE_S, true, 0, 0},
    };
    for (const Step& s : steps) {
        Key(s.key, s.down);
        EXPECT_FLOAT_EQ(H(), s.h) << SDL_GetScancodeName(s.key) << (s.down ? " down" : " up");
        EXPECT_FLOAT_EQ(V(), s.v) << SDL_GetScancodeName(s.key) << (s.down ? " down" : " up");
    }
    // The on-screen joystick's value adds to the device's.
    world.input().SetVirtualAxis("Horizontal", 0.5f);
    // Right and A are still held and cancel out, so only the virtual 0.5 is left.
    EXPECT_FLOAT_EQ(H(), 0.5f);
}

TEST_F(WindowInputTest, KeysReachTheKeyStatesForOneFrameOfDown) {
    Key(SDL_SCANCODE_F1, true);
    world.Step(1.0f / 60);
    EXPECT_TRUE(world.input().KeyDown(Key::F1));
    EXPECT_TRUE(world.input().KeyHeld(Key::F1));
    // No new event arrives before this step, so the key stops being newly down but remains held.
    world.Step(1.0f / 60);
    EXPECT_FALSE(world.input().KeyDown(Key::F1));
    EXPECT_TRUE(world.input().KeyHeld(Key::F1));
    Key(SDL_SCANCODE_F1, false);
    world.Step(1.0f / 60);
    EXPECT_TRUE(world.input().KeyUp(Key::F1));
    // A key without a mapping gives None.
    EXPECT_EQ(Window::KeyFromScancode(SDL_SCANCODE_KP_5), Key::None);
    // SDL places the scancode for 0 after the one for 9, so 0 is checked apart from the other
    // digits.
    EXPECT_EQ(Window::KeyFromScancode(SDL_SCANCODE_0), Key::Num0);
    EXPECT_EQ(Window::KeyFromScancode(SDL_SCANCODE_7), Key::Num7);
}

TEST_F(WindowInputTest, QuickTapsBetweenFramesAreEachSeenForAFrame) {
    // Press and release of N (and F1) between two frames: down one frame, up the next.
    Key(SDL_SCANCODE_N, true);
    Key(SDL_SCANCODE_N, false);
    Key(SDL_SCANCODE_F1, true);
    Key(SDL_SCANCODE_F1, false);
    Key(SDL_SCANCODE_F1, true);
    Key(SDL_SCANCODE_F1, false);
    struct Frame {
        bool nDown, nHeld, nUp, f1Down, f1Up;
    };
    // A step takes at most one change per key, and later changes wait. F1's two taps therefore
    // need four frames while N is done after two, and the fifth frame shows that nothing is left
    // over.
    const Frame frames[] = {
        {true, true, false, true, false},   // both presses
        {false, false, true, false, true},  // both releases
        {false, false, false, true, false}, // the second tap of F1
        {false, false, false, false, true}, {false, false, false, false, false},
    };
    for (size_t i = 0; i < std::size(frames); ++i) {
        world.Step(1.0f / 60);
        const Input& in = world.input();
        EXPECT_EQ(in.KeyDown(Key::N), frames[i].nDown) << "frame " << i;
        EXPECT_EQ(in.KeyHeld(Key::N), frames[i].nHeld) << "frame " << i;
        EXPECT_EQ(in.KeyUp(Key::N), frames[i].nUp) << "frame " << i;
        EXPECT_EQ(in.KeyDown(Key::F1), frames[i].f1Down) << "frame " << i;
        EXPECT_EQ(in.KeyUp(Key::F1), frames[i].f1Up) << "frame " << i;
    }
    // Key repeats and releases of a key that is up change nothing.
    Key(SDL_SCANCODE_N, false);
    world.Step(1.0f / 60);
    EXPECT_FALSE(world.input().KeyUp(Key::N));
}

// Reads the keys in the frame's tick, as gameplay does.
class KeySpy : public Component {
public:
    // Runs inside the step, so it sees a press only if the events were fetched earlier in that
    // same step.
    void OnTick() override { seen.push_back(world().input().KeyDown(Key::Escape)); }
    std::vector<bool> seen;
};

TEST_F(WindowInputTest, EventsArePumpedInTheWorldsInputPhase) {
    // SDL's queue needs its event subsystem; the matching quit is at the end of the test.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    auto* spy = world.CreateObject("Spy")->AddComponent<KeySpy>();
    // This step comes before pumping is set up and gives the spy its first entry, false.
    world.Step(1.0f / 60);
    window.PumpDuringInput(world);
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    SDL_PushEvent(&e);
    // SDL copies a pushed event into its queue, so the same variable can be reused for the
    // release.
    e.type = SDL_KEYUP;
    SDL_PushEvent(&e);
    world.Step(1.0f / 60); // nobody pumps by hand: the step does
    world.Step(1.0f / 60);
    // One entry per step: before the press, the press, and the release, which was held back a
    // frame although both events were queued together.
    EXPECT_EQ(spy->seen, (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(world.input().KeyUp(Key::Escape));
    // A closed window stops pumping.
    window.Close();
    e.type = SDL_KEYDOWN;
    SDL_PushEvent(&e);
    world.Step(1.0f / 60);
    EXPECT_FALSE(world.input().KeyDown(Key::Escape));
    // The last press was never fetched. SDL's queue is shared by the whole process, so it is
    // emptied before other tests run.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

TEST_F(WindowInputTest, MouseAndTouchBecomePointersWithTheOriginAtTheBottomLeft) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 100;
    e.button.y = 60;
    window.HandleEvent(e, world);
    world.Step(1.0f / 60);
    // Pointer 0 is the mouse. It is read again after the next step, so the state has to be updated
    // in place.
    const UiSystem::PointerState* mouse = world.System<UiSystem>().pointer(0);
    ASSERT_TRUE(mouse);
    EXPECT_TRUE(mouse->down);
    EXPECT_FLOAT_EQ(mouse->position.x, 100);
    // SDL counts y from the top: 960 - 60 = 900.
    EXPECT_FLOAT_EQ(mouse->position.y, 900);

    e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 120;
    // The bottom edge of the window, which becomes y 0.
    e.motion.y = 960;
    window.HandleEvent(e, world);
    e = {};
    e.type = SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 120;
    e.button.y = 960;
    window.HandleEvent(e, world);
    world.Step(1.0f / 60);
    EXPECT_FALSE(mouse->down);
    EXPECT_FLOAT_EQ(mouse->position.y, 0);

    // Touches carry 0..1 window coordinates and their own ids; the mouse copy SDL makes of a
    // touch is dropped.
    e = {};
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = 3;
    e.tfinger.x = 0.5f;
    e.tfinger.y = 0.25f;
    window.HandleEvent(e, world);
    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    // Marks the event as the mouse copy of a touch; pointer 0 must stay up in spite of it.
    e.button.which = SDL_TOUCH_MOUSEID;
    e.button.button = SDL_BUTTON_LEFT;
    window.HandleEvent(e, world);
    world.Step(1.0f / 60);
    // Finger ids are shifted up by one because 0 belongs to the mouse, so finger 3 is pointer 4.
    const UiSystem::PointerState* finger = world.System<UiSystem>().pointer(4);
    ASSERT_TRUE(finger);
    EXPECT_TRUE(finger->down);
    EXPECT_FLOAT_EQ(finger->position.x, 270);
    // The touch is a quarter of the way down: (1 - 0.25) * 960 = 720.
    EXPECT_FLOAT_EQ(finger->position.y, 720);
    EXPECT_FALSE(world.System<UiSystem>().pointer(0)->down);
}

TEST_F(WindowInputTest, FocusAndMinimiseSendOnePauseEachWayAndCloseAsksToQuit) {
    auto* spy = world.CreateObject("Manager")->AddComponent<PauseSpy>();
    WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    WindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    WindowEvent(SDL_WINDOWEVENT_RESTORED);
    WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    // Losing focus and being minimised count as one pause, and the two events that undo them as
    // one resume. No step is run, so the notices arrive while the event is being handled.
    EXPECT_EQ(spy->log, (std::vector<bool>{true, false}));
    // Checked before the close event too, to show that focus changes do not request a close.
    EXPECT_FALSE(window.closeRequested());
    WindowEvent(SDL_WINDOWEVENT_CLOSE);
    EXPECT_TRUE(window.closeRequested());
}

} // namespace
} // namespace strat
