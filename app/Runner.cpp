#include "app/Runner.h"

#include "app/Autoplay.h"
#include "engine/audio/AudioSystem.h"

#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/App.h"
#include "engine/platform/Window.h"
#include "engine/render/Inspector.h"
#include "engine/render/RenderSystem.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace strat::app {

namespace {
int CheckContent(const Options& opts) {
    WorldConfig cfg;
    cfg.contentDir = opts.contentDir;
    World world(cfg);
    auto errors = world.content().CheckAll();
    for (const LoadError& e : world.content().layerErrors()) errors.push_back(e);
    // The sound catalogue is content too.
    for (const LoadError& e : world.System<AudioSystem>().LoadErrors()) errors.push_back(e);
    for (const LoadError& e : errors) std::fprintf(stderr, "%s\n", e.Format().c_str());
    std::printf("content check: %zu scenes, %zu templates, %zu faults\n", world.content().SceneNames().size(),
                world.content().TemplateNames().size(), errors.size());
    return errors.empty() ? 0 : 1;
}
} // namespace

int Run(const Options& opts) {
    if (opts.checkContent) return CheckContent(opts);

    AppServices::InstallSignalHandlers();
    WorldConfig cfg;
    cfg.contentDir = opts.contentDir;
    cfg.saveDir = opts.saveDir;
    cfg.seed = opts.seed;
    World world(cfg);
    world.sceneLoaded.Add([](const std::string& name) { log::Info("scene loaded: {}", name); });

    // A window unless headless; a hidden one (offscreen when there is no display) when a
    // headless run still wants its last frame as a picture. Opened before the scene loads so
    // that the UI lays out for the real screen from the first frame.
    const bool windowed = !opts.headless;
    RenderSystem& render = world.System<RenderSystem>();
    render.SetScreenSize(opts.windowWidth, opts.windowHeight);
    render.SetDrawEachFrame(windowed);
    Window window;
    Inspector inspector; // declared after the window: shut down while the context still lives
    if (windowed || !opts.screenshot.empty()) {
        WindowOptions wo;
        wo.width = opts.windowWidth;
        wo.height = opts.windowHeight;
        wo.hidden = !windowed;
        std::string error;
        if (!window.Open(wo, &error)) {
            std::fprintf(stderr, "strat: %s\n", error.c_str());
            return 1;
        }
        if (!window.Attach(world)) {
            std::fprintf(stderr, "strat: the renderer could not start\n");
            return 1;
        }
        if (windowed && !inspector.Init(window)) log::Warning("the debug inspector could not start");
    }

    // Headless runs step ahead of real time: sounds follow the stepped clock, not a device.
    if (opts.headless) world.System<AudioSystem>().UseSilentClock();
    Autoplay bot;

    if (!world.LoadSceneNow(opts.scene)) {
        std::fprintf(stderr, "strat: scene \"%s\" could not be loaded\n", opts.scene.c_str());
        return 1;
    }

    using Clock = std::chrono::steady_clock;
    const float step = 1.0f / 60.0f;
    int64_t frame = 0;
    const auto start = Clock::now();
    auto last = start;
    auto nextFrame = start;
    int pacedFps = 0; // the target the pacing was last set up for
    double nextReport = 1.0;
    for (;;) {
        if (opts.frames && frame >= *opts.frames) break;
        if (opts.seconds && world.time().time >= *opts.seconds) break;
        if (world.app().QuitRequested() || AppServices::TerminationRequested()) break;
        if (windowed) {
            window.PumpEvents(world);
            if (window.closeRequested()) break;
        }
        float dt = step;
        if (windowed || opts.realtime) {
            const auto now = Clock::now();
            dt = frame == 0 ? step : std::chrono::duration<float>(now - last).count();
            last = now;
        }
        world.Step(dt);
        ++frame;
        if (opts.autoplay) bot.Frame(world);
        if (windowed) {
            if (world.input().KeyDown(Key::F1)) inspector.Toggle();
            inspector.Draw(world);
            window.Swap();
            // The frame rate follows the application's target; without one the display's
            // refresh paces the loop.
            const int fps = world.app().targetFrameRate();
            if (fps != pacedFps) {
                window.SetVsync(fps <= 0);
                pacedFps = fps;
                nextFrame = Clock::now();
            }
            if (fps > 0) {
                const auto period =
                    std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
                nextFrame += period;
                const auto now = Clock::now();
                if (nextFrame > now)
                    std::this_thread::sleep_until(nextFrame);
                else if (now - nextFrame > period * 4)
                    nextFrame = now; // far behind: do not rush to catch up
            }
        } else if (opts.realtime) {
            const int fps = world.app().targetFrameRate() > 0 ? world.app().targetFrameRate() : 60;
            std::this_thread::sleep_for(std::chrono::duration<double>(1.0 / fps));
        }
        if (world.time().unscaledTime >= nextReport) {
            log::Info("t={:.0f}s frame={} objects={} scene={}", world.time().unscaledTime, frame,
                      world.objectCount(), world.activeSceneName());
            nextReport += 5.0;
        }
    }
    int rc = 0;
    if (!opts.screenshot.empty()) {
        std::string error;
        if (render.SaveScreenshot(opts.screenshot, &error)) {
            log::Info("screenshot written to {}", opts.screenshot.string());
        } else {
            std::fprintf(stderr, "strat: screenshot failed: %s\n", error.c_str());
            rc = 1;
        }
    }
    world.NotifyQuit();
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("ran %lld frames (%.2f s of game time, %.2f s wall)\n", static_cast<long long>(frame),
                world.time().time, wall);
    return rc;
}

} // namespace strat::app
