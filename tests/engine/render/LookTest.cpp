// The look of a frame on the offscreen path: shadows ground the units, edges are smoothed, and
// marks on the ground show whole at the ground's own height.
#include "engine/core/World.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace strat {
namespace {

class LookTest : public ::testing::Test {
protected:
    void SetUp() override {
        WindowOptions o;
        o.hidden = true;
        std::string error;
        ASSERT_TRUE(window.Open(o, &error)) << error;
        ASSERT_TRUE(window.Attach(world));
        render = &world.System<RenderSystem>();
        render->SetScreenSize(540, 960);
        SceneObject* camObj = world.CreateObject("Main Camera");
        camObj->SetTag("MainCamera");
        camObj->SetPosition({0, 6, -6});
        camObj->LookAt({0, 0, 0});
        cam = camObj->AddComponent<Camera>();
        cam->BackgroundColor = {0, 0, 0, 1};
    }

    MeshRenderer* Add(const char* name, const char* mesh, Vec3 position, Vec3 scale, Color c) {
        SceneObject* o = world.CreateObject(name);
        o->SetPosition(position);
        o->SetLocalScale(scale);
        auto* r = o->AddComponent<MeshRenderer>();
        r->Mesh = Mesh::Primitive(mesh);
        r->material.Color = c;
        return r;
    }
    void Capture() {
        world.Step(1.0f / 60);
        ASSERT_TRUE(render->Capture(pixels));
    }
    // Red + green + blue at a screen point.
    float Brightness(Vec2 s) const {
        const int x = int(s.x), y = 959 - int(s.y);
        const uint8_t* p = &pixels[(size_t(y) * 540 + size_t(x)) * 4];
        return float(p[0] + p[1] + p[2]) / 255.0f;
    }
    float BrightnessAt(Vec3 point) const { return Brightness(Vec2(cam->WorldToScreen(point))); }

    World world;
    Window window;
    RenderSystem* render = nullptr;
    Camera* cam = nullptr;
    std::vector<uint8_t> pixels;
};

TEST_F(LookTest, AUnitOverTheGroundDarkensTheGroundUnderIt) {
    render->lighting().rotation = math::Euler(90, 0, 0); // the sun straight overhead
    MeshRenderer* ground = Add("Ground", "plane", {0, 0, 0}, {40, 1, 40}, Color::FromHex("#7fb34d"));
    ground->object().SetStatic(true);
    ground->material.Texture = "grass";
    ground->material.TextureTiling = {8, 8};
    Add("Unit", "sphere", {0, 1.5f, 0}, Vec3(1), Color::FromHex("#2f7bff"));

    struct Case {
        ShadowMode mode;
        int maxCasters;
        ShadowMode used;
        bool darker;
    };
    const Case cases[] = {
        {ShadowMode::Map, 1200, ShadowMode::Map, true},
        {ShadowMode::Blob, 1200, ShadowMode::Blob, true},
        {ShadowMode::Auto, 1200, ShadowMode::Map, true},
        {ShadowMode::Auto, 0, ShadowMode::Blob, true}, // over the map's budget: blobs
        {ShadowMode::Off, 1200, ShadowMode::Off, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        render->lighting().shadows = c.mode;
        render->lighting().shadowMaxCasters = c.maxCasters;
        Capture();
        EXPECT_EQ(render->stats().shadows, c.used);
        const float under = BrightnessAt({0, 0, 0}), away = BrightnessAt({1, 0, 0});
        if (c.darker)
            EXPECT_LT(under, away * 0.8f) << under << " vs " << away;
        else
            EXPECT_NEAR(under, away, away * 0.1f);
    }
}

TEST_F(LookTest, EdgePixelsAreBlendedWhenAntiAliasingIsOn) {
    // A flat white square turned on the screen, on black: without multisampling every pixel is
    // one or the other; with it the slanted edges get in-between values.
    MeshRenderer* square = Add("Square", "cube", {0, 0, 0}, Vec3(1.5f), {1, 1, 1, 1});
    square->material.Unlit = true;
    square->object().SetRotation(math::Euler(0, 0, 25));
    for (int samples : {4, 1}) {
        SCOPED_TRACE(samples);
        render->SetAntiAliasing(samples);
        Capture();
        int blended = 0;
        const Vec3 c = cam->WorldToScreen({0, 0, 0});
        for (int y = int(c.y) - 60; y < int(c.y) + 60; ++y)
            for (int x = int(c.x) - 150; x < int(c.x) + 150; ++x) {
                const float b = Brightness({float(x), float(y)});
                blended += b > 0.3f && b < 2.7f;
            }
        if (samples > 1) {
            EXPECT_GT(render->antiAliasing(), 1);
            EXPECT_GT(blended, 100);
        } else {
            EXPECT_EQ(render->antiAliasing(), 1);
            EXPECT_EQ(blended, 0);
        }
    }
}

TEST_F(LookTest, MarksAtTheGroundsHeightShowWholeAndUnitsCoverThem) {
    // A road line and a pay-zone patch lie exactly at the ground's height, seen at a grazing
    // angle from far off, where depth precision is poorest.
    cam->object().SetPosition({0, 2.5f, -16});
    cam->object().LookAt({0, 0, 0});
    cam->Far = 1000;
    Add("Ground", "plane", {0, 0, 0}, {200, 1, 200}, Color::FromHex("#7fb34d"))->object().SetStatic(true);
    MeshRenderer* zone = Add("Zone", "plane", {-2, 0, 0}, {2, 1, 12}, Color::FromHex("#ffd23f"));
    zone->material.Decal = true;
    zone->material.Unlit = true;
    auto* road = world.CreateObject("Road")->AddComponent<LineRenderer>();
    road->Points = {{2, 0, -6}, {2, 0, 6}};
    road->Width = 0.6f;
    road->Alignment = LineAlignment::Ground;
    road->material.Color = Color::FromHex("#ff4d3a");
    Add("Unit", "cube", {-2, 0.5f, -1}, Vec3(1), Color::FromHex("#2f7bff"));
    Capture();
    stbi_write_png(STRAT_BINARY_DIR "/render_marks.png", 540, 960, 4, pixels.data(), 540 * 4);

    auto colour = [&](Vec3 p) {
        const Vec3 s = cam->WorldToScreen(p);
        const uint8_t* px = &pixels[(size_t(959 - int(s.y)) * 540 + size_t(s.x)) * 4];
        return std::array<int, 3>{px[0], px[1], px[2]};
    };
    int zoneMissing = 0, roadMissing = 0;
    for (float z = -5.5f; z <= 5.5f; z += 0.25f) {
        // (in front of the unit, which hides the zone's far part)
        const auto zc = colour({-2.8f, 0, std::min(z, -2.0f)}), rc = colour({2, 0, z});
        zoneMissing += !(zc[0] > 200 && zc[1] > 170 && zc[2] < 120);
        roadMissing += !(rc[0] > 200 && rc[1] < 140 && rc[2] < 140);
    }
    EXPECT_EQ(zoneMissing, 0);
    EXPECT_EQ(roadMissing, 0);
    // The unit standing on the zone hides it: a mark never draws over what stands on it.
    const auto unit = colour({-2, 0.5f, -1.5f});
    EXPECT_GT(unit[2], unit[0] + 40);
}

} // namespace
} // namespace strat
