// The F1 inspector on a phone-sized window: an animator's states and parameters, and windows
// that stay inside the screen.
#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/core/World.h"
#include "engine/platform/Window.h"
#include "engine/render/Gl.h"
#include "engine/render/Inspector.h"
#include "engine/render/RenderSystem.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stb_image_write.h>

namespace strat {
namespace {

// Portrait phone widths: the usual 540 and a narrow 360.
class AnimatorInspectorTest : public ::testing::TestWithParam<int> {};

// Draws the same scene twice through the real window, once with the inspector hidden and once
// shown. The text and JSON the inspector reports are checked as strings. Its place on screen is
// found by comparing the pixels of the two pictures, so the test needs no layout numbers from the
// inspector.
TEST_P(AnimatorInspectorTest, ShowsStatesPerLayerAndParametersWithinTheWindow) {
    // Both widths divide evenly: 540 gives 960 and 360 gives 640.
    const int w = GetParam(), h = w * 16 / 9;
    World world;
    Window window;
    WindowOptions o;
    o.hidden = true;
    o.width = w;
    o.height = h;
    std::string error;
    ASSERT_TRUE(window.Open(o, &error)) << error;
    ASSERT_TRUE(window.Attach(world));
    RenderSystem& render = world.System<RenderSystem>();
    render.SetScreenSize(w, h);

    std::vector<LoadError> errors;
    AnimationSystem& sys = world.System<AnimationSystem>();
    sys.AddClip(
        "Hold",
        Json::parse(
            R"({ "tracks": [ { "path": "Arm", "property": "position", "keys": [[0, [0, 1, 0]]] } ] })"),
        errors);
    // Legs names no weight and is expected to show as 1.00. Move and Run differ in type, so the
    // list is checked for a number and for a bool.
    sys.AddController("Soldier",
                      Json::parse(R"({ "parameters": { "Move": "float", "Run": "bool" }, "layers": [
        { "name": "Legs", "states": { "idle": {}, "walk": { "clip": "Hold" } } },
        { "name": "Torso", "weight": 0.5, "states": { "aim": { "clip": "Hold" } } } ] })"),
                      errors);
    ASSERT_TRUE(errors.empty());
    SceneObject* soldier = world.CreateObject("Soldier");
    world.CreateObject("Arm", soldier);
    Animator* anim = soldier->AddComponent<Animator>();
    anim->SetController("Soldier");
    anim->SetFloat("Move", 0.5f);
    // A fade of 1 s followed by one step of 0.25 s leaves it a quarter done, which is the 25%
    // expected below.
    anim->CrossFade("walk", 1);
    world.Step(0.25f);

    Inspector inspector;
    ASSERT_TRUE(inspector.Init(window));
    inspector.Select(soldier, 0);
    // Returns the picture as RGBA bytes, bottom row first, as glReadPixels delivers it.
    auto frame = [&] {
        std::vector<uint8_t> px(size_t(w * h * 4));
        for (int i = 0; i < 2; ++i) { // the first frame lays the windows out
            render.Draw();
            inspector.Draw(world);
        }
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    };
    // This must come before Toggle: it is the picture without the overlay that the later
    // comparison is measured against.
    const auto hidden = frame();
    inspector.Toggle();
    const auto shown = frame();
    // The pixels start at the bottom row and a PNG at the top, so the writer flips them.
    stbi_flip_vertically_on_write(1);
    const std::string png = std::string(STRAT_BINARY_DIR "/inspector_animator_") + std::to_string(w) + ".png";
    stbi_write_png(png.c_str(), w, h, 4, shown.data(), w * 4);

    const std::string& text = inspector.shownAnimator();
    EXPECT_NE(text.find("layer Legs (1.00): idle 1.00 -> walk (25%)"), std::string::npos) << text;
    EXPECT_NE(text.find("layer Torso (0.50): aim"), std::string::npos) << text;
    EXPECT_NE(text.find("Move = 0.500"), std::string::npos) << text;
    // Run was never set, so this is the parameter's starting value.
    EXPECT_NE(text.find("Run = false"), std::string::npos) << text;
    EXPECT_EQ(Json::parse(inspector.shownJson())["Controller"], "Soldier");

    // On a row through the windows, the overlay reaches close to the screen's right edge but
    // leaves its margin: nothing is cut off.
    const size_t row = size_t(h - 200);
    // Stays -1 when no pixel on the row differs, so an overlay that was not drawn fails the first
    // check below.
    int rightmost = -1;
    for (size_t x = 0; x < size_t(w); ++x) {
        const size_t i = (row * size_t(w) + x) * 4;
        if (hidden[i] != shown[i] || hidden[i + 1] != shown[i + 1] || hidden[i + 2] != shown[i + 2])
            rightmost = int(x);
    }
    // At width 540 the last changed column must lie in 501 to 535, at 360 in 321 to 355.
    EXPECT_GT(rightmost, w - 40);
    EXPECT_LT(rightmost, w - 4);
}
INSTANTIATE_TEST_SUITE_P(Widths, AnimatorInspectorTest, ::testing::Values(540, 360));

} // namespace
} // namespace strat
