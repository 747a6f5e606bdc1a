/*
 * Checks which links AppServices passes on, how the opener is started, that signals set the
 * termination flag, and the frame rate, quit and version values. The plain link tests install a
 * lambda as opener, so they spawn nothing. The fixture tests keep the default opener and steer it
 * through PATH, which points at a fresh temporary directory. PATH, signal handlers and the
 * termination flag belong to the whole process, so tests that change them restore or clear them
 * before ending.
 */
#include "engine/platform/App.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace strat {
namespace {

namespace fs = std::filesystem;

TEST(App, RefusesAnythingButPlainWebLinks) {
    const char* refused[] = {
        "file:///etc/passwd",
        "javascript:alert(1)",
        "http://a b",
        "https://x\n",
        "https://x\t",
        "https://x\x7f",
        "https://x\r\nInjected: 1",
        "",
        "http://",
        "https:///path",
        "https:/x",
        "ftp://example.com",
        "mailto:a@example.com",
        " https://example.com",
        "https://exa\xc3\xa9mple.com",
        "-https://example.com",
    };
    LogCapture capture;
    AppServices app;
    int calls = 0;
    // Returns true, so a false from OpenLink comes from its own check and not from the opener.
    app.SetLinkOpener([&](const std::string&) {
        ++calls;
        return true;
    });
    for (const char* url : refused) EXPECT_FALSE(app.OpenLink(url)) << url;
    // A NUL inside the view must not cut the check short.
    EXPECT_FALSE(app.OpenLink(std::string_view("https://x\0y", 11)));
    EXPECT_EQ(0, calls);
    // Refusals are logged with the odd bytes masked, one line each.
    for (const auto& line : capture.lines) EXPECT_EQ(std::string::npos, line.text.find('\n'));
}

TEST(App, AcceptedLinksReachTheOpenerOnceAndVerbatim) {
    const char* accepted[] = {
        "http://example.com",
        "https://example.com/path?q=1&r=$(touch%20x);echo`id`#frag",
        "HTTPS://Example.com/",
    };
    AppServices app;
    std::vector<std::string> opened;
    bool result = true;
    // Captures result by reference, so flipping it later makes the same opener fail.
    app.SetLinkOpener([&](const std::string& url) {
        opened.push_back(url);
        return result;
    });
    for (const char* url : accepted) EXPECT_TRUE(app.OpenLink(url)) << url;
    EXPECT_EQ(std::vector<std::string>(std::begin(accepted), std::end(accepted)), opened);

    // The opener's failure is the caller's failure.
    result = false;
    EXPECT_FALSE(app.OpenLink("https://example.com"));
    // Three accepted links plus the failed one: the opener was tried exactly once and not retried.
    EXPECT_EQ(4u, opened.size());
}

class AppOpenerTest : public testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "strat-app-XXXXXX").string();
        // mkdtemp overwrites the X's in place, so it needs a writable buffer and dir_ can only be
        // set afterwards.
        ASSERT_NE(nullptr, mkdtemp(tmpl.data()));
        dir_ = tmpl;
        const char* path = std::getenv("PATH");
        // Copied into a string because the setenv below may invalidate the pointer from getenv.
        oldPath_ = path ? path : "";
        setenv("PATH", dir_.c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", oldPath_.c_str(), 1);
        fs::remove_all(dir_);
    }

    fs::path dir_;
    std::string oldPath_;
};

// The real opener runs xdg-open from PATH with the URL as its one argument and no shell.
TEST_F(AppOpenerTest, SpawnsOpenerWithTheUrlAsItsOnlyArgument) {
    // The script writes args.tmp and then renames it, so once args.txt exists its content is
    // complete.
    fs::path out = dir_ / "args.txt";
    {
        std::ofstream script(dir_ / "xdg-open");
        script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << (dir_ / "args.tmp").string() << "'\nmv '"
               << (dir_ / "args.tmp").string() << "' '" << out.string() << "'\n";
    }
    // A file made by ofstream has no execute permission.
    fs::permissions(dir_ / "xdg-open", fs::perms::owner_all);

    // A shell would expand the $(...) and backticks and split at ; and |, leaving a file named
    // pwned behind.
    const std::string url = "https://example.com/?a=1&b=$(touch${IFS}pwned);c=`id`|d";
    AppServices app;
    // The script itself needs mv from the usual PATH; ours comes first so the fake opener wins.
    setenv("PATH", (dir_.string() + ":" + oldPath_).c_str(), 1);
    ASSERT_TRUE(app.OpenLink(url));
    // The script runs in another process and may finish after OpenLink returns, hence the polling
    // with a limit of ten seconds.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(out) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(fs::exists(out));
    std::ifstream in(out);
    std::stringstream ss;
    ss << in.rdbuf();
    // The first line is the script's argument count, the second its first argument.
    EXPECT_EQ("1\n" + url + "\n", ss.str());
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists(dir_ / "pwned"));
}

TEST_F(AppOpenerTest, MissingOpenerFails) {
    LogCapture capture;
    AppServices app;
    EXPECT_FALSE(app.OpenLink("https://example.com")); // PATH holds only an empty directory
    EXPECT_EQ(1, capture.Count(LogLevel::Warning));
}

TEST(App, TerminationSignalsSetTheFlag) {
    struct sigaction oldTerm {
    }, oldInt{};
    sigaction(SIGTERM, nullptr, &oldTerm);
    sigaction(SIGINT, nullptr, &oldInt);
    AppServices::InstallSignalHandlers();
    for (int sig : {SIGTERM, SIGINT}) {
        // Cleared on each pass, so SIGINT has to set the flag itself instead of inheriting it from
        // SIGTERM.
        AppServices::ClearTerminationRequest();
        EXPECT_FALSE(AppServices::TerminationRequested());
        // raise returns only after the handler has run, so the flag can be read at once.
        ASSERT_EQ(0, raise(sig)); // handled: the test process lives on
        EXPECT_TRUE(AppServices::TerminationRequested()) << sig;
    }
    AppServices::ClearTerminationRequest();
    sigaction(SIGTERM, &oldTerm, nullptr);
    sigaction(SIGINT, &oldInt, nullptr);
}

TEST(App, DefaultsAndQuit) {
    AppServices app;
    EXPECT_EQ(-1, app.targetFrameRate());
    app.SetTargetFrameRate(30);
    EXPECT_EQ(30, app.targetFrameRate());
    // Zero brings back the default of -1 rather than being stored.
    app.SetTargetFrameRate(0);
    EXPECT_EQ(-1, app.targetFrameRate());
    EXPECT_FALSE(app.QuitRequested());
    app.Quit();
    EXPECT_TRUE(app.QuitRequested());
    int major = -1, minor = -1, patch = -1;
    // sscanf returns the number of fields converted, so 3 means all three parts were numeric.
    EXPECT_EQ(3, std::sscanf(AppServices::Version().c_str(), "%d.%d.%d", &major, &minor, &patch))
        << AppServices::Version();
}

} // namespace
} // namespace strat
