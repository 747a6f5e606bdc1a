// A small scene drawn headless into an offscreen GL target, checked at the pixels the camera
// projects its objects to. The picture is also written to the build folder for a look.
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Gl.h"
#include "engine/render/Inspector.h"
#include "engine/render/Outline.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiText.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stb_image_write.h>

namespace strat {
namespace {

// Draws a fixed 540 by 960 scene through the world's RenderSystem and compares the colours read
// back with expected ones. SetUp builds the scene anew for each test; a test then changes
// components, calls Capture to refresh the shared pixel buffer, and samples it by screen point
// with At or by world point with AtWorld. Samples come from the last capture, so a change shows up
// only after another Capture. The inspector test goes round that buffer: it draws the frame and
// the overlay itself and reads the framebuffer directly.
struct Pixel {
    float r, g, b;
};

class RenderSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        WindowOptions o;
        // The hidden window supplies the GL context, so it has to be open before anything is
        // drawn.
        o.hidden = true;
        std::string error;
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without a
        // window.
        ASSERT_TRUE(window.Open(o, &error)) << error;
        ASSERT_TRUE(window.Attach(world));
        render = &world.System<RenderSystem>();
        // At, the PNG export and the read-back loops repeat 540 and 960 as plain numbers, so a
        // change of size must be made in all of them.
        render->SetScreenSize(540, 960);

        SceneObject* camObj = world.CreateObject("Main Camera");
        camObj->SetTag("MainCamera");
        camObj->SetPosition({0, 3, -8});
        // Aiming at the origin, where the cube stands, puts the cube's centre at the middle of the
        // screen, (270, 480).
        camObj->LookAt({0, 0, 0});
        cam = camObj->AddComponent<Camera>();
        // This grey is how the tests recognise a spot where nothing was drawn.
        cam->BackgroundColor = {0.2f, 0.2f, 0.2f, 1};

        cube = world.CreateObject("Cube");
        // No Mesh is assigned; the inspector test expects this renderer to report "cube".
        cubeRenderer = cube->AddComponent<MeshRenderer>();
        cubeRenderer->material.Color = {0.9f, 0.1f, 0.1f, 1};

        SceneObject* sphere = world.CreateObject("Sphere");
        sphere->SetPosition({2.2f, 0, 0});
        sphere->SetLocalScale(Vec3(1.2f));
        auto* sr = sphere->AddComponent<MeshRenderer>();
        sr->Mesh = Mesh::Primitive("sphere");
        sr->material.Color = {0.1f, 0.2f, 0.95f, 1};

        // HUD: a half-filled bar at the bottom-left and the wave banner at the top.
        SceneObject* hud = world.CreateObject("HUD");
        hud->AddComponent<Canvas>();
        SceneObject* bar = world.CreateObject("Bar", hud);
        auto* barRect = bar->AddComponent<UiRect>();
        // Both anchors and the pivot sit in the lower-left corner, so the position is the bar's
        // own lower-left corner. The bar covers x 40 to 240 and y 60 to 100.
        barRect->AnchorMin = barRect->AnchorMax = {0, 0};
        barRect->Pivot = {0, 0};
        barRect->AnchoredPosition = {40, 60};
        barRect->Size = {200, 40};
        fill = bar->AddComponent<UiImage>();
        fill->Color = {0.1f, 0.9f, 0.2f, 1};
        fill->FillAmount = 0.5f;
        SceneObject* banner = world.CreateObject("Banner", hud);
        auto* bannerRect = banner->AddComponent<UiRect>();
        // Anchored and pivoted at the top centre: 400 wide around x 270 gives 70 to 470, and 40
        // below the top edge gives y 840 to 920. The glyph test repeats these limits.
        bannerRect->AnchorMin = bannerRect->AnchorMax = {0.5f, 1};
        bannerRect->Pivot = {0.5f, 1};
        bannerRect->AnchoredPosition = {0, -40};
        bannerRect->Size = {400, 80};
        text = banner->AddComponent<UiText>();
        text->Text = "Wave 2/4";
        text->FontSize = 56;
        text->Color = {1, 1, 0.6f, 1};

        // A world-space health bar floating over the cube.
        SceneObject* over = world.CreateObject("OverCube");
        over->SetPosition({0, 1.1f, 0});
        // Scales canvas units down to world units: the 120 by 16 bar becomes 1.2 by 0.16.
        over->SetLocalScale(Vec3(0.01f));
        over->AddComponent<Canvas>()->Mode = CanvasMode::WorldSpace;
        over->AddComponent<UiRect>()->Size = {120, 16};
        SceneObject* hp = world.CreateObject("Health", over);
        auto* hpRect = hp->AddComponent<UiRect>();
        // Anchors at opposite corners stretch the rect over its parent, and a Size of zero adds
        // nothing to that, so the image fills the whole bar.
        hpRect->AnchorMin = {0, 0};
        hpRect->AnchorMax = {1, 1};
        hpRect->Size = {0, 0};
        hp->AddComponent<UiImage>()->Color = {1, 0.8f, 0, 1};

        world.Step(1.0f / 60);
    }

    void Capture() { ASSERT_TRUE(render->Capture(pixels)); }
    Pixel At(Vec2 screen) const {
        // Screen y counts up from the bottom while the buffer starts at the top, so y 80 reads row
        // 879. The point must lie inside the frame, as the index is not checked.
        const int x = int(screen.x), y = 959 - int(screen.y); // rows come top first
        const uint8_t* p = &pixels[(size_t(y) * 540 + size_t(x)) * 4];
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
    }
    Pixel AtWorld(Vec3 p) const { return At(Vec2(cam->WorldToScreen(p))); }
    // Every channel must be within the tolerance; 0.03 is a little over 7 of 255 levels. Alpha is
    // not compared.
    static bool Near(Pixel p, Pixel q, float tol = 0.03f) {
        return std::abs(p.r - q.r) < tol && std::abs(p.g - q.g) < tol && std::abs(p.b - q.b) < tol;
    }

    // Members are destroyed in reverse order, so the window goes before the world. The raw
    // pointers below refer to objects created through the world and are not freed here.
    World world;
    Window window;
    RenderSystem* render = nullptr;
    Camera* cam = nullptr;
    SceneObject* cube = nullptr;
    MeshRenderer* cubeRenderer = nullptr;
    UiImage* fill = nullptr;
    UiText* text = nullptr;
    std::vector<uint8_t> pixels;
};

TEST_F(RenderSceneTest, HeadlessFrameShowsMeshesHudAndWorldBarWhereTheCameraProjectsThem) {
    Capture();
    // PNG rows also run from the top, so the buffer is written without a flip; the last argument
    // is the row length in bytes.
    stbi_write_png(STRAT_BINARY_DIR "/render_scene.png", 540, 960, 4, pixels.data(), 540 * 4);

    const Vec3 cubeScreen = cam->WorldToScreen({0, 0, 0});
    EXPECT_NEAR(cubeScreen.x, 270, 1);
    EXPECT_NEAR(cubeScreen.y, 480, 1);
    const Pixel c = At(Vec2(cubeScreen));
    // The cube is lit, so its shade differs from the material colour. Bounds on each channel are
    // used instead of an exact match.
    EXPECT_GT(c.r, 0.4f);
    EXPECT_LT(c.g, 0.2f);
    EXPECT_LT(c.b, 0.2f);

    // +X is to the right on screen: the sphere must not come out mirrored.
    const Vec3 sphereScreen = cam->WorldToScreen({2.2f, 0, 0});
    EXPECT_GT(sphereScreen.x, cubeScreen.x + 80);
    const Pixel s = AtWorld({2.2f, 0, 0});
    EXPECT_GT(s.b, 0.4f);
    EXPECT_LT(s.r, 0.25f);

    const Pixel bar = AtWorld({0, 1.1f, 0});
    EXPECT_GT(bar.r, 0.8f);
    EXPECT_GT(bar.g, 0.6f);
    EXPECT_LT(bar.b, 0.1f);

    // Fill 0.5 of a 200 px bar at x 40: green up to x 140, background after.
    EXPECT_TRUE(Near(At({90, 80}), {0.1f, 0.9f, 0.2f}));
    // The last whole pixel of the fill, since 40 + 200 * 0.5 = 140.
    EXPECT_TRUE(Near(At({139, 80}), {0.1f, 0.9f, 0.2f}));
    EXPECT_TRUE(Near(At({190, 80}), {0.2f, 0.2f, 0.2f}));

    // The banner's glyphs: text-coloured pixels inside its box, centred, none outside it.
    int inside = 0, left = 0, right = 0, outside = 0;
    // The scan starts well below the banner's box so that stray glyph pixels there are counted as
    // outside.
    for (int y = 700; y < 960; ++y)
        for (int x = 0; x < 540; ++x) {
            const Pixel p = At({float(x), float(y)});
            // The text is (1, 1, 0.6). The limits on blue keep out plain white and strong yellow,
            // and blended glyph edges that fall outside the limits are simply not counted.
            if (!(p.r > 0.8f && p.g > 0.8f && p.b > 0.4f && p.b < 0.75f)) continue;
            const bool inBox = x >= 70 && x < 470 && y >= 840 && y < 920;
            (inBox ? inside : outside)++;
            if (inBox) (x < 270 ? left : right)++;
        }
    EXPECT_GT(inside, 800);
    EXPECT_EQ(outside, 0);
    // Centred text should put a fair share on both sides of x 270; a quarter each leaves room for
    // glyphs of uneven width.
    EXPECT_GT(left, inside / 4);
    EXPECT_GT(right, inside / 4);

    EXPECT_TRUE(Near(At({10, 600}), {0.2f, 0.2f, 0.2f}));
}

TEST_F(RenderSceneTest, RenderersOutlineAndFillFollowTheirSwitches) {
    // A point just outside the cube's right silhouette edge, at its centre height.
    const Vec3 edge = cam->WorldToScreen({0.5f, 0, -0.5f});
    // Two pixels past the edge is clear of the cube but well within the 5 wide outline added
    // below.
    const Vec2 beside(edge.x + 2, edge.y);
    // The test sets no outline colour, so this range has to match the component's default.
    auto outlineColour = [](Pixel p) { return p.r > 0.8f && p.g > 0.6f && p.b < 0.4f; };

    Capture();
    // Taken before the outline exists, to show that the colour does not come from the scene
    // itself.
    EXPECT_FALSE(outlineColour(At(beside)));

    Outline* outline = cube->AddComponent<Outline>();
    outline->Width = 5;
    Capture();
    EXPECT_TRUE(outlineColour(At(beside)));
    // The rim is outside only: the cube's face keeps its colour.
    EXPECT_GT(AtWorld({0, 0, 0}).r, 0.4f);
    EXPECT_LT(AtWorld({0, 0, 0}).g, 0.2f);

    outline->SetEnabled(false);
    Capture();
    EXPECT_FALSE(outlineColour(At(beside)));

    cubeRenderer->SetEnabled(false);
    Capture();
    EXPECT_TRUE(Near(AtWorld({0, 0, 0}), {0.2f, 0.2f, 0.2f}));
    // Switched back on before the object is deactivated, so the next capture tests that switch
    // alone.
    cubeRenderer->SetEnabled(true);
    cube->SetActive(false);
    Capture();
    EXPECT_TRUE(Near(AtWorld({0, 0, 0}), {0.2f, 0.2f, 0.2f}));
    cube->SetActive(true);

    // A full bar reaches x 240, so x 190, which is background at half fill, must now be green.
    fill->FillAmount = 1;
    Capture();
    EXPECT_TRUE(Near(At({190, 80}), {0.1f, 0.9f, 0.2f}));
    fill->FillAmount = 0;
    Capture();
    EXPECT_TRUE(Near(At({90, 80}), {0.2f, 0.2f, 0.2f}));
}

TEST_F(RenderSceneTest, LinesParticlesAndGeneratedMeshesDraw) {
    const Pixel background{0.2f, 0.2f, 0.2f};
    // Returns the mesh as well as giving it to the renderer. Both hold the same object, so the
    // test can later change the triangles that the renderer draws.
    auto quad = [&](const char* name, std::vector<Vec3> v, std::vector<int> t, Color c, bool doubleSided) {
        auto* r = world.CreateObject(name)->AddComponent<MeshRenderer>();
        auto mesh = std::make_shared<Mesh>();
        mesh->SetVertices(std::move(v));
        mesh->SetTriangles(std::move(t));
        r->Mesh = mesh;
        r->material.Color = c;
        // Without lighting the material colour reaches the screen as given, so the checks can
        // compare it directly.
        r->material.Unlit = true;
        r->material.DoubleSided = doubleSided;
        return mesh;
    };
    // A ground patch wound away from the camera, drawn because it is double-sided.
    auto zone = quad("Zone", {{-1.9f, 0, -2.5f}, {-1.1f, 0, -2.5f}, {-1.1f, 0, -1.5f}, {-1.9f, 0, -1.5f}},
                     {0, 2, 1, 0, 3, 2}, {0.9f, 0.5f, 0.1f, 1}, true);
    // Upright quads facing the camera: front faces wind so that cross(b - a, c - a) points at
    // the viewer; the reversed twin is culled.
    quad("Front", {{-1.2f, 2.0f, 0}, {-1.2f, 2.8f, 0}, {-0.4f, 2.8f, 0}, {-0.4f, 2.0f, 0}},
         {0, 1, 2, 0, 2, 3}, {0.9f, 0.9f, 0.9f, 1}, false);
    // The same shape as Front on the other side of x 0, with the triangle order reversed. For the
    // first triangle the cross product's z is +0.64 here against -0.64 for Front, and the camera
    // looks from negative z.
    quad("Back", {{0.4f, 2.0f, 0}, {0.4f, 2.8f, 0}, {1.2f, 2.8f, 0}, {1.2f, 2.0f, 0}}, {0, 2, 1, 0, 3, 2},
         {0.9f, 0.9f, 0.9f, 1}, false);

    auto* line = world.CreateObject("Road")->AddComponent<LineRenderer>();
    line->Points = {{-1, 0.02f, -3.5f}, {1, 0.02f, -3.5f}};
    line->Width = 0.4f;
    line->Alignment = LineAlignment::Ground;
    line->material.Color = {0.1f, 0.9f, 0.9f, 1};

    SceneObject* fx = world.CreateObject("Sparks");
    fx->SetPosition({-2, 2, 0});
    auto* sparks = fx->AddComponent<ParticleEffect>();
    // With no speed the particles stay about the emitter, where the check samples. Equal start and
    // end values for size and colour keep their age from changing the result.
    sparks->Speed = 0;
    sparks->Size = sparks->EndSize = 0.6f;
    sparks->Color = sparks->EndColor = {1, 0, 1, 1};
    sparks->Texture = "";
    // No steady emission, which leaves the burst of five as the source of particles.
    sparks->Rate = 0;
    sparks->Burst = 5;
    // The effect runs on world time, so the world has to advance for the burst to be out before
    // the capture.
    world.Step(1.0f / 60);
    world.Step(1.0f / 60);

    Capture();
    // The middle of the patch, which spans x -1.9 to -1.1 and z -2.5 to -1.5.
    const Pixel z = AtWorld({-1.5f, 0, -2});
    EXPECT_TRUE(Near(z, {0.9f, 0.5f, 0.1f}, 0.05f)) << z.r << " " << z.g << " " << z.b;
    EXPECT_TRUE(Near(AtWorld({-0.8f, 2.4f, 0}), {0.9f, 0.9f, 0.9f}, 0.05f));
    EXPECT_TRUE(Near(AtWorld({0.8f, 2.4f, 0}), background));
    const Pixel l = AtWorld({0.5f, 0.02f, -3.5f});
    EXPECT_TRUE(Near(l, {0.1f, 0.9f, 0.9f}, 0.05f)) << l.r << " " << l.g << " " << l.b;
    const Pixel p = AtWorld({-2, 2, 0});
    EXPECT_TRUE(Near(p, {1, 0, 1}, 0.05f)) << p.r << " " << p.g << " " << p.b;

    // A broken generated mesh is reported and skipped; the rest of the frame still draws.
    LogCapture logs;
    // The patch has four vertices, so 7 is out of range. The fault is reported while drawing, so
    // the log capture has to be in place before Capture.
    zone->SetTriangles({0, 1, 7});
    Capture();
    EXPECT_TRUE(logs.Contains("outside the 4 vertices"));
    EXPECT_TRUE(Near(AtWorld({-1.5f, 0, -2}), background));
    EXPECT_TRUE(Near(AtWorld({-0.8f, 2.4f, 0}), {0.9f, 0.9f, 0.9f}, 0.05f));
}

TEST_F(RenderSceneTest, InspectorDrawsOverTheFrameAndShowsTheSelectedComponentsFields) {
    Inspector inspector;
    ASSERT_TRUE(inspector.Init(window));
    // Index 0 picks the cube's MeshRenderer, the first component SetUp added to it.
    inspector.Select(cube, 0);
    auto frame = [&] {
        // The overlay goes on top of a finished frame, and the pixels are read after both.
        render->Draw();
        inspector.Draw(world);
        std::vector<uint8_t> px(540 * 960 * 4);
        // GL returns the bottom row first, unlike Capture. That does not matter here because both
        // frames are read the same way and compared only with each other.
        glReadPixels(0, 0, 540, 960, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    };
    const auto hidden = frame();
    EXPECT_TRUE(inspector.shownJson().empty());
    inspector.Toggle();
    const auto shown = frame();
    size_t changed = 0;
    // Steps through four bytes per pixel and counts a pixel once if its red or blue differs.
    for (size_t i = 0; i < hidden.size(); i += 4)
        changed += hidden[i] != shown[i] || hidden[i + 2] != shown[i + 2];
    // The frame has 518400 pixels, so this asks for about 4 percent of them.
    EXPECT_GT(changed, 20000u); // the overlay's windows cover part of the frame
    const Json fields = Json::parse(inspector.shownJson());
    EXPECT_EQ(fields["Mesh"], "cube");
    // Element 0 is red, set to 0.9 in SetUp.
    EXPECT_FLOAT_EQ(fields["Color"][0].get<float>(), 0.9f);
}

} // namespace
} // namespace strat
