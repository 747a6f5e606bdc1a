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
    std::optional<double> seconds; // or after this many seconds of game time
    std::string scene = "Launch";
    std::filesystem::path contentDir = STRAT_SOURCE_DIR "/content";
    std::filesystem::path saveDir; // default: $XDG_DATA_HOME/strat or ~/.local/share/strat
    uint64_t seed = 1;
    std::filesystem::path screenshot;
    int windowWidth = 540;
    int windowHeight = 960;
};

bool ParseOptions(int argc, char** argv, Options& out, std::string& error);
const char* Usage();
std::filesystem::path DefaultSaveDir();

} // namespace strat::app
