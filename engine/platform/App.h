#pragma once
// Application services: frame-rate target, version, opening web links, quit requests and
// termination signals.
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace strat {

class AppServices {
public:
    using LinkOpener = std::function<bool(const std::string& url)>;

    AppServices() = default;
    ~AppServices();
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    // Frames per second the loop aims for; -1 means as fast as possible (any value <= 0 is -1).
    int targetFrameRate() const { return targetFrameRate_; }
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps > 0 ? fps : -1; }

    // The build's version, "major.minor.patch".
    static std::string Version();

    // Opens an http:// or https:// URL in the user's browser without waiting for it. Refuses
    // (false) any other scheme, an empty host, and any space, control or non-ASCII byte
    // (percent-encode those). Returns the opener's result otherwise.
    bool OpenLink(std::string_view url);
    static bool IsOpenableLink(std::string_view url);
    // Replaces the real opener (tests); null restores it.
    void SetLinkOpener(LinkOpener opener) { opener_ = std::move(opener); }

    // Asks the main loop to finish after the current frame.
    void Quit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }

    // SIGTERM and SIGINT set a flag the main loop polls, instead of killing the process mid-save.
    static void InstallSignalHandlers();
    static bool TerminationRequested();
    static void ClearTerminationRequest();

private:
    bool SpawnOpener(const std::string& url);
    void ReapOpeners();

    int targetFrameRate_ = -1;
    bool quitRequested_ = false;
    LinkOpener opener_;
    std::vector<pid_t> openers_; // spawned opener processes not yet reaped
};

} // namespace strat
