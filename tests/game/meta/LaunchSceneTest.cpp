// The launch scene of the game's own content, played through the screen: the consent accepted
// with a press on its button, a first level that cannot be opened, and the message closed.
#include "engine/core/Log.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiText.h"
#include "game/meta/UI_GlobalCanvas.h"
#include "helpers/TempDir.h"

#include <gtest/gtest.h>

namespace strat {
namespace {

// Opens the launch scene on a copy of the shipped content whose first level has been broken, and
// checks that the failed load is logged, explained on screen and can be dismissed. The fixture
// owns the folders and the World; Press drives the interface by looking up a button through the
// action it calls. The level file has to be replaced before the World is created and the consent
// given, as accepting it triggers the load.
struct LaunchSceneTest : ::testing::Test {
    testing::TempDir content;
    testing::TempDir saves;
    // Declared last, so it is destroyed first, while both folders still exist.
    std::unique_ptr<World> world;

    void Frames(int n) {
        for (int i = 0; i < n; ++i) world->Step(1.0f / 60.0f);
    }
    // A finger on the button that calls `method`, held for a frame.
    void Press(std::string_view method) {
        std::vector<UiButton*> buttons;
        world->FindComponents(buttons);
        for (UiButton* b : buttons) {
            bool calls = false;
            for (const ActionCall& c : b->OnClick) calls |= c.Method == method;
            // Buttons that are hidden or disabled are passed over, so the first usable match is
            // pressed.
            if (!calls || !b->activeAndEnabled()) continue;
            Vec3 corners[4];
            b->GetComponent<UiRect>()->GetWorldCorners(corners);
            // Corners 0 and 2 are diagonal, so their mean is the centre: (0, 0) and (100, 40) give
            // (50, 20).
            const Vec2 centre = (Vec2(corners[0]) + Vec2(corners[2])) * 0.5f;
            world->System<UiSystem>().InjectPointer(0, centre, true);
            Frames(1);
            world->System<UiSystem>().InjectPointer(0, centre, false);
            Frames(1);
            return;
        }
        FAIL() << "no button on screen calls " << method;
    }
};

TEST_F(LaunchSceneTest, ABrokenFirstLevelIsExplainedOnTheLaunchScreen) {
    std::filesystem::copy(STRAT_SOURCE_DIR "/content", content.path(),
                          std::filesystem::copy_options::recursive);
    // Valid JSON with an unknown component type, written over the copy only.
    content.Write("scenes/Mission1_Level1.json",
                  R"({ "objects": [ { "name": "X", "components": [ { "type": "Nope" } ] } ] })");
    WorldConfig c;
    c.contentDir = content.path();
    c.saveDir = saves.path();
    world = std::make_unique<World>(c);
    world->System<RenderSystem>().SetScreenSize(540, 960);
    ASSERT_TRUE(world->LoadSceneNow("Launch"));
    Frames(2);
    // Capturing starts before the press, so the error logged by the load is caught.
    LogCapture log;
    Press("PrivacyWindow.AgreeClick");
    Frames(2);
    EXPECT_TRUE(log.Contains("level \"Mission1_Level1\" could not be opened"));
    UI_GlobalCanvas* canvas = UI_GlobalCanvas::Instance(*world);
    EXPECT_EQ(world->activeSceneName(), "Launch");
    EXPECT_FALSE(canvas->LoadingScreen->activeInTree());
    ASSERT_TRUE(canvas->LoadFailedMessage->activeInTree());
    EXPECT_EQ(
        canvas->LoadFailedMessage->GetComponentInChildren<UiText>()->Text,
        "Level \"Mission1_Level1\" could not be opened: its scene file has faults (listed in the log).");
    Press("UI_GlobalCanvas.HideLoadFailed");
    EXPECT_FALSE(canvas->LoadFailedMessage->activeInTree());
}

} // namespace
} // namespace strat
