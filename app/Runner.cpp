#include "app/Runner.h"

#include "app/Autoplay.h"
#include "app/InputRecording.h"
#include "app/MapView.h"
#include "app/RunProfile.h"
#include "app/StateHash.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/audio/AudioSystem.h"

#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/App.h"
#include "engine/platform/Window.h"
#include "engine/render/Inspector.h"
#include "engine/render/RenderSystem.h"
#include "game/meta/ScenesLoader.h"
#include "game/presentation/PauseMenu.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace strat::app {

namespace {
int CheckContent(const Options& opts) {
    WorldConfig cfg;
    cfg.contentDir = opts.contentDir;
    World world(cfg);
    auto errors = world.content().CheckAll();
    // The game starts from this scene: a folder without it cannot be played.
    if (!world.content().HasScene(opts.scene)) {
        LoadError e;
        e.file = (opts.contentDir / "scenes" / (opts.scene + ".json")).string();
        e.message = "the start scene \"" + opts.scene + "\" is missing";
        errors.push_back(std::move(e));
    }
    // The sound catalogue is content too.
    for (const LoadError& e : world.System<AudioSystem>().LoadErrors()) errors.push_back(e);
    // The campaign must lead somewhere: every level a scene that loads.
    for (LoadError& e : ScenesLoader::CheckCampaign(world, opts.scene)) errors.push_back(std::move(e));
    // So are controllers and clips that no template uses yet.
    for (const LoadError& e : world.System<AnimationSystem>().CheckAll()) errors.push_back(e);
    for (const LoadError& e : errors) std::fprintf(stderr, "%s\n", e.Format().c_str());
    std::printf("content check: %zu scenes, %zu templates, %zu animation files, %zu faults\n",
                world.content().SceneNames().size(), world.content().TemplateNames().size(),
                world.content().AnimNames().size(), errors.size());
    return errors.empty() ? 0 : 1;
}

// A save folder made for one headless run and removed after it.
class TemporarySaveDir {
public:
    bool Make(std::string& error) {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec) base = "/tmp";
        std::string name = (base / "strat-save-XXXXXX").string();
        if (!mkdtemp(name.data())) {
            error =
                "could not make a temporary save folder in " + base.string() + ": " + std::strerror(errno);
            return false;
        }
        path_ = name;
        return true;
    }
    ~TemporarySaveDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The screenshot is taken at the end of the run: a path that cannot be written fails now.
bool CheckScreenshotPath(const std::filesystem::path& file, std::string& error) {
    std::filesystem::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    std::error_code ec;
    const auto folderStatus = std::filesystem::status(folder, ec);
    if (!std::filesystem::exists(folderStatus)) {
        error = "the folder " + folder.string() + " does not exist";
        return false;
    }
    if (!std::filesystem::is_directory(folderStatus)) {
        error = folder.string() + " is not a folder";
        return false;
    }
    if (std::filesystem::is_directory(file, ec)) {
        error = file.string() + " is a folder";
        return false;
    }
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        error = "the folder " + folder.string() + " cannot be written: " + std::strerror(errno);
        return false;
    }
    return true;
}
} // namespace

int Run(const Options& opts) {
    if (opts.checkContent) return CheckContent(opts);
    if (!opts.screenshot.empty()) {
        std::string error;
        if (!CheckScreenshotPath(opts.screenshot, error)) {
            std::fprintf(stderr, "strat: cannot write the screenshot %s: %s\n",
                         opts.screenshot.string().c_str(), error.c_str());
            return 1;
        }
    }

    // A run without a player (headless) never plays on the player's save: the bot could give
    // the privacy consent in their name.
    TemporarySaveDir temporarySave;
    std::filesystem::path saveDir = opts.saveDir;
    if (saveDir.empty() && opts.headless) {
        std::string error;
        if (!temporarySave.Make(error)) {
            std::fprintf(stderr, "strat: %s\n", error.c_str());
            return 1;
        }
        saveDir = temporarySave.path();
        log::Info("headless run without --save-dir: playing on a fresh save in {} (removed at exit); "
                  "the player's save is not touched",
                  saveDir.string());
    } else if (saveDir.empty()) {
        saveDir = DefaultSaveDir();
    }

    // A replay brings its own seed, start scene and screen: the run it came from.
    InputReplay replay;
    const bool replaying = !opts.replay.empty();
    std::string scene = opts.scene;
    uint64_t seed = opts.seed;
    int screenW = opts.windowWidth, screenH = opts.windowHeight;
    if (replaying) {
        std::string error;
        if (!replay.Load(opts.replay, error)) {
            std::fprintf(stderr, "strat: %s\n", error.c_str());
            return 1;
        }
        scene = replay.scene();
        seed = replay.seed();
        screenW = replay.width();
        screenH = replay.height();
        log::Info("replaying {} ({} frames, seed {}, scene {})", opts.replay.string(), replay.frames(), seed,
                  scene);
    }

    AppServices::InstallSignalHandlers();
    WorldConfig cfg;
    cfg.contentDir = opts.contentDir;
    cfg.saveDir = saveDir;
    cfg.seed = seed;
    World world(cfg);
    world.sceneLoaded.Add([](const std::string& name) { log::Info("scene loaded: {}", name); });

    // A window unless headless; a hidden one (offscreen when there is no display) when a
    // headless run still wants its last frame as a picture. Opened before the scene loads so
    // that the UI lays out for the real screen from the first frame.
    const bool windowed = !opts.headless;
    RenderSystem& render = world.System<RenderSystem>();
    render.SetScreenSize(screenW, screenH);
    // A profiled run that has a renderer (a window or a screenshot to take) draws every frame,
    // so that its render phase is measured too.
    render.SetDrawEachFrame(windowed || (opts.profile && !opts.screenshot.empty()));
    Window window;
    Inspector inspector; // declared after the window: shut down while the context still lives
    if (windowed || !opts.screenshot.empty()) {
        WindowOptions wo;
        wo.width = screenW;
        wo.height = screenH;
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
        // Device events are read in the world's input phase, before the physics ticks use them.
        if (windowed) window.PumpDuringInput(world);
    }

    InputRecorder recorder;
    if (!opts.record.empty()) {
        std::string error;
        if (!recorder.Open(opts.record, seed, scene, screenW, screenH, error)) {
            std::fprintf(stderr, "strat: %s\n", error.c_str());
            return 1;
        }
        world.input().SetTap(&recorder);
        if (windowed)
            world.input().SetDevicePump([&] {
                const int w = render.screenWidth(), h = render.screenHeight();
                window.PumpEvents(world);
                if (render.screenWidth() != w || render.screenHeight() != h)
                    recorder.OnScreen(render.screenWidth(), render.screenHeight());
            });
    }
    if (replaying) {
        // The devices are not listened to: the recording is the input. The window still closes.
        window.SetInputMuted(true);
        world.input().SetDevicePump([&] {
            if (windowed) window.PumpEvents(world);
            replay.Apply(world, world.time().frameCount);
        });
    }

    // Headless runs step ahead of real time: sounds follow the stepped clock, not a device.
    if (opts.headless) world.System<AudioSystem>().UseSilentClock();
    Autoplay bot;

    if (!world.LoadSceneNow(scene)) {
        std::fprintf(stderr, "strat: scene \"%s\" could not be loaded\n", scene.c_str());
        return 1;
    }
    // Escape pauses on the desktop, in every scene. Headless runs have it too, so that a run
    // and its replay hold the same objects whichever way each was shown.
    PauseMenu::Create(world);

    using Clock = std::chrono::steady_clock;
    const float step = 1.0f / 60.0f;
    int64_t frame = 0;
    RunProfile profile;
    const auto start = Clock::now();
    auto last = start;
    auto nextFrame = start;
    int pacedFps = 0; // the target the pacing was last set up for
    double nextReport = 1.0;
    for (;;) {
        if (opts.frames && frame >= *opts.frames) break;
        if (replaying && frame >= replay.frames()) break;
        // The run's clock, not game time: a game frozen by a pause or the fail screen still ends.
        if (opts.seconds && world.time().unscaledTime >= *opts.seconds) break;
        if (world.app().QuitRequested() || AppServices::TerminationRequested()) break;
        if (windowed && window.closeRequested()) break;
        float dt = step;
        if (replaying) {
            dt = replay.FrameTime(frame + 1, step);
        } else if (windowed || opts.realtime) {
            const auto now = Clock::now();
            dt = frame == 0 ? step : std::chrono::duration<float>(now - last).count();
            last = now;
        }
        recorder.SetFramesDone(frame);
        if (dt != step) recorder.OnFrameTime(dt);
        world.Step(dt);
        ++frame;
        recorder.SetFramesDone(frame);
        if (opts.profile) profile.Frame(world);
        if (opts.autoplay) {
            bot.Frame(world);
            if (bot.gaveUp() || bot.done()) break;
        }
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
    // A bot that could not finish a level says so in the exit code.
    int rc = opts.autoplay && bot.gaveUp() ? 2 : 0;
    if (!opts.screenshot.empty()) {
        std::string error;
        if (opts.map && ShowMap(world)) world.Step(0);
        if (render.SaveScreenshot(opts.screenshot, &error)) {
            log::Info("screenshot written to {}", opts.screenshot.string());
        } else {
            std::fprintf(stderr, "strat: screenshot failed: %s\n", error.c_str());
            rc = 1;
        }
    }
    profile.Flush();
    // Printed before quitting: the state the run ended in, for comparing runs and replays.
    log::Info("state hash: {:016x}", StateHash(world));
    world.input().SetTap(nullptr);
    if (!opts.record.empty()) {
        std::string error;
        if (recorder.Finish(frame, error))
            log::Info("recording written to {} ({} frames)", opts.record.string(), frame);
        else {
            std::fprintf(stderr, "strat: %s: %s\n", opts.record.string().c_str(), error.c_str());
            rc = 1;
        }
    }
    world.NotifyQuit();
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("ran %lld frames (%.2f s of game time, %.2f s wall, %.0fx real time)\n",
                static_cast<long long>(frame), world.time().time, wall,
                wall > 0 ? world.time().time / wall : 0.0);
    return rc;
}

} // namespace strat::app
