// The level HUD of the shipped content over the first level, for a look by eye: in play (a wave
// running, the banner, the pick-up button, progress, a capture and an off-screen arrow), the
// fail screen over the frozen frame and the win screen with its reward, at the portrait size,
// and in play on a large phone and in a landscape window. Saves the PNGs under
// <build>/screenshots/.
#include "engine/platform/Window.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiText.h"
#include "game/level/Strat_UIConditionSlider.h"
#include "game/level/Strat_ui_CapWidget.h"
#include "game/level/ui_WorldOffscreenPointer.h"
#include "game/meta/PlayerData.h"
#include "tests/game/level/LevelFixture.h"

#include <filesystem>
#include <functional>

namespace strat::testing {
namespace {

enum class Show { Play, Fail, Win };

void Shoot(int width, int height, Show show, const char* name) {
    Window window;
    std::string error;
    WindowOptions options;
    options.hidden = true;
    options.width = width;
    options.height = height;
    if (!window.Open(options, &error)) GTEST_SKIP() << "no GL context: " << error;
    LevelFixture level;
    ASSERT_TRUE(level.Consent());
    WorldConfig config;
    config.contentDir = STRAT_SOURCE_DIR "/content";
    config.saveDir = level.saves.path();
    auto world = std::make_unique<World>(config);
    ASSERT_TRUE(window.Attach(*world));
    world->System<RenderSystem>().SetDrawEachFrame(false);
    ASSERT_TRUE(level.Open(std::move(world)));
    Strat_LevelManager& manager = *level.manager;

    StubWaves* waves = level.Add<StubWaves>("Waves");
    waves->inProgress = true;
    waves->members = 10;
    waves->alive = 7;
    waves->waveId = 1;
    PlayerData::CurrentData(*level.world)->lastCompletedRegion = 0;
    manager.conditionSlider->RefreshSlider(0.5f);
    StubCapture* zone = level.Add<StubCapture>("CapPoint");
    zone->progress = 0.6f;
    level.Find("Hud/CaptureWidget")->GetComponent<Strat_ui_CapWidget>()->Cap = zone;
    SceneObject* spawner = level.world->CreateObject("Spawner");
    spawner->SetPosition({-60, 0, 20});
    ui_WorldOffscreenPointer* arrow = spawner->AddComponent<ui_WorldOffscreenPointer>();
    arrow->PointedObject = spawner;
    arrow->PointerTemplate = level.world->Template("OffscreenPointer");
    manager.LastPickable(level.Add<StubCandidate>("Turret"));
    level.Seconds(1.2f);
    manager.ShowWaveNum("Wave 3/4");
    level.Seconds(0.5f);

    if (show == Show::Fail) {
        manager.ShowFailScreen();
        level.Seconds(0.5f);
        EXPECT_EQ(level.world->time().timeScale, 0);
    } else if (show == Show::Win) {
        manager.WinScreen->SetActive(true);
        level.Frames(20);
        EXPECT_EQ(level.Find("Screens/WinScreen/Panel/Reward/Value")->GetComponent<UiText>()->Text, "40");
    }
    const std::filesystem::path dir = std::filesystem::path(STRAT_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(dir);
    const auto file = dir / name;
    ASSERT_TRUE(level.world->System<RenderSystem>().SaveScreenshot(file, &error)) << error;
    EXPECT_GT(std::filesystem::file_size(file), 1000u);
}

TEST(LevelHudShot, InPlay) { Shoot(540, 960, Show::Play, "level_hud.png"); }
TEST(LevelHudShot, FailScreenOverTheFrozenFrame) { Shoot(540, 960, Show::Fail, "level_hud_fail.png"); }
TEST(LevelHudShot, WinScreenWithItsReward) { Shoot(540, 960, Show::Win, "level_hud_win.png"); }
TEST(LevelHudShot, LargePhone) { Shoot(1080, 1920, Show::Play, "level_hud_1080x1920.png"); }
TEST(LevelHudShot, Landscape) { Shoot(1280, 720, Show::Play, "level_hud_1280x720.png"); }

} // namespace
} // namespace strat::testing
