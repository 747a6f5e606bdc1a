// Pointer presses, drags and releases through the UI, and the hit order of elements under a
// point. Pointers are injected the way the window and the autoplay bot do; no GL needed.
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiSlider.h"
#include "engine/ui/UiSystem.h"

#include <gtest/gtest.h>

namespace strat {
namespace {

// Records the pointer events it gets.
class Recorder : public Component, public IPointerHandler {
public:
    void OnPointerDown(const PointerEvent& e) override { log.push_back("down " + Where(e)); }
    void OnDrag(const PointerEvent& e) override { log.push_back("drag " + Where(e)); }
    void OnPointerUp(const PointerEvent& e) override { log.push_back("up " + Where(e)); }
    // The target named here is the element that was hit, which need not be the object holding the
    // recorder: a press on a child reads "down 60,60 Knob" in its parent's log. Coordinates are
    // cut to whole pixels so that entries compare as plain strings.
    static std::string Where(const PointerEvent& e) {
        return std::to_string(int(e.position.x)) + "," + std::to_string(int(e.position.y)) +
               (e.target ? " " + e.target->object().name() : "");
    }
    std::vector<std::string> log;
};

// The canvas has no reference resolution, so its units are screen pixels and the boxes, pointer
// positions and expected hits below share one coordinate space.
class UiPointerTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.System<RenderSystem>().SetScreenSize(540, 960);
        hud = world.CreateObject("HUD");
        hud->AddComponent<Canvas>();
    }
    // An image with its bottom-left corner at (x, y) pixels.
    UiImage* Box(const char* name, float x, float y, float w, float h, SceneObject* parent = nullptr) {
        SceneObject* o = world.CreateObject(name, parent ? parent : hud);
        auto* r = o->AddComponent<UiRect>();
        r->AnchorMin = r->AnchorMax = {0, 0};
        r->Pivot = {0, 0};
        r->AnchoredPosition = {x, y};
        r->Size = {w, h};
        // The parent's position is its pivot, which Box puts at the bottom-left corner, so
        // subtracting it turns screen pixels into an offset in the parent. An icon asked for at
        // (150, 150) inside a panel at (100, 100) gets the anchored position (50, 50).
        if (parent) r->AnchoredPosition -= Vec2(parent->position()); // placed in the parent's rect
        // Lays the rect out at once. A child box made before the next Step reads this object's
        // position, which would otherwise not be up to date yet.
        r->Apply();
        return o->AddComponent<UiImage>();
    }
    // Sets the pointer's state and runs one frame, so a test can check the outcome straight after
    // the call. Calling it again with the same position and `down` stands for a finger held still.
    void Pointer(Vec2 p, bool down, int id = 0) {
        ui().InjectPointer(id, p, down);
        world.Step(1.0f / 60);
    }
    void Tap(Vec2 p) {
        Pointer(p, true);
        Pointer(p, false);
    }
    // Asks for hits directly, without running a frame, so the caller must have stepped the world
    // since the last change to the layout. The order of the result is kept, as it is what the
    // tests compare.
    std::vector<std::string> NamesAt(Vec2 p) {
        std::vector<UiElement*> hits;
        ui().RaycastAll(p, hits);
        std::vector<std::string> names;
        for (UiElement* e : hits) names.push_back(e->object().name());
        return names;
    }
    UiSystem& ui() { return world.System<UiSystem>(); }
    World world;
    SceneObject* hud = nullptr;
};

TEST_F(UiPointerTest, ButtonClickCallsListenersOncePerPressAndNeverWhenNotInteractable) {
    UiImage* img = Box("Pick", 100, 100, 200, 80);
    auto* button = img->object().AddComponent<UiButton>();
    // Both counters run on through the whole test: the tap makes `clicks` 1, the held press makes
    // it 2, and every case in the table must then leave it at 2.
    int clicks = 0, second = 0;
    button->onClick.Add([&] { ++clicks; });
    button->onClick.Add([&] { ++second; });
    world.Step(1.0f / 60);

    Tap({150, 120});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(second, 1);

    // Held: the button shows its pressed tint until the release.
    Pointer({150, 120}, true);
    EXPECT_TRUE(button->pressed());
    EXPECT_EQ(img->tint(), button->PressedColor);
    EXPECT_EQ(clicks, 1);
    Pointer({150, 120}, false);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(img->tint(), button->NormalColor);

    // `setUp` runs before the press and `undo` after the release, so that one case's change does
    // not leak into the next.
    struct Case {
        const char* name;
        std::function<void()> setUp, undo;
        Vec2 press, release;
    };
    const Case cases[] = {
        {"released off the button", [] {}, [] {}, {150, 120}, {400, 400}},
        {"pressed off the button", [] {}, [] {}, {400, 400}, {150, 120}},
        {"not interactable",
         [&] { button->Interactable = false; },
         [&] { button->Interactable = true; },
         {150, 120},
         {150, 120}},
        {"disabled",
         [&] { button->SetEnabled(false); },
         [&] { button->SetEnabled(true); },
         {150, 120},
         {150, 120}},
        {"hidden",
         [&] { img->object().SetActive(false); },
         [&] { img->object().SetActive(true); },
         {150, 120},
         {150, 120}},
        {"made non-interactable while held",
         [] {},
         [&] { button->Interactable = true; },
         {150, 120},
         {150, 120}},
    };
    for (const Case& c : cases) {
        c.setUp();
        Pointer(c.press, true);
        // This change has to fall between the press and the release, which `setUp` cannot do, so
        // the case is picked out by its name. Renaming it in the table without changing this
        // string would leave the button interactable and the click would count.
        if (std::string(c.name) == "made non-interactable while held") button->Interactable = false;
        Pointer(c.release, false);
        c.undo();
        EXPECT_EQ(clicks, 2) << c.name;
    }
    button->Interactable = false;
    // The tint is checked after a frame, whereas Click() below is expected to obey the flag
    // immediately, with no step between.
    world.Step(1.0f / 60);
    EXPECT_EQ(img->tint(), button->DisabledColor);
    button->Click(); // the joystick's hand-over honours the flag too
    EXPECT_EQ(clicks, 2);
    button->Interactable = true;
    button->Click();
    EXPECT_EQ(clicks, 3);
}

TEST_F(UiPointerTest, ElementsUnderAPointComeTopmostFirst) {
    Box("Back", 0, 0, 540, 960);
    UiImage* panel = Box("Panel", 100, 100, 300, 300);
    Box("Icon", 150, 150, 100, 100, &panel->object());
    // Created after Icon and covering the same area, so it would come first at (160, 160) if it
    // counted as a target. The lists below expect it to be absent.
    Box("Label", 150, 150, 100, 100, &panel->object())->RaycastTarget = false;
    Box("Later", 200, 200, 100, 100); // a later sibling draws over the panel
    Box("Hidden", 100, 100, 300, 300)->object().SetActive(false);

    // A rotated square: its corner area is outside it.
    UiImage* diamond = Box("Diamond", 400, 600, 100, 100);
    // With a centred pivot at (450, 650) the square still covers 400 to 500 by 600 to 700 before
    // the turn, and then rotates about its own middle. At 45 degrees its corners lie about 70.7 px
    // from the centre along the axes. The point (405, 605) is 45 px off on both axes, and 45 + 45
    // = 90 is beyond that, so it misses.
    diamond->rect()->Pivot = {0.5f, 0.5f};
    diamond->rect()->AnchoredPosition = {450, 650};
    diamond->rect()->Rotation = 45;

    // An overlay canvas sorted above the first.
    SceneObject* top = world.CreateObject("Overlay");
    // Popup is on another canvas, so its place before Back comes from this sort order and not from
    // the sibling order within one tree.
    top->AddComponent<Canvas>()->SortOrder = 5;
    SceneObject* popup = world.CreateObject("Popup", top);
    auto* pr = popup->AddComponent<UiRect>();
    pr->AnchorMin = {0, 0};
    pr->AnchorMax = {1, 1};
    pr->Size = {0, -900}; // a strip 60 px high across the middle
    popup->AddComponent<UiImage>();
    world.Step(1.0f / 60);

    EXPECT_EQ(NamesAt({160, 160}), (std::vector<std::string>{"Icon", "Panel", "Back"}));
    EXPECT_EQ(NamesAt({220, 220}), (std::vector<std::string>{"Later", "Icon", "Panel", "Back"}));
    EXPECT_EQ(NamesAt({350, 120}), (std::vector<std::string>{"Panel", "Back"}));
    EXPECT_EQ(NamesAt({220, 480}), (std::vector<std::string>{"Popup", "Back"}));
    EXPECT_EQ(NamesAt({450, 650}), (std::vector<std::string>{"Diamond", "Back"}));
    EXPECT_EQ(NamesAt({405, 605}), (std::vector<std::string>{"Back"}));
    EXPECT_EQ(NamesAt({-5, 10}), (std::vector<std::string>{}));

    // A world-space bar comes after every overlay hit.
    SceneObject* camObj = world.CreateObject("Camera");
    camObj->SetTag("MainCamera");
    camObj->SetPosition({0, 0, -10});
    camObj->AddComponent<Camera>();
    SceneObject* sign = world.CreateObject("Sign");
    // At this scale the 200 by 100 rect is 2 by 1 world units and reaches 1 sideways and 0.5 up
    // from the origin. That is why (0.9, 0.45) below hits the bar and (0.9, 0.55) misses it.
    sign->SetLocalScale(Vec3(0.01f));
    sign->AddComponent<Canvas>()->Mode = CanvasMode::WorldSpace;
    sign->AddComponent<UiRect>()->Size = {200, 100};
    SceneObject* bar = world.CreateObject("Bar", sign);
    auto* br = bar->AddComponent<UiRect>();
    br->AnchorMin = {0, 0};
    br->AnchorMax = {1, 1};
    br->Size = {0, 0};
    bar->AddComponent<UiImage>();
    world.Step(1.0f / 60);
    EXPECT_EQ(NamesAt({270, 480}), (std::vector<std::string>{"Popup", "Back", "Bar"}));
    // Above the popup strip: inside the sign, then just above it.
    const Camera* cam = Camera::Main(world);
    EXPECT_EQ(NamesAt(Vec2(cam->WorldToScreen({0.9f, 0.45f, 0}))), (std::vector<std::string>{"Back", "Bar"}));
    EXPECT_EQ(NamesAt(Vec2(cam->WorldToScreen({0.9f, 0.55f, 0}))), (std::vector<std::string>{"Back"}));
}

TEST_F(UiPointerTest, DragAndReleaseReachTheElementThatGotThePress) {
    UiImage* a = Box("A", 0, 0, 200, 200);
    UiImage* b = Box("B", 300, 0, 200, 200);
    auto* ra = a->object().AddComponent<Recorder>();
    auto* rb = b->object().AddComponent<Recorder>();
    // The handler may sit on a parent of what was hit.
    Box("Knob", 50, 50, 20, 20, &a->object());
    world.Step(1.0f / 60);

    Pointer({100, 100}, true);
    Pointer({350, 100}, true); // dragged over B
    Pointer({350, 100}, true); // no movement: no drag
    Pointer({400, 120}, false);
    // Four pointer calls give three entries: the repeated position adds nothing, and the release
    // at a new place is reported as an "up" alone, without a drag before it. B stays silent
    // although the pointer was over it, because the press belongs to A.
    EXPECT_EQ(ra->log, (std::vector<std::string>{"down 100,100 A", "drag 350,100 A", "up 400,120 A"}));
    EXPECT_TRUE(rb->log.empty());

    ra->log.clear();
    Pointer({60, 60}, true);
    Pointer({61, 60}, false);
    // Knob has no handler of its own, so the press climbs to the recorder on A while the event
    // still names Knob as its target.
    EXPECT_EQ(ra->log, (std::vector<std::string>{"down 60,60 Knob", "up 61,60 Knob"}));

    // Two touches at once keep their own presses.
    ra->log.clear();
    // The ids keep the touches apart. Their calls are interleaved on purpose, so a single shared
    // "pressed" slot would send a drag or release to the wrong log.
    Pointer({100, 100}, true, 1);
    Pointer({400, 100}, true, 2);
    Pointer({120, 100}, true, 1);
    Pointer({420, 100}, false, 2);
    Pointer({130, 100}, false, 1);
    EXPECT_EQ(ra->log, (std::vector<std::string>{"down 100,100 A", "drag 120,100 A", "up 130,100 A"}));
    EXPECT_EQ(rb->log, (std::vector<std::string>{"down 400,100 B", "up 420,100 B"}));

    // A handler switched off mid-press hears nothing more of it.
    ra->log.clear();
    Pointer({100, 100}, true);
    ra->SetEnabled(false);
    Pointer({150, 100}, true);
    Pointer({150, 100}, false);
    EXPECT_EQ(ra->log, (std::vector<std::string>{"down 100,100 A"}));
}

TEST_F(UiPointerTest, InteractableSliderFollowsTheDragAndDisplaySliderFollowsItsValue) {
    UiImage* track = Box("Track", 100, 100, 200, 20);
    auto* slider = track->object().AddComponent<UiSlider>();
    UiImage* fill = Box("Fill", 100, 100, 200, 20, &track->object());
    slider->Fill = fill;
    // Lies outside the slider's 0 to 1 range, so it still reads -1 as long as no listener has been
    // called. Writing `Value` from code must leave it that way.
    float reported = -1;
    slider->onValueChanged.Add([&](float v) { reported = v; });

    slider->Value = 0.3f; // written by gameplay: the bar follows before drawing
    world.Step(1.0f / 60);
    EXPECT_FLOAT_EQ(fill->FillAmount, 0.3f);
    EXPECT_FLOAT_EQ(reported, -1);

    Pointer({150, 110}, true); // not interactable: a display bar
    Pointer({150, 110}, false);
    EXPECT_FLOAT_EQ(slider->Value, 0.3f);

    slider->Interactable = true;
    Pointer({150, 110}, true);
    // The track runs from x = 100 to 300, so a press at 150 gives (150 - 100) / 200 = 0.25. The
    // press alone sets the value, before any drag.
    EXPECT_NEAR(slider->Value, 0.25f, 1e-4f);
    // Unclamped this would be (450 - 100) / 200 = 1.75. The pointer has also left the track, yet
    // the drag still reaches the slider that took the press.
    Pointer({450, 110}, true); // beyond the end: clamped
    EXPECT_FLOAT_EQ(slider->Value, 1);
    EXPECT_FLOAT_EQ(reported, 1);
    EXPECT_FLOAT_EQ(fill->FillAmount, 1);
    Pointer({450, 110}, false);
}

} // namespace
} // namespace strat
