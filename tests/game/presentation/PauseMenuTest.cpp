// The pause menu in the shipped launch scene, driven as a player would: Escape, then presses on
// its buttons. Sound off is saved and heard (the sound manager's volume), also after a relaunch.
#include "game/presentation/PauseMenu.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/App.h"
#include "engine/platform/Prefs.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiText.h"
#include "game/core/SoundsManager.h"
#include "helpers/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace strat {
namespace {

struct PauseMenuTest : ::testing::Test {
    testing::TempDir saves;
    std::unique_ptr<World> world;
    PauseMenu* menu = nullptr;

    void Launch() {
        world.reset();
        WorldConfig c;
        c.contentDir = STRAT_SOURCE_DIR "/content";
        c.saveDir = saves.path();
        world = std::make_unique<World>(c);
        world->System<RenderSystem>().SetScreenSize(960, 540);
        ASSERT_TRUE(world->LoadSceneNow("Launch"));
        menu = PauseMenu::Create(*world);
        ASSERT_NE(menu, nullptr);
        Frames(2);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world->Step(1.0f / 60.0f);
    }
    void Tap(Key k) {
        world->input().SetKey(k, true);
        world->input().SetKey(k, false);
        Frames(2);
    }
    // A press and release at the centre of the named button of the menu.
    void Press(const char* button) {
        SceneObject* b = world->FindByPath(std::string("/PauseMenu/Backdrop/Panel/") + button);
        ASSERT_NE(b, nullptr) << button;
        Vec3 c[4];
        b->GetComponent<UiRect>()->GetWorldCorners(c);
        const Vec2 centre = (Vec2(c[0]) + Vec2(c[2])) * 0.5f;
        world->System<UiSystem>().InjectPointer(0, centre, true);
        Frames(1);
        world->System<UiSystem>().InjectPointer(0, centre, false);
        Frames(1);
    }
    double StoredSoundVol() {
        PreferenceStore disk(saves.path() / "prefs.json");
        disk.Load();
        return Json::parse(disk.GetString("playerdata", "{}")).value("SoundVol", -1.0);
    }
    std::string SoundLabel() { return menu->SoundLabel->Text; }
    void TearDown() override { world.reset(); }
};

TEST_F(PauseMenuTest, EscapePausesAndTheButtonsResumeMuteAndQuit) {
    Launch();
    EXPECT_FALSE(menu->Menu->activeInTree());
    Tap(Key::Escape);
    EXPECT_TRUE(menu->isOpen());
    EXPECT_TRUE(menu->Menu->activeInTree());
    EXPECT_EQ(world->time().timeScale, 0);
    EXPECT_EQ(SoundLabel(), PauseMenu::kSoundOn);

    Press("SoundButton");
    EXPECT_EQ(StoredSoundVol(), 0);
    EXPECT_EQ(SoundsManager::Instance()->SoundVol, 0);
    EXPECT_EQ(SoundLabel(), PauseMenu::kSoundOff);
    EXPECT_TRUE(menu->isOpen());

    Press("ResumeButton");
    EXPECT_FALSE(menu->isOpen());
    EXPECT_FALSE(menu->Menu->activeInTree());
    EXPECT_EQ(world->time().timeScale, 1);

    // A game frozen already (the fail screen) stays frozen after the menu closes; Escape
    // closes it as it opened it.
    world->SetTimeScale(0);
    Tap(Key::Escape);
    Tap(Key::Escape);
    EXPECT_FALSE(menu->isOpen());
    EXPECT_EQ(world->time().timeScale, 0);
    world->SetTimeScale(1);

    // The choice survives a relaunch and reaches the new sound manager at once.
    Launch();
    EXPECT_EQ(SoundsManager::Instance()->SoundVol, 0);
    EXPECT_EQ(SoundLabel(), PauseMenu::kSoundOff);
    Tap(Key::Escape);
    Press("SoundButton");
    EXPECT_EQ(StoredSoundVol(), 1);
    EXPECT_EQ(SoundsManager::Instance()->SoundVol, 1);

    EXPECT_FALSE(world->app().QuitRequested());
    Press("QuitButton");
    EXPECT_TRUE(world->app().QuitRequested());
}

} // namespace
} // namespace strat
