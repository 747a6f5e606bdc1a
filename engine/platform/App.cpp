/*
 * Opens web links in a separate process and turns termination signals into a flag. OpenLink checks
 * the address, then passes it to the replacement opener if one is set, or else to SpawnOpener,
 * which notes the child's process id. Those children are collected on a later OpenLink or in the
 * destructor. The signal flag belongs to the process and is shared by every AppServices object.
 */
#include "engine/platform/App.h"

#include "engine/core/Log.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

#ifndef STRAT_VERSION
#define STRAT_VERSION "0.0.0"
#endif

namespace strat {

namespace {
std::atomic<int> g_terminationSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

// A handler can interrupt any code, so it does no more than one lock-free store. The flag
// publishes no other data, which is why relaxed order is enough.
void OnTerminationSignal(int sig) { g_terminationSignal.store(sig, std::memory_order_relaxed); }

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}
} // namespace

AppServices::~AppServices() { ReapOpeners(); }

std::string AppServices::Version() { return STRAT_VERSION; }

bool AppServices::IsOpenableLink(std::string_view url) {
    size_t schemeLength;
    if (StartsWithNoCase(url, "http://"))
        schemeLength = 7;
    else if (StartsWithNoCase(url, "https://"))
        schemeLength = 8;
    else
        return false;
    if (url.size() == schemeLength || url[schemeLength] == '/') return false; // no host
    for (char ch : url) {
        auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c >= 0x7f) return false;
    }
    return true;
}

bool AppServices::OpenLink(std::string_view url) {
    ReapOpeners();
    if (!IsOpenableLink(url)) {
        // Shown with odd bytes masked, so a hostile link cannot forge log lines.
        std::string shown(url.substr(0, 200));
        for (char& c : shown)
            if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f) c = '?';
        log::Warning("refused to open link \"{}\": only plain http and https links are opened", shown);
        return false;
    }
    std::string u(url);
    return opener_ ? opener_(u) : SpawnOpener(u);
}

bool AppServices::SpawnOpener(const std::string& url) {
    // The URL is the single argument of the opener; no shell ever sees it.
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    // The error comes back as the result, not through errno. Success means that the program
    // started, not that a page opened.
    int err = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (err != 0) {
        log::Warning("could not open link: starting {} failed: {}", program, std::strerror(err));
        return false;
    }
    openers_.push_back(pid);
    return true;
}

// Reaped without blocking; an opener still running is left for the next call (or, at exit, for init).
void AppServices::ReapOpeners() {
    std::erase_if(openers_, [](pid_t pid) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        // waitpid gives 0 while the child runs, which keeps the entry. An error drops it, so that
        // an id that can no longer be waited for is not retried on every call.
        return r == pid || r < 0;
    });
}

void AppServices::InstallSignalHandlers() {
    struct sigaction sa {};
    sa.sa_handler = OnTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART; // slow system calls carry on; the loop notices the flag
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

bool AppServices::TerminationRequested() { return g_terminationSignal.load(std::memory_order_relaxed) != 0; }

void AppServices::ClearTerminationRequest() { g_terminationSignal.store(0, std::memory_order_relaxed); }

} // namespace strat
