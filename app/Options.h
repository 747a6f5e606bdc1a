#pragma once
// Command-line flags of the strat executable.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace strat::app {

struct Options {
    bool headless = false;
    bool realtime = false;
    bool autoplay = false;
    bool checkContent = false;
    bool help = false;
    std::optional<int64_t> frames; // stop after this many frames
    std::optional<double> seconds; // or after this many seconds of the run (unscaled time)
    std::string scene = "Launch";
    std::filesystem::path contentDir = STRAT_SOURCE_DIR "/content";
    // Empty when not given: a window plays on DefaultSaveDir(), a headless run on a fresh
    // temporary folder, so a run without a player never touches the player's save.
    std::filesystem::path saveDir;
    uint64_t seed = 1;
    std::filesystem::path screenshot;
    bool profile = false;         // print each scene's frame cost by phase
    bool map = false;             // the screenshot is a top-down map of the level
    std::filesystem::path record; // write the run's inputs here
    std::filesystem::path replay; // play these inputs back instead of reading devices
    int windowWidth = 540;
    int windowHeight = 960;
};

// The window sizes --window accepts, in pixels per side.
inline constexpr int kMinWindowSide = 64;
inline constexpr int kMaxWindowSide = 16384;

bool ParseOptions(int argc, char** argv, Options& out, std::string& error);
const char* Usage();
std::filesystem::path DefaultSaveDir();

} // namespace strat::app
