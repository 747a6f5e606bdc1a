// The bot tells only what happened: a level it cannot leave is not reported as won.
#include "app/Autoplay.h"
#include "app/Runner.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"
#include "helpers/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace strat::app {
namespace {

struct BotRun {
    int wins = 0;
    std::vector<std::string> scenes;
    LogCapture log;
};

void Play(const char* scene, double seconds, BotRun& run) {
    testing::TempDir saves;
    WorldConfig c;
    c.contentDir = STRAT_SOURCE_DIR "/content";
    c.saveDir = saves.path();
    World world(c);
    world.System<RenderSystem>().SetScreenSize(540, 960);
    world.sceneLoaded.Add([&](const std::string& n) { run.scenes.push_back(n); });
    ASSERT_TRUE(world.LoadSceneNow(scene));
    Autoplay bot;
    while (world.time().time < seconds) {
        world.Step(1.0f / 60);
        bot.Frame(world);
    }
    for (const auto& l : run.log.lines) run.wins += l.text.find("autoplay: won") != std::string::npos;
}

// A headless bot run of the campaign on its own save folder, seed 1, for `seconds`.
Options BotOptions(const testing::TempDir& saves, double seconds) {
    Options o;
    o.headless = true;
    o.autoplay = true;
    o.seed = 1;
    o.seconds = seconds;
    o.saveDir = saves.path();
    return o;
}

TEST(AutoplayTest, WinsAreReportedOnlyWhenTheNextLevelOpens) {
    // A placeholder opened on its own has no campaign: the key does nothing, and the bot says
    // so once.
    BotRun alone;
    Play("Mission2_Level1", 10, alone);
    EXPECT_EQ(alone.wins, 0);
    EXPECT_TRUE(alone.log.Contains("the debug key did not end \"Mission2_Level1\""));
    EXPECT_EQ(alone.scenes, std::vector<std::string>{"Mission2_Level1"});
}

TEST(AutoplayTest, ARealLevelIsPlayedNotSkippedWithTheDebugKey) {
    // From the launch scene: consent, then the first level, which has regions: the bot plays it
    // (it tells its plans) and never presses the level's win key.
    BotRun campaign;
    Play("Launch", 20, campaign);
    EXPECT_EQ(campaign.scenes, (std::vector<std::string>{"Launch", "Mission1_Level1"}));
    EXPECT_EQ(campaign.wins, 0);
    EXPECT_TRUE(campaign.log.Contains("Mission1_Level1: picking up coins"));
    EXPECT_TRUE(campaign.log.Contains("Mission1_Level1: buying at"));
}

TEST(AutoplayTest, TheBotWinsOutpostByTheJoystickAndButtonsAlone) {
    // A whole run as a player makes it, from the consent on: the first level is won (the next
    // one opens) within its first few game minutes, with no debug key.
    testing::TempDir saves;
    LogCapture log;
    EXPECT_EQ(app::Run(BotOptions(saves, 300)), 0);
    EXPECT_TRUE(log.Contains("scene loaded: Mission1_Level2"));
    EXPECT_TRUE(log.Contains("Mission1_Level1: lowering the flag of region 1"));
    EXPECT_FALSE(log.Contains("with the debug key"));
}

TEST(AutoplayTest, AResumedOutpostIsFinishedFromItsCheckpoint) {
    // The player quits after taking the first camp; launched again on the same save, the level
    // opens at that camp (region 0 is not played again) and the bot wins it from there.
    testing::TempDir saves;
    {
        LogCapture log;
        EXPECT_EQ(app::Run(BotOptions(saves, 120)), 0);
        ASSERT_TRUE(log.Contains("Mission1_Level1: lowering the flag of region 0"));
        ASSERT_FALSE(log.Contains("autoplay: won"));
    }
    // The capture is the checkpoint on the device.
    std::ifstream prefs(saves.path() / "prefs.json");
    const std::string stored((std::istreambuf_iterator<char>(prefs)), std::istreambuf_iterator<char>());
    ASSERT_NE(stored.find(R"(\"lastCompletedRegion\":0)"), std::string::npos) << stored;
    LogCapture log;
    EXPECT_EQ(app::Run(BotOptions(saves, 200)), 0);
    EXPECT_TRUE(log.Contains("scene loaded: Mission1_Level1"));
    EXPECT_FALSE(log.Contains("Mission1_Level1: starting region 0"));
    EXPECT_TRUE(log.Contains("autoplay: won \"Mission1_Level1\""));
    EXPECT_TRUE(log.Contains("scene loaded: Mission1_Level2"));
}

} // namespace
} // namespace strat::app
