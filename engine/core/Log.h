#pragma once
// The host's log: info, warning and error lines. Tests capture lines through a sink.
#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>

namespace strat {

enum class LogLevel { Info, Warning, Error };

namespace log {
using Sink = std::function<void(LogLevel, std::string_view)>;

// Replaces the sink (null restores stdout/stderr printing); returns the previous one.
Sink SetSink(Sink sink);
void Write(LogLevel level, std::string_view line);
// Number of error lines written since start; lets the executable fail a run that logged errors.
int ErrorCount();

template <class... A>
void Info(fmt::format_string<A...> f, A&&... a) {
    Write(LogLevel::Info, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void Warning(fmt::format_string<A...> f, A&&... a) {
    Write(LogLevel::Warning, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void Error(fmt::format_string<A...> f, A&&... a) {
    Write(LogLevel::Error, fmt::format(f, std::forward<A>(a)...));
}
} // namespace log

// Collects log lines for the lifetime of the object (tests).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    struct Line {
        LogLevel level;
        std::string text;
    };
    std::vector<Line> lines;
    bool Contains(std::string_view text) const;
    int Count(LogLevel level) const;

private:
    log::Sink previous_;
};

} // namespace strat
