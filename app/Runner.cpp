#include "app/Runner.h"

#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/App.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace strat::app {

namespace {
int CheckContent(const Options& opts) {
    WorldConfig cfg;
    cfg.contentDir = opts.contentDir;
    World world(cfg);
    const auto errors = world.content().CheckAll();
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
    if (!world.LoadSceneNow(opts.scene)) {
        std::fprintf(stderr, "strat: scene \"%s\" could not be loaded\n", opts.scene.c_str());
        return 1;
    }

    const float step = 1.0f / 60.0f;
    int64_t frame = 0;
    const auto start = std::chrono::steady_clock::now();
    auto last = start;
    double nextReport = 1.0;
    for (;;) {
        if (opts.frames && frame >= *opts.frames) break;
        if (opts.seconds && world.time().time >= *opts.seconds) break;
        if (world.app().QuitRequested() || AppServices::TerminationRequested()) break;
        float dt = step;
        if (opts.realtime) {
            const auto now = std::chrono::steady_clock::now();
            dt = std::chrono::duration<float>(now - last).count();
            last = now;
            const int fps = world.app().targetFrameRate() > 0 ? world.app().targetFrameRate() : 60;
            std::this_thread::sleep_for(std::chrono::duration<double>(1.0 / fps));
        }
        world.Step(dt);
        ++frame;
        if (world.time().unscaledTime >= nextReport) {
            log::Info("t={:.0f}s frame={} objects={} scene={}", world.time().unscaledTime, frame,
                      world.objectCount(), world.activeSceneName());
            nextReport += 5.0;
        }
    }
    world.NotifyQuit();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("ran %lld frames (%.2f s of game time, %.2f s wall)\n", static_cast<long long>(frame),
                world.time().time, wall);
    return 0;
}

} // namespace strat::app
