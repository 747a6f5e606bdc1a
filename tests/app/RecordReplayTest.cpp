// Whole runs in-process: the same seed gives the same end state, a recording of a bot run
// replays to that state, and a broken recording is refused with the file and line named.
#include "app/Runner.h"
#include "engine/core/Log.h"
#include "helpers/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace strat::app {
namespace {

// The run's "state hash:" line; empty when it printed none.
std::string RunForHash(Options o) {
    // Each run gets its own empty save folder, so progress saved by one run cannot change the hash
    // of the next.
    testing::TempDir saves;
    o.headless = true;
    o.saveDir = saves.path();
    LogCapture log;
    EXPECT_EQ(Run(o), 0);
    // The prefix "state hash: " is 12 characters long, so substr(12) leaves the hash alone.
    for (const auto& l : log.lines)
        if (l.text.rfind("state hash: ", 0) == 0) return l.text.substr(12);
    return {};
}

TEST(RecordReplay, ABotRunReplaysToTheSameStateAndTheSeedRepeatsIt) {
    testing::TempDir dir;
    Options bot;
    bot.autoplay = true;
    bot.seed = 7;
    bot.seconds = 12;
    bot.record = dir.path() / "run.txt";
    const std::string recorded = RunForHash(bot);
    // Without this check, runs that print no hash would compare as equal empty strings.
    ASSERT_FALSE(recorded.empty());

    Options again = bot;
    again.record.clear();
    EXPECT_EQ(RunForHash(again), recorded) << "the same seed plays the same run";

    // No seed, length or bot is set here, so the match depends on what the recording itself
    // supplies.
    Options replay;
    replay.replay = bot.record;
    EXPECT_EQ(RunForHash(replay), recorded) << "the recording reproduces the run";
}

TEST(RecordReplay, ABrokenRecordingIsRefusedNamingTheLine) {
    testing::TempDir dir;
    const struct {
        const char* text;
        const char* fault;
    } cases[] = {
        {"", "empty file"},
        {"strat-input 2\nscene Launch\n", ":1: recording version 2"},
        {"hello\n", ":1: not a recording"},
        {"strat-input 1\nscene Launch\n5 key N 1\n3 key N 0\n", ":4: frames out of order"},
        {"strat-input 1\nscene Launch\n5 key Q7 1\n", ":3: key:"},
        {"strat-input 1\nscene Launch\n5 ptr 0 nan 3 1\n", ":3: ptr:"},
        {"strat-input 1\nscene Launch\n5 jump\n", ":3: unknown input \"jump\""},
        {"strat-input 1\nseed 1\n", "no scene line"},
        {"strat-input 1\nscene Launch\nend 10\n5 key N 1\n", ":4: input after the end line"},
    };
    for (const auto& c : cases) {
        const auto file = dir.path() / "bad.txt";
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // Run opens it.
        std::ofstream(file) << c.text;
        Options o;
        o.headless = true;
        o.replay = file;
        o.saveDir = dir.path();
        LogCapture log;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(app::Run(o), 1) << c.text;
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(file.string()), std::string::npos) << err;
        EXPECT_NE(err.find(c.fault), std::string::npos) << err;
        // The faults stand after a valid scene line in several texts, so this shows that the file
        // is read through before the scene is loaded.
        EXPECT_FALSE(log.Contains("scene loaded")) << c.text;
    }
}

} // namespace
} // namespace strat::app
