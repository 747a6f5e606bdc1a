// The shipped wave-test field (content/scenes/WaveTest.json), played through the joystick only:
// the character gathers the scattered coins while three waves walk out of the two gates, the
// banner counts them down and numbers them in order, the gates' screen-edge arrows live while
// the waves run, and every wave ends with all of its members down.
#include "engine/core/Screen.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiText.h"
#include "game/combat/Strat_HealthController.h"
#include "game/economy/Strat_ResCollector.h"
#include "game/level/EnemySpawner.h"
#include "game/level/Strat_WaveSystem.h"
#include "game/level/ui_WorldOffscreenPointer.h"
#include "game/player/Strat_Player.h"

#include "helpers/ShippedContent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace strat {
namespace {

constexpr float kDt = 1.0f / 60;

TEST(WaveTestScene, WavesComeOutOfTheGatesInOrderAndAllEndWhileTheCharacterGathersCoins) {
    World world{test::ShippedContent()};
    world.System<Screen>().SetSize(540, 960);
    ASSERT_TRUE(world.LoadSceneNow("WaveTest"));
    Strat_Player* player = Strat_Player::Instance(world);
    ASSERT_NE(player, nullptr);
    auto* stack = player->GetComponent<Strat_ResCollector>();
    auto* waves = world.FindByPath("/Waves")->GetComponent<Strat_WaveSystem>();
    ASSERT_NE(waves, nullptr);
    ASSERT_EQ(waves->MyPointers.size(), 5u) << "a gate's arrow, once per wave entry that uses the gate";
    UiText* banner = world.FindByPath("/LevelHUD/Hud/WaveBanner")->GetComponent<UiText>();
    UiText* counter = world.FindByPath("/LevelHUD/Hud/GoldCounter/Value")->GetComponent<UiText>();
    const int coinsLying = int(world.FindByPath("/Coins")->children().size());

    std::vector<int> waveSizes;
    waves->OnWaveEnded.Add([&] { waveSizes.push_back(waves->WaveMemberCount()); });
    int allDone = 0;
    waves->OnAllWavesCompleted.Add([&] { ++allDone; });

    std::vector<std::string> shown; // distinct banner texts, in order
    bool arrowsLive = false;
    auto step = [&] {
        world.Step(kDt);
        if (!banner->Text.empty() && (shown.empty() || shown.back() != banner->Text))
            shown.push_back(banner->Text);
        if (waves->WaveInProgress)
            for (const Ref<ui_WorldOffscreenPointer>& p : waves->MyPointers)
                arrowsLive = arrowsLive || (p && p->object().activeInTree() && p->enabled());
    };

    // A finger on the joystick walks a loop through the ring of coins and back over the row.
    SceneObject* base = world.FindByPath("/LevelHUD/Hud/Joystick/Base");
    ASSERT_NE(base, nullptr);
    const Vec2 rest = Vec2(base->position());
    UiSystem& ui = world.System<UiSystem>();
    ui.InjectPointer(1, rest, true);
    world.Step(kDt);
    const Vec2 legs[] = {{0, 110}, {110, 0}, {0, -110}, {-110, 0}, {-110, -60}, {110, 0}};
    for (Vec2 leg : legs) {
        ui.InjectPointer(1, rest + leg, true);
        for (int f = 0; f < 40; ++f) step();
    }
    ui.InjectPointer(1, rest, false);

    for (int f = 0; f < 60 * 150 && !waves->WavesEnded; ++f) step();
    ASSERT_TRUE(waves->WavesEnded) << "the towers and the character beat every wave";
    EXPECT_TRUE(player->GetComponent<Strat_HealthController>()->Alive);
    EXPECT_EQ(waveSizes, (std::vector<int>{3, 6, 8}));
    EXPECT_EQ(allDone, 1);
    EXPECT_TRUE(arrowsLive);
    for (const Ref<ui_WorldOffscreenPointer>& p : waves->MyPointers)
        EXPECT_FALSE(p->object().activeInTree()) << "arrows go with the last wave";

    // Countdowns, then the wave numbers in order (the region's own fight would be wave 1).
    std::vector<std::string> numbers;
    for (const std::string& t : shown)
        if (t.find('/') != std::string::npos) numbers.push_back(t);
    EXPECT_EQ(numbers, (std::vector<std::string>{"Wave 2/4", "Wave 3/4", "Wave 4/4"}));
    // Each number follows its own countdown, second by second down to it.
    for (int k = 2; k <= 4; ++k) {
        const auto number = std::find(shown.begin(), shown.end(), "Wave " + std::to_string(k) + "/4");
        const auto lastSecond =
            std::find(shown.begin(), shown.end(), "Wave " + std::to_string(k) + " starts in 1sec");
        EXPECT_LT(lastSecond, number) << testing::PrintToString(shown);
    }

    const int carried = stack->ResCount(Strat_ResEnum::gold);
    EXPECT_GE(carried, coinsLying / 2) << "the loop passes through most of the coins";
    EXPECT_EQ(counter->Text, std::to_string(carried));
}

} // namespace
} // namespace strat
