// CPU cost of drawing a frame: 2,000 mesh renderers on a field seen from the game's raised
// camera, health bars over a hundred of them, and a full HUD (joystick, banner, counters,
// progress slider, carried-unit panel, buttons). Runs on a hidden window's GL context
// (SDL's offscreen driver needs no display).
//   BM_BuildFrame   culling, sorting into instanced batches, UI quads: no GL at all
//   BM_SubmitFrame  the whole render step, frame building plus the GL calls; the driver is
//                   drained outside the timed part after every frame. On Mesa's software
//                   driver the calls also run the vertex stage on this thread, so most of
//                   this number is the driver's, not ours (a GPU does that work elsewhere).
//   BM_GpuFrame     the same render step timed until the driver has finished it (glFinish):
//                   on the software driver, the rasteriser's cost of a frame.
// Argument 0 is the game's view over part of the field (the rest is culled), 1 sees it all.
#include "engine/core/World.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Gl.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiSlider.h"
#include "engine/ui/UiText.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace strat {
namespace {

UiRect* Rect(World& w, SceneObject* parent, const char* name, Vec2 anchor, Vec2 pos, Vec2 size) {
    SceneObject* o = w.CreateObject(name, parent);
    auto* r = o->AddComponent<UiRect>();
    r->AnchorMin = r->AnchorMax = anchor;
    r->AnchoredPosition = pos;
    r->Size = size;
    return r;
}
UiImage* Image(World& w, SceneObject* parent, const char* name, Vec2 anchor, Vec2 pos, Vec2 size, Color c,
               const char* texture = "") {
    auto* img = Rect(w, parent, name, anchor, pos, size)->object().AddComponent<UiImage>();
    img->Color = c;
    img->Texture = texture;
    return img;
}
UiText* Text(World& w, SceneObject* parent, const char* name, Vec2 anchor, Vec2 pos, Vec2 size, std::string s,
             float fontSize) {
    auto* t = Rect(w, parent, name, anchor, pos, size)->object().AddComponent<UiText>();
    t->Text = std::move(s);
    t->FontSize = fontSize;
    return t;
}

struct Scene {
    World world;
    Window window;
    bool gl = false;
    SceneObject* camera = nullptr;

    // 0: the game's raised camera over part of the field; 1: high enough to see every unit.
    void View(int which) {
        if (which == 0) {
            camera->SetPosition({0, 30, -24});
            camera->LookAt({0, 0, 6});
        } else {
            camera->SetPosition({0, 125, -100});
            camera->LookAt({0, 0, 0});
        }
    }

    Scene() {
        WindowOptions o;
        o.hidden = true;
        std::string error;
        gl = window.Open(o, &error) && window.Attach(world);
        if (!gl)
            std::fprintf(stderr, "no GL context (%s): only the frame building is measured\n", error.c_str());
        RenderSystem& rs = world.System<RenderSystem>();
        rs.SetScreenSize(540, 960);
        rs.SetDrawEachFrame(false);

        camera = world.CreateObject("Main Camera");
        camera->SetTag("MainCamera");
        camera->AddComponent<Camera>()->FieldOfView = 60;
        View(0);

        SceneObject* ground = world.CreateObject("Ground");
        ground->SetLocalScale({120, 1, 120});
        auto* g = ground->AddComponent<MeshRenderer>();
        g->Mesh = Mesh::Primitive("plane");
        g->material.Color = Color::FromHex("#6b8f4e");
        g->material.Texture = "noise";
        g->material.TextureTiling = {20, 20};

        const char* meshes[] = {"capsule", "cube", "cylinder", "sphere"};
        const Color colours[] = {Color::FromHex("#3b6fd6"), Color::FromHex("#d64b3b"),
                                 Color::FromHex("#c9b458"), Color::FromHex("#7a7a7a")};
        SceneObject* bars = world.CreateObject("Bars");
        for (int i = 0; i < 2000; ++i) {
            SceneObject* u = world.CreateObject(fmt::format("Unit{}", i));
            const float x = float(i % 50) * 2 - 49, z = float(i / 50) * 2 - 30;
            u->SetPosition({x, 1, z});
            u->SetRotation(math::Euler(0, float(i * 37 % 360), 0));
            u->SetLocalScale(Vec3(0.8f));
            auto* r = u->AddComponent<MeshRenderer>();
            r->Mesh = Mesh::Primitive(meshes[i % 4]);
            r->material.Color = colours[(i / 4) % 4];
            if (i % 10 == 0) r->material.Texture = "checker";
            if (i % 20 == 0) { // a health bar over every twentieth unit
                SceneObject* b = world.CreateObject("Bar", bars);
                b->SetPosition({x, 2.4f, z});
                b->SetLocalScale(Vec3(0.01f));
                b->AddComponent<Canvas>()->Mode = CanvasMode::WorldSpace;
                b->AddComponent<UiRect>()->Size = {120, 16};
                Image(world, b, "Back", {0.5f, 0.5f}, {0, 0}, {120, 16}, {0, 0, 0, 0.6f});
                Image(world, b, "Fill", {0.5f, 0.5f}, {0, 0}, {116, 12}, {0.2f, 0.9f, 0.2f, 1})->FillAmount =
                    0.7f;
            }
        }

        SceneObject* hud = world.CreateObject("HUD");
        hud->AddComponent<Canvas>()->ReferenceResolution = {1080, 1920};
        // Joystick.
        Image(world, hud, "JoyBase", {0.5f, 0}, {0, 300}, {300, 300}, {1, 1, 1, 0.5f}, "ring");
        Image(world, hud, "JoyKnob", {0.5f, 0}, {0, 300}, {130, 130}, {1, 1, 1, 0.8f}, "circle");
        Image(world, hud, "JoyHalo", {0.5f, 0}, {0, 300}, {340, 340}, {1, 1, 1, 0.3f}, "ring");
        // Top bar: wave banner, timer, kills, coins, progress slider with region markers.
        Image(world, hud, "TopPanel", {0.5f, 1}, {0, -90}, {1040, 160}, {0, 0, 0, 0.35f}, "rounded");
        Text(world, hud, "Banner", {0.5f, 1}, {0, -60}, {800, 90}, "Wave 2/4", 72);
        Text(world, hud, "Countdown", {0.5f, 1}, {0, -140}, {800, 60}, "Wave 3 starts in 5sec", 40);
        Text(world, hud, "Kills", {0, 1}, {160, -220}, {300, 50}, "KILLS 12 / 30", 36);
        Text(world, hud, "Coins", {1, 1}, {-160, -220}, {300, 50}, "128", 44);
        Image(world, hud, "CoinIcon", {1, 1}, {-320, -220}, {56, 56}, Color::FromHex("#f2c94c"), "circle");
        UiImage* track =
            Image(world, hud, "Progress", {0.5f, 1}, {0, -290}, {700, 28}, {0, 0, 0, 0.5f}, "rounded");
        auto* slider = track->object().AddComponent<UiSlider>();
        slider->Fill = Image(world, &track->object(), "Fill", {0.5f, 0.5f}, {0, 0}, {690, 20},
                             Color::FromHex("#f25c54"), "rounded");
        slider->Value = 0.4f;
        for (int i = 0; i < 4; ++i)
            Image(world, &track->object(), "Marker", {0.25f * float(i), 0.5f}, {0, 0}, {40, 40},
                  Color::FromHex("#ffffff"), "circle");
        // Level and experience.
        Text(world, hud, "Level", {0, 1}, {120, -330}, {200, 50}, "3 Lvl", 36);
        Image(world, hud, "XpBar", {0, 1}, {330, -330}, {260, 22}, Color::FromHex("#56ccf2"))->FillAmount =
            0.6f;
        Text(world, hud, "Xp", {0, 1}, {330, -330}, {260, 22}, "6/15", 22);
        // Pick-up and place buttons, and the carried-unit panel.
        for (int i = 0; i < 2; ++i) {
            UiImage* b = Image(world, hud, "Button", {1, 0}, {-170, 260 + 190.0f * float(i)}, {260, 150},
                               Color::FromHex("#2d9cdb"), "rounded");
            b->object().AddComponent<UiButton>();
            Text(world, &b->object(), "Label", {0.5f, 0.5f}, {0, 0}, {240, 120}, i ? "Поднять" : "Place", 40);
        }
        UiImage* panel =
            Image(world, hud, "Carried", {0, 0.5f}, {90, 0}, {150, 500}, {0, 0, 0, 0.3f}, "rounded");
        for (int i = 0; i < 6; ++i) {
            UiImage* b = Image(world, &panel->object(), "Item", {0.5f, 1}, {0, -45 - 70.0f * float(i)},
                               {60, 60}, Color::FromHex("#eeeeee"), "rounded");
            b->object().AddComponent<UiButton>();
            Image(world, &b->object(), "Icon", {0.5f, 0.5f}, {0, 0}, {44, 44}, Color::FromHex("#333333"),
                  "circle");
            Text(world, &b->object(), "Count", {1, 0}, {-8, 10}, {30, 24}, std::to_string(i + 1), 22);
        }
        world.Step(1.0f / 60); // starts everything and lays the UI out
    }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void Report(benchmark::State& state, const RenderSystem& rs) {
    state.counters["meshes_drawn"] = rs.stats().meshesDrawn;
    state.counters["culled"] = rs.stats().meshesCulled;
    state.counters["batches"] = rs.stats().meshBatches;
    state.counters["ui_vertices"] = rs.stats().spriteVertices;
    state.counters["draw_calls"] = rs.stats().drawCalls;
}

void BM_BuildFrame(benchmark::State& state) {
    Scene& s = TheScene();
    s.View(int(state.range(0)));
    RenderSystem& rs = s.world.System<RenderSystem>();
    for (auto _ : state) benchmark::DoNotOptimize(&rs.BuildFrame());
    Report(state, rs);
}
BENCHMARK(BM_BuildFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SubmitFrame(benchmark::State& state) {
    Scene& s = TheScene();
    if (!s.gl) {
        state.SkipWithError("no GL context");
        return;
    }
    s.View(int(state.range(0)));
    RenderSystem& rs = s.world.System<RenderSystem>();
    rs.Draw(); // first uploads (meshes, textures, font atlas) stay out of the timing
    glFinish();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        rs.Draw();
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        glFinish(); // the software rasteriser's work is not submission cost
    }
    Report(state, rs);
}
BENCHMARK(BM_SubmitFrame)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_GpuFrame(benchmark::State& state) {
    Scene& s = TheScene();
    if (!s.gl) {
        state.SkipWithError("no GL context");
        return;
    }
    s.View(int(state.range(0)));
    RenderSystem& rs = s.world.System<RenderSystem>();
    rs.Draw();
    glFinish();
    for (auto _ : state) {
        rs.Draw();
        glFinish();
    }
    Report(state, rs);
}
BENCHMARK(BM_GpuFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace strat

BENCHMARK_MAIN();
