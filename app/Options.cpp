/*
 * Reads the command line into an Options value and stops at the first argument it cannot use,
 * leaving a message in error. ParseOptions walks argv once; a flag with a value fetches it through
 * the value lambda, the text is checked, and only then is the field set. Flags that exclude or
 * need each other are compared after the walk, so their order on the command line does not matter.
 */
#include "app/Options.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace strat::app {

// The help text is written by hand: a new flag needs a line here as well as a branch in
// ParseOptions.
const char* Usage() {
    return "usage: strat [flags]\n"
           "  --headless          run without a window\n"
           "  --frames N          stop after N frames (a whole number)\n"
           "  --seconds S         stop after S seconds (counted while the game is paused too)\n"
           "  --realtime          headless runs keep real time instead of stepping as fast as possible\n"
           "  --scene NAME        start from this scene instead of Launch\n"
           "  --content DIR       content folder (default: the repository's content/)\n"
           "  --save-dir DIR      where saves live (default: $XDG_DATA_HOME/strat; headless: a fresh\n"
           "                      temporary folder)\n"
           "  --seed N            seed of the random source\n"
           "  --autoplay          a bot plays with the joystick and HUD buttons\n"
           "  --screenshot FILE   write the last frame to a PNG\n"
           "  --profile           print each scene's CPU time per frame by phase, mean and busiest\n"
           "                      (with --screenshot every frame is drawn, so rendering counts)\n"
           "  --map               the screenshot is a top-down map of the level\n"
           "  --window WxH        window size in pixels (default 540x960)\n"
           "  --record FILE       write the seed and every input with its frame number to FILE\n"
           "  --replay FILE       play a recording back (its seed and scene; windowed or headless)\n"
           "  --check-content     load every scene and template, print the faults, exit\n";
}

std::filesystem::path DefaultSaveDir() {
    // An empty variable counts as unset, so it cannot lead to a path built from nothing. With
    // neither variable the folder is relative to the working directory.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::filesystem::path(x) / "strat";
    if (const char* h = std::getenv("HOME"); h && *h) return std::filesystem::path(h) / ".local/share/strat";
    return std::filesystem::path(".strat-save");
}

namespace {

// The whole text must be the number: no sign, spaces, fraction or exponent.
template <class Int>
bool ParseInt(std::string_view s, Int& out) {
    // from_chars would take a minus for a signed Int, so -5 frames has to be turned away here. An
    // overflow comes back in ec, and in 12x end stops at the x, so both are refused below.
    if (s.empty() || s[0] == '-' || s[0] == '+') return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

bool ParseSeconds(std::string_view s, double& out) {
    if (s.empty() || s[0] == '-' || s[0] == '+') return false;
    // The general format also takes an exponent, so 1e3 is 1000 seconds, and it reads inf and nan,
    // which isfinite then refuses.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out, std::chars_format::general);
    return ec == std::errc() && end == s.data() + s.size() && std::isfinite(out);
}

bool ParseWindow(std::string_view s, int& w, int& h) {
    // Splits at the first x: 540x960 gives 540 and 960, while 540x960x2 leaves 960x2 for the
    // height and fails in ParseInt. w and h may be written even when the result is false, so the
    // caller passes locals.
    const size_t x = s.find('x');
    if (x == std::string_view::npos) return false;
    return ParseInt(s.substr(0, x), w) && ParseInt(s.substr(x + 1), h) && w >= kMinWindowSide &&
           w <= kMaxWindowSide && h >= kMinWindowSide && h <= kMaxWindowSide;
}

bool EndsWithNoCase(const std::string& s, std::string_view suffix) {
    if (s.size() < suffix.size()) return false;
    // Only s is lowered, so suffix must be given in lower case. The cast matters because tolower
    // is undefined for a negative char.
    for (size_t i = 0; i < suffix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - suffix.size() + i])) != suffix[i])
            return false;
    return true;
}

} // namespace

// On false, o keeps what the earlier flags set. A flag given twice keeps its last value.
bool ParseOptions(int argc, char** argv, Options& o, std::string& error) {
    int i = 1;
    const char* v = nullptr;
    // Takes the flag's value into v; false with the error when it is missing.
    auto value = [&](const std::string& flag) {
        if (i + 1 >= argc) {
            error = flag + " needs a value";
            return false;
        }
        // Moves i onto the value, so the loop does not read it as a flag. It is taken whatever it
        // looks like: in --frames -5 the -5 arrives here and ParseInt refuses it.
        v = argv[++i];
        return true;
    };
    // Quotes v, so call it only after value has succeeded; before that v is null or still holds an
    // earlier flag's text.
    auto bad = [&](const std::string& flag, const char* what) {
        error = flag + " needs " + what + ", not \"" + v + "\"";
        return false;
    };
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--headless")
            o.headless = true;
        else if (a == "--realtime")
            o.realtime = true;
        else if (a == "--autoplay")
            o.autoplay = true;
        else if (a == "--profile")
            o.profile = true;
        else if (a == "--map")
            o.map = true;
        else if (a == "--check-content")
            o.checkContent = true;
        else if (a == "--help" || a == "-h")
            o.help = true;
        else if (a == "--frames") {
            int64_t n = 0;
            if (!value(a)) return false;
            if (!ParseInt(v, n)) return bad(a, "a whole number of frames");
            o.frames = n;
        } else if (a == "--seconds") {
            double s = 0;
            if (!value(a)) return false;
            if (!ParseSeconds(v, s)) return bad(a, "a finite number of seconds, 0 or more");
            o.seconds = s;
        } else if (a == "--seed") {
            uint64_t n = 0;
            if (!value(a)) return false;
            if (!ParseInt(v, n)) return bad(a, "a whole number from 0 to 18446744073709551615");
            o.seed = n;
        } else if (a == "--scene") {
            if (!value(a)) return false;
            if (!*v) return bad(a, "a scene name");
            o.scene = v;
        } else if (a == "--content") {
            if (!value(a)) return false;
            if (!*v) return bad(a, "a folder");
            o.contentDir = v;
        } else if (a == "--save-dir") {
            if (!value(a)) return false;
            if (!*v) return bad(a, "a folder");
            o.saveDir = v;
        } else if (a == "--screenshot") {
            if (!value(a)) return false;
            if (!*v) return bad(a, "a file name");
            // The picture is written as PNG; another extension would name a format it is not.
            if (!EndsWithNoCase(v, ".png")) return bad(a, "a file name ending in .png");
            o.screenshot = v;
        } else if (a == "--record" || a == "--replay") {
            if (!value(a)) return false;
            if (!*v) return bad(a, "a file name");
            (a == "--record" ? o.record : o.replay) = v;
        } else if (a == "--window") {
            int w = 0, h = 0;
            if (!value(a)) return false;
            // The limits are spelled out in the message, so they must change together with
            // kMinWindowSide and kMaxWindowSide.
            if (!ParseWindow(v, w, h)) return bad(a, "WxH, each side 64 to 16384 pixels");
            o.windowWidth = w;
            o.windowHeight = h;
        } else {
            error = "unknown flag " + a;
            return false;
        }
    }
    if (o.map && o.screenshot.empty()) {
        error = "--map draws the --screenshot: give both";
        return false;
    }
    if (!o.record.empty() && !o.replay.empty()) {
        error = "--record and --replay cannot be used together";
        return false;
    }
    if (!o.replay.empty() && o.autoplay) {
        error = "--replay plays the recorded inputs: --autoplay cannot be added";
        return false;
    }
    return true;
}

} // namespace strat::app
