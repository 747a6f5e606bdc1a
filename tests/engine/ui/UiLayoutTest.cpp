// Rect layout on canvases, the two-way link between a rect and its transform, text layout and
// colour gradients.
#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/Gradient.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiSlider.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiText.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace strat {
namespace {

class UiLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.System<RenderSystem>().SetScreenSize(540, 960);
        hud = world.CreateObject("HUD");
        canvas = hud->AddComponent<Canvas>();
    }
    UiRect* Rect(SceneObject* parent, Vec2 amin, Vec2 amax, Vec2 pivot, Vec2 pos, Vec2 size) {
        SceneObject* o = world.CreateObject("R", parent);
        auto* r = o->AddComponent<UiRect>();
        r->AnchorMin = amin;
        r->AnchorMax = amax;
        r->Pivot = pivot;
        r->AnchoredPosition = pos;
        r->Size = size;
        return r;
    }
    static void ExpectCorners(const UiRect* r, Vec2 min, Vec2 max, const char* what) {
        Vec3 c[4];
        r->GetWorldCorners(c);
        EXPECT_NEAR(c[0].x, min.x, 1e-3f) << what;
        EXPECT_NEAR(c[0].y, min.y, 1e-3f) << what;
        EXPECT_NEAR(c[2].x, max.x, 1e-3f) << what;
        EXPECT_NEAR(c[2].y, max.y, 1e-3f) << what;
    }
    World world;
    SceneObject* hud = nullptr;
    Canvas* canvas = nullptr;
};

TEST_F(UiLayoutTest, AnchorsPivotAndSizePlaceRectsInScreenPixels) {
    struct Case {
        const char* name;
        Vec2 amin, amax, pivot, pos, size;
        Vec2 min, max;
    };
    const Case cases[] = {
        {"bottom-left", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {10, 20}, {110, 70}},
        {"top-right", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}, {430, 900}, {530, 950}},
        {"centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}, {220, 430}, {320, 530}},
        {"inset fill", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, {10, 10}, {530, 950}},
        {"top strip", {0, 1}, {1, 1}, {0.5f, 1}, {0, -5}, {0, 40}, {0, 915}, {540, 955}},
    };
    std::vector<UiRect*> rects;
    for (const Case& c : cases) rects.push_back(Rect(hud, c.amin, c.amax, c.pivot, c.pos, c.size));
    // A child anchored to the right edge of the inset panel.
    UiRect* child = Rect(&rects[3]->object(), {1, 0}, {1, 0}, {1, 0}, {-5, 5}, {30, 30});
    world.Step(1.0f / 60);
    for (size_t i = 0; i < rects.size(); ++i)
        ExpectCorners(rects[i], cases[i].min, cases[i].max, cases[i].name);
    ExpectCorners(child, {495, 15}, {525, 45}, "child");

    // The pivot is the object's position: gameplay reads it as the pixel position.
    EXPECT_NEAR(rects[2]->object().position().x, 270, 1e-3f);
    EXPECT_NEAR(rects[2]->object().position().y, 480, 1e-3f);

    // A new screen size re-lays stretched and anchored rects on the next frame.
    world.System<RenderSystem>().SetScreenSize(1080, 1920);
    world.Step(1.0f / 60);
    ExpectCorners(rects[1], {970, 1860}, {1070, 1910}, "top-right after resize");
    ExpectCorners(child, {1035, 15}, {1065, 45}, "child after resize");
}

TEST_F(UiLayoutTest, ReferenceResolutionScalesTheCanvas) {
    canvas->ReferenceResolution = {1080, 1920};
    UiRect* r = Rect(hud, {0, 0}, {0, 0}, {0, 0}, {100, 100}, {200, 200});
    world.Step(1.0f / 60);
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 0.5f);
    ExpectCorners(r, {50, 50}, {150, 150}, "half-size screen");
    EXPECT_FLOAT_EQ(r->width(), 200); // canvas units

    // Wider than the design: width-matching and height-matching disagree; 0.5 blends them.
    world.System<RenderSystem>().SetScreenSize(2160, 1920);
    canvas->MatchWidthOrHeight = 0;
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2);
    canvas->MatchWidthOrHeight = 1;
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1);
    canvas->MatchWidthOrHeight = 0.5f;
    EXPECT_NEAR(canvas->scaleFactor(), std::sqrt(2.0f), 1e-5f);
}

TEST_F(UiLayoutTest, FitKeepsTheWholeReferenceBoxOnScreenAtEveryShape) {
    // A centred dialog of the design size, and a bar anchored to the top edge.
    canvas->ReferenceResolution = {540, 720};
    canvas->ScaleMode = CanvasScale::Fit;
    UiRect* dialog = Rect(hud, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {540, 720});
    UiRect* top = Rect(hud, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, 0}, {100, 40});
    struct Shape {
        int w, h;
        float scale;
    };
    const Shape shapes[] = {
        {540, 960, 1}, {960, 540, 0.75f}, {720, 960, 4.0f / 3}, {411, 960, 411.0f / 540}, {1920, 1080, 1.5f}};
    for (const Shape& s : shapes) {
        world.System<RenderSystem>().SetScreenSize(s.w, s.h);
        world.Step(1.0f / 60);
        EXPECT_NEAR(canvas->scaleFactor(), s.scale, 1e-5f) << s.w << "x" << s.h;
        Vec3 c[4];
        dialog->GetWorldCorners(c);
        EXPECT_GE(c[0].x, -1e-3f) << s.w << "x" << s.h;
        EXPECT_GE(c[0].y, -1e-3f) << s.w << "x" << s.h;
        EXPECT_LE(c[2].x, s.w + 1e-3f) << s.w << "x" << s.h;
        EXPECT_LE(c[2].y, s.h + 1e-3f) << s.w << "x" << s.h;
        // The dialog touches the screen on its tighter side, centred.
        EXPECT_NEAR(std::min(c[0].x, c[0].y), 0, 1e-2f) << s.w << "x" << s.h;
        top->GetWorldCorners(c);
        EXPECT_NEAR(c[2].y, s.h, 1e-3f) << s.w << "x" << s.h;
    }
}

TEST_F(UiLayoutTest, TransformMovedByCodeIsAdoptedAndFieldEditsMoveTheTransform) {
    UiRect* knob = Rect(hud, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {40, 40});
    world.Step(1.0f / 60);

    // A joystick puts its knob under the thumb in pixels, and turns its halo.
    knob->object().SetPosition({100, 200, 0});
    knob->object().SetRotation(math::Euler(0, 0, 30));
    world.Step(1.0f / 60);
    EXPECT_NEAR(knob->AnchoredPosition.x, -170, 1e-3f);
    EXPECT_NEAR(knob->AnchoredPosition.y, -280, 1e-3f);
    EXPECT_NEAR(knob->Rotation, 30, 1e-3f);
    EXPECT_NEAR(knob->object().position().x, 100, 1e-3f);

    // Editing the fields wins over the transform from then on.
    knob->AnchoredPosition = {10, 0};
    knob->Rotation = -90;
    world.Step(1.0f / 60);
    EXPECT_NEAR(knob->object().position().x, 280, 1e-3f);
    EXPECT_NEAR(knob->object().position().y, 480, 1e-3f);
    EXPECT_NEAR(math::Angle(knob->object().up(), {1, 0, 0}), 0, 1e-2f);

    // The setter lays out at once, for code that reads the position in the same frame.
    knob->SetAnchoredPosition({0, 100});
    EXPECT_NEAR(knob->object().position().y, 580, 1e-3f);
}

// The layout keeps what its walk of a tree found while the tree keeps its shape: every kind
// of change to the shape must reach it, and a rect that went away must not be touched.
TEST_F(UiLayoutTest, LayoutFollowsEveryChangeOfTheTreesShape) {
    UiRect* panel = Rect(hud, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {200, 100});
    SceneObject* elsewhere = world.CreateObject("Elsewhere");
    elsewhere->AddComponent<Canvas>();
    auto cornerChild = [&](SceneObject* parent) {
        return Rect(parent, {1, 1}, {1, 1}, {1, 1}, {0, 0}, {10, 10});
    };
    auto step = [&] { world.Step(1.0f / 60); };
    struct Case {
        const char* name;
        std::function<UiRect*()> change; // returns the rect to follow the panel
    };
    const Case cases[] = {
        {"new child", [&] { return cornerChild(&panel->object()); }},
        {"child switched on",
         [&] {
             UiRect* r = cornerChild(&panel->object());
             r->object().SetActive(false);
             step();
             r->object().SetActive(true);
             return r;
         }},
        {"child moved in",
         [&] {
             SceneObject* parked = world.CreateObject("Parked", elsewhere);
             parked->SetActive(false);
             UiRect* r = cornerChild(parked);
             step();
             r->object().SetParent(&panel->object(), false);
             return r;
         }},
        {"rect added to a plain child",
         [&] {
             SceneObject* plain = world.CreateObject("Plain", &panel->object());
             step();
             UiRect* r = plain->AddComponent<UiRect>();
             r->AnchorMin = r->AnchorMax = r->Pivot = {1, 1};
             r->Size = {10, 10};
             return r;
         }},
        {"rect below a destroyed sibling",
         [&] {
             UiRect* gone = cornerChild(&panel->object());
             UiRect* r = cornerChild(&panel->object());
             step();
             world.Destroy(&gone->object());
             return r;
         }},
    };
    for (const Case& c : cases) {
        panel->Size = {200, 100};
        step();
        UiRect* r = c.change();
        step();
        ExpectCorners(r, {190, 90}, {200, 100}, c.name);
        panel->Size = {300, 150};
        step();
        ExpectCorners(r, {290, 140}, {300, 150}, c.name);
        SceneObject& o = r->object();
        world.Destroy(r);
        step(); // a destroyed rect is dropped from the walk
        world.Destroy(&o);
        step();
    }
}

TEST_F(UiLayoutTest, SyncsFollowTheirEnabledFlag) {
    UiRect* bar = Rect(hud, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 20});
    world.Step(1.0f / 60);
    UiRect* handle = Rect(&bar->object(), {0, 0}, {0, 0}, {0.5f, 0.5f}, {0, 0}, {10, 10});
    auto* slider = bar->object().AddComponent<UiSlider>();
    slider->Handle = handle;
    slider->Value = 0.25f;
    world.Step(1.0f / 60);
    EXPECT_FLOAT_EQ(handle->AnchorMin.x, 0.25f);
    slider->SetEnabled(false);
    slider->Value = 0.75f;
    world.Step(1.0f / 60);
    EXPECT_FLOAT_EQ(handle->AnchorMin.x, 0.25f) << "a disabled slider is left alone";
    slider->SetEnabled(true);
    world.Step(1.0f / 60);
    EXPECT_FLOAT_EQ(handle->AnchorMin.x, 0.75f);
    EXPECT_NEAR(handle->object().position().x, 405, 1e-3f);
}

TEST_F(UiLayoutTest, TextWrapsInsideItsRectAndDrawsCyrillic) {
    const Font& font = Font::Default();
    ASSERT_TRUE(font.loaded());
    EXPECT_NE(font.Find(U'Ж'), font.Find(U'?'));
    EXPECT_NE(font.Find(U'я'), font.Find(U'?'));
    EXPECT_EQ(font.Find(U'\u4e2d'), font.Find(U'?')); // not in the atlas: shown as '?'

    const std::string line = "Попытка повторного создания синглтона";
    const Vec2 one = font.Measure(line, 24);
    EXPECT_GT(one.x, 300);
    EXPECT_NEAR(one.y, font.LineHeight(24), 1e-3f);

    // Narrow box: several lines, each inside the box, none cutting a word.
    std::set<int> rows;
    float minX = 1e9f, maxX = -1e9f;
    int quads = 0;
    font.Layout(line, 24, {0, 0}, {200, 400}, TextAlign::UpperLeft, true, 1, [&](const Font::Quad& q) {
        rows.insert(int(std::round(q.max.y / font.LineHeight(24))));
        minX = std::min(minX, q.min.x);
        maxX = std::max(maxX, q.max.x);
        ++quads;
    });
    EXPECT_GE(rows.size(), 3u);
    EXPECT_GE(minX, -2);
    EXPECT_LE(maxX, 202);
    EXPECT_EQ(quads, 34); // every letter drawn once; the three spaces have no quad

    // Centred alignment puts a one-line text's middle at the box's middle.
    float lo = 1e9f, hi = -1e9f;
    font.Layout("Wave 2/4", 40, {0, 0}, {400, 100}, TextAlign::MiddleCenter, false, 1,
                [&](const Font::Quad& q) {
                    lo = std::min(lo, q.min.x);
                    hi = std::max(hi, q.max.x);
                });
    EXPECT_NEAR((lo + hi) / 2, 200, 4);

    // Malformed UTF-8 does not stop the layout or read past the end.
    const std::string broken = std::string("ab\xd0") + "\xff" + "c\xe2\x82";
    int n = 0;
    font.Layout(broken, 20, {0, 0}, {500, 50}, TextAlign::UpperLeft, false, 1,
                [&](const Font::Quad&) { ++n; });
    EXPECT_GE(n, 3);
}

TEST(GradientTest, EvaluatesBetweenKeysInAnyOrder) {
    Gradient g;
    EXPECT_EQ(g.Evaluate(0.3f), (Color{1, 1, 1, 1}));
    g.Keys = {{1, {0, 1, 0, 1}}, {0, {1, 0, 0, 1}}, {0.5f, {1, 1, 0, 1}}};
    struct Case {
        float t;
        Color expected;
    };
    const Case cases[] = {{-1, {1, 0, 0, 1}},   {0, {1, 0, 0, 1}},        {0.25f, {1, 0.5f, 0, 1}},
                          {0.5f, {1, 1, 0, 1}}, {0.75f, {0.5f, 1, 0, 1}}, {2, {0, 1, 0, 1}}};
    for (const Case& c : cases) {
        const Color got = g.Evaluate(c.t);
        EXPECT_NEAR(got.r, c.expected.r, 1e-5f) << c.t;
        EXPECT_NEAR(got.g, c.expected.g, 1e-5f) << c.t;
    }
}

TEST_F(UiLayoutTest, GradientColoursABarByItsFill) {
    SceneObject* o = &Rect(hud, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {100, 10})->object();
    auto* img = o->AddComponent<UiImage>();
    auto* grad = o->AddComponent<UiGradient>();
    grad->Gradient.Keys = {{0, {1, 0, 0, 1}}, {1, {0, 1, 0, 1}}};
    img->FillAmount = 0.25f;
    world.Step(1.0f / 60);
    EXPECT_NEAR(img->Color.r, 0.75f, 1e-5f);
    EXPECT_NEAR(img->Color.g, 0.25f, 1e-5f);
}

} // namespace
} // namespace strat
