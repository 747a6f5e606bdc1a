// Runs of the executable's loop in-process: what a headless run does to the player's save, and
// a screenshot path that cannot be written failing before the run starts.
#include "app/Runner.h"
#include "engine/core/Log.h"
#include "helpers/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace strat::app {
namespace {

std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Points the player's default save folder at a scratch folder for the test's lifetime.
struct PlayerHome {
    testing::TempDir dir;
    std::string before;
    PlayerHome() {
        if (const char* x = std::getenv("XDG_DATA_HOME")) before = x;
        setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    }
    ~PlayerHome() {
        if (before.empty())
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", before.c_str(), 1);
    }
};

TEST(RunnerTest, HeadlessRunWithoutSaveDirLeavesThePlayersSaveAlone) {
    PlayerHome home;
    const std::string save = R"({"playerdata": "{\"Coins\":7.0,\"PrivacyAgreed\":0}"})";
    const auto prefs = home.dir.Write("strat/prefs.json", save);
    LogCapture log;
    Options o;
    o.headless = true;
    o.autoplay = true; // the bot accepts the consent: on the temporary save only
    o.seconds = 6;
    ASSERT_EQ(app::Run(o), 0);
    EXPECT_TRUE(log.Contains("autoplay: pressed \"AcceptButton\""));
    // The temporary save is named and gone after the run.
    std::string temporary;
    for (const auto& l : log.lines)
        if (auto at = l.text.find("fresh save in "); at != std::string::npos)
            temporary = l.text.substr(at + 14, l.text.find(" (removed") - at - 14);
    ASSERT_FALSE(temporary.empty());
    EXPECT_FALSE(std::filesystem::exists(temporary)) << temporary;
    EXPECT_EQ(ReadFile(prefs), save);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(prefs.parent_path()), {}), 1);
}

TEST(RunnerTest, AScreenshotThatCannotBeWrittenFailsBeforeTheRun) {
    testing::TempDir dir;
    dir.Write("file", "x");
    std::filesystem::create_directories(dir.path() / "folder.png");
    const std::filesystem::path bad[] = {dir.path() / "missing/shot.png", dir.path() / "file/shot.png",
                                         dir.path() / "folder.png"};
    for (const auto& path : bad) {
        LogCapture log;
        Options o;
        o.headless = true;
        o.saveDir = dir.path() / "save";
        o.screenshot = path;
        EXPECT_EQ(app::Run(o), 1) << path;
        EXPECT_FALSE(log.Contains("scene loaded")) << path;
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "save")) << path;
    }
}

TEST(RunnerTest, ContentCheckFaultsAFolderWithoutTheStartScene) {
    testing::TempDir noScenes;
    testing::TempDir launchOnly;
    launchOnly.Write("scenes/Launch.json", R"({ "objects": [ { "name": "Camera" } ] })");
    // The sound catalogue is content too: both folders have the shipped one.
    for (const auto* d : {&noScenes, &launchOnly})
        d->Write("sounds.json", ReadFile(STRAT_SOURCE_DIR "/content/sounds.json"));
    struct Case {
        const std::filesystem::path* dir;
        const char* scene;
        int rc;
    };
    const Case cases[] = {
        {&noScenes.path(), "Launch", 1}, {&launchOnly.path(), "Launch", 0}, {&launchOnly.path(), "Level", 1}};
    for (const Case& c : cases) {
        Options o;
        o.checkContent = true;
        o.contentDir = *c.dir;
        o.scene = c.scene;
        EXPECT_EQ(app::Run(o), c.rc) << *c.dir << " " << c.scene;
    }
}

} // namespace
} // namespace strat::app
