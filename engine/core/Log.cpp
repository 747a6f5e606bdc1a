/*
 * Sends log lines to one installed sink or, when there is none, to stdout or stderr. Write counts
 * an error before it looks for a sink, so captured errors count too. LogCapture installs itself as
 * the sink and puts the previous one back when destroyed, so nested captures must end in the
 * reverse order of their creation.
 */
#include "engine/core/Log.h"

#include <cstdio>

namespace strat::log {
namespace {
// Built on first use, so a static initialiser elsewhere can log before this file's own statics are
// set up.
Sink& CurrentSink() {
    static Sink sink;
    return sink;
}
int g_errors = 0;
} // namespace

Sink SetSink(Sink sink) {
    Sink previous = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return previous;
}

void Write(LogLevel level, std::string_view line) {
    if (level == LogLevel::Error) ++g_errors;
    if (CurrentSink()) {
        CurrentSink()(level, line);
        return;
    }
    std::FILE* out = level == LogLevel::Info ? stdout : stderr;
    const char* prefix = level == LogLevel::Info ? "" : level == LogLevel::Warning ? "warning: " : "error: ";
    // The view need not end in a null character, so its length goes in as the precision.
    std::fprintf(out, "%s%.*s\n", prefix, static_cast<int>(line.size()), line.data());
    std::fflush(out);
}

int ErrorCount() { return g_errors; }
} // namespace strat::log

namespace strat {
LogCapture::LogCapture() {
    previous_ = log::SetSink([this](LogLevel level, std::string_view text) {
        lines.push_back({level, std::string(text)});
    });
}
LogCapture::~LogCapture() { log::SetSink(std::move(previous_)); }
bool LogCapture::Contains(std::string_view text) const {
    for (const Line& l : lines)
        if (l.text.find(text) != std::string::npos) return true;
    return false;
}
int LogCapture::Count(LogLevel level) const {
    int n = 0;
    for (const Line& l : lines) n += l.level == level;
    return n;
}
} // namespace strat
