// The stats window open over a level, with two points to spend and some upgrades bought.
// Saves a screenshot to <build>/screenshots/stats_window.png for a look by eye.
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiSlider.h"
#include "engine/ui/UiText.h"
#include "game/meta/PlayerData.h"
#include "game/meta/StatsWindow.h"

#include "helpers/ShotWorld.h"

#include <gtest/gtest.h>

namespace strat {
namespace {

// A level record is filled and partly spent, a small scene with a camera and ground is built
// behind the window, and the shipped window is opened over it. The values are checked before the
// picture is saved, so a wrong number fails here without anyone looking at the image.
TEST(StatsWindowShot, TheOpenWindowShowsTracksPointsAndTheMark) {
    test::ShotWorld screen;
    STRAT_OPEN_SHOT_WORLD(screen);
    World& world = *screen.world;

    PlayerData::InitPlayerData init;
    init.XP_For_Level = {5, 10, 15, 20, 30, 40, 50, 65, 80, 100};
    init.BaseHP = 100;
    init.HP_Per_Level = 10;
    init.BaseSpeed = 5;
    init.Speed_Per_Level = 0.25f;
    init.BaseDPS = 10;
    init.DPS_Per_Level = 2;
    PlayerData::LoadData(world, &init);
    LevelingData& r = LevelingData::CurrentLevelingData(world);
    r.AddExp(5 + 10 + 15 + 20 + 30); // five levels
    // The five points gained above pay for these three upgrades, which leaves the two the window
    // must show. The window is created only afterwards, so its texts have to come from reading the
    // record, not from hearing the points arrive.
    r.LevelHealth();
    r.LevelHealth();
    r.LevelSpeed();

    SceneObject* cam = world.CreateObject("Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>()->FieldOfView = 50;
    cam->SetPosition({0, 8, -10});
    cam->LookAt({0, 0, 0});
    SceneObject* ground = world.CreateObject("Ground");
    ground->SetLocalScale({30, 0.2f, 30});
    ground->SetPosition({0, -0.1f, 0});
    ground->AddComponent<MeshRenderer>()->material.Color = Color::FromHex("#6b8f4e");

    SceneObject* copy = world.Instantiate(*world.Template("StatsWindow"));
    StatsWindow* w = copy->GetComponent<StatsWindow>();
    ASSERT_NE(w, nullptr);
    w->Open();
    for (int f = 0; f < 3; ++f) world.Step(1.0f / 60);

    EXPECT_EQ(w->hpValue->Text, "120");
    // Speed is 5 + 0.25 = 5.25 and is shown times ten: 52.5 goes to the even neighbour, 52. Damage
    // is scaled the same way, 10 to 100, while health stays as it is.
    EXPECT_EQ(w->spdValue->Text, "52");
    EXPECT_EQ(w->dmgValue->Text, "100");
    EXPECT_EQ(w->pointsValue->Text, "2");
    EXPECT_TRUE(w->attentionMark->activeInTree());
    EXPECT_FLOAT_EQ(w->HpLevelProgressFill->Value, 0.2f); // 2 of the 10 points the table holds
    // The slider's value and the image's fill are checked apart, because the bar on screen is
    // drawn from the fill.
    EXPECT_FLOAT_EQ(w->HpLevelProgressFill->Fill->FillAmount, 0.2f);

    EXPECT_TRUE(screen.Save("stats_window.png"));
}

} // namespace
} // namespace strat
