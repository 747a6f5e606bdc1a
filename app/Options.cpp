#include "app/Options.h"

#include <cstdlib>
#include <cstring>

namespace strat::app {

const char* Usage() {
    return "usage: strat [flags]\n"
           "  --headless          run without a window\n"
           "  --frames N          stop after N frames\n"
           "  --seconds S         stop after S seconds of game time\n"
           "  --realtime          headless runs keep real time instead of stepping as fast as possible\n"
           "  --scene NAME        start from this scene instead of Launch\n"
           "  --content DIR       content folder (default: the repository's content/)\n"
           "  --save-dir DIR      where saves live (default: $XDG_DATA_HOME/strat)\n"
           "  --seed N            seed of the random source\n"
           "  --autoplay          a bot plays with the joystick and HUD buttons\n"
           "  --screenshot FILE   write the last frame to a PNG\n"
           "  --window WxH        window size in pixels (default 540x960)\n"
           "  --check-content     load every scene and template, print the faults, exit\n";
}

std::filesystem::path DefaultSaveDir() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::filesystem::path(x) / "strat";
    if (const char* h = std::getenv("HOME"); h && *h) return std::filesystem::path(h) / ".local/share/strat";
    return std::filesystem::path(".strat-save");
}

bool ParseOptions(int argc, char** argv, Options& o, std::string& error) {
    auto value = [&](int& i, const char* flag) -> const char* {
        if (i + 1 >= argc) {
            error = std::string(flag) + " needs a value";
            return nullptr;
        }
        return argv[++i];
    };
    auto number = [&](const char* s, double& out) {
        char* end = nullptr;
        out = std::strtod(s, &end);
        return end && *end == 0 && end != s;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        double d = 0;
        const char* v = nullptr;
        if (a == "--headless")
            o.headless = true;
        else if (a == "--realtime")
            o.realtime = true;
        else if (a == "--autoplay")
            o.autoplay = true;
        else if (a == "--check-content")
            o.checkContent = true;
        else if (a == "--help" || a == "-h")
            o.help = true;
        else if (a == "--frames") {
            if (!(v = value(i, "--frames"))) return false;
            if (!number(v, d) || d < 0) return error = "--frames needs a whole number", false;
            o.frames = static_cast<int64_t>(d);
        } else if (a == "--seconds") {
            if (!(v = value(i, "--seconds"))) return false;
            if (!number(v, d) || d < 0) return error = "--seconds needs a number", false;
            o.seconds = d;
        } else if (a == "--seed") {
            if (!(v = value(i, "--seed"))) return false;
            if (!number(v, d) || d < 0) return error = "--seed needs a whole number", false;
            o.seed = static_cast<uint64_t>(d);
        } else if (a == "--scene") {
            if (!(v = value(i, "--scene"))) return false;
            o.scene = v;
        } else if (a == "--content") {
            if (!(v = value(i, "--content"))) return false;
            o.contentDir = v;
        } else if (a == "--save-dir") {
            if (!(v = value(i, "--save-dir"))) return false;
            o.saveDir = v;
        } else if (a == "--screenshot") {
            if (!(v = value(i, "--screenshot"))) return false;
            o.screenshot = v;
        } else if (a == "--window") {
            if (!(v = value(i, "--window"))) return false;
            int w = 0, h = 0;
            if (std::sscanf(v, "%dx%d", &w, &h) != 2 || w < 64 || h < 64)
                return error = "--window needs WxH", false;
            o.windowWidth = w;
            o.windowHeight = h;
        } else {
            error = "unknown flag " + a;
            return false;
        }
    }
    if (o.saveDir.empty()) o.saveDir = DefaultSaveDir();
    return true;
}

} // namespace strat::app
