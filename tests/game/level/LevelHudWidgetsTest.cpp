// The HUD's widgets in the shipped LevelHUD: the progress slider over the regions, the wave
// panel, the capture bar and the off-screen arrow.
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiSlider.h"
#include "engine/ui/UiText.h"
#include "game/level/Strat_UIConditionSlider.h"
#include "game/level/Strat_conditionSliderPoint.h"
#include "game/level/Strat_ui_CapWidget.h"
#include "game/level/UI_Waves.h"
#include "game/level/ui_WorldOffscreenPointer.h"
#include "game/meta/PlayerData.h"
#include "tests/game/level/LevelFixture.h"

namespace strat::testing {
namespace {

struct LevelHudWidgetsTest : ::testing::Test, LevelFixture {
    void SetUp() override { ASSERT_TRUE(Open()); }
    void TearDown() override { world.reset(); }
    Strat_UIConditionSlider& Slider() { return *manager->conditionSlider; }
    int Marked() {
        int n = 0;
        for (const auto& p : Slider().points)
            n += p->playerColor->activeSelf() && !p->enemyColor->activeSelf();
        return n;
    }
};

TEST_F(LevelHudWidgetsTest, TheSliderShowsCapturedRegionsAndTheWavesOfTheCurrentOne) {
    struct Case {
        int lastCompletedRegion;
        float wavesValue;
        float target;
        int marked;
    };
    const Case cases[] = {
        {0, 0.5f, 0.35f, 1},           // one of three captured, half its waves done
        {-1, 0.5f, 0.1f, 0},           // nothing captured: no marker changes
        {2, 0.0f, 0.975f, 4},          // all captured: the hidden fourth marker too
        {7, 0.0f, 0.975f, 4},          // a record of a longer level reads as all captured
        {-9, 0.0f, -0.025f, 0},        // and one below -1 as none
        {2147483647, 0.0f, 0.975f, 4}, // no overflow on the way
    };
    // The first level has two regions; the cases below are worked out for three.
    EXPECT_EQ(Slider().regionsCount, 2);
    EXPECT_FALSE(Slider().points[2]->object().activeSelf()); // only the level's regions are shown
    Slider().regionsCount = 3;
    for (const Case& c : cases) {
        for (const auto& p : Slider().points) p->SetEnemy();
        PlayerData::CurrentData(*world)->lastCompletedRegion = c.lastCompletedRegion;
        Slider().RefreshSlider(c.wavesValue);
        EXPECT_NEAR(Slider().targetSliderValue, c.target, 1e-5) << c.lastCompletedRegion;
        Seconds(0.15f);
        EXPECT_EQ(Marked(), 0) << "markers turn one every 0.2 s";
        Seconds(1);
        EXPECT_EQ(Marked(), c.marked) << c.lastCompletedRegion;
    }
    // The fill runs to the target at one bar a second.
    PlayerData::CurrentData(*world)->lastCompletedRegion = 0;
    Slider().sliderImage->FillAmount = 0;
    Slider().RefreshSlider(0.5f);
    Seconds(0.2f);
    EXPECT_NEAR(Slider().sliderImage->FillAmount, 0.2f, 0.02f);
    Seconds(0.5f);
    EXPECT_FLOAT_EQ(Slider().sliderImage->FillAmount, 0.35f);
}

TEST_F(LevelHudWidgetsTest, TheWavePanelReadsTheCurrentWaveSystem) {
    UI_Waves& panel = *Find("Hud/Waves")->GetComponent<UI_Waves>();
    Frames(1);
    // No region started yet: the between-waves panel.
    EXPECT_TRUE(panel.Prep->activeSelf());
    EXPECT_FALSE(panel.WaveActive->activeSelf());

    StubWaves* waves = Add<StubWaves>("Waves");
    waves->tmr = 2.3f;
    waves->downtime = 0; // no downtime: the bar reads 0, not a division by zero
    waves->waveId = 1;
    Frames(1);
    EXPECT_EQ(panel.TimerText->Text, "3 sec");
    EXPECT_EQ(panel.TimerSlider->Value, 0);
    EXPECT_EQ(panel.WvNum->Text, "Wave 2");
    waves->downtime = 4;
    Frames(1);
    EXPECT_FLOAT_EQ(panel.TimerSlider->Value, 2.3f / 4);

    waves->inProgress = true; // a wave with no member yet
    Frames(1);
    EXPECT_FALSE(panel.Prep->activeSelf());
    EXPECT_TRUE(panel.WaveActive->activeSelf());
    EXPECT_EQ(panel.AliveNum->Text, "KILLS 0 / 0");
    EXPECT_EQ(panel.KillsSlider->Value, 0);
    waves->members = 8;
    waves->alive = 6;
    Frames(1);
    EXPECT_EQ(panel.AliveNum->Text, "KILLS 2 / 8");
    EXPECT_FLOAT_EQ(panel.KillsSlider->Value, 0.75f);

    // The next region's system starts: the panel follows the newest, then falls back to the
    // one still live when it leaves.
    StubWaves* next = Add<StubWaves>("NextWaves");
    next->waveId = 4;
    Frames(1);
    EXPECT_EQ(panel.WvNum->Text, "Wave 5");
    EXPECT_TRUE(panel.Prep->activeSelf());
    next->object().SetActive(false);
    Frames(1);
    EXPECT_EQ(panel.WvNum->Text, "Wave 2");
    EXPECT_TRUE(panel.WaveActive->activeSelf());

    // The region's system leaves (its region is captured): back to the between-waves panel.
    waves->object().SetActive(false);
    Frames(1);
    EXPECT_TRUE(panel.Prep->activeSelf());
}

TEST_F(LevelHudWidgetsTest, TheCaptureBarHidesASecondAfterProgressEndsAndWaitsWhilePaused) {
    Strat_ui_CapWidget& widget = *Find("Hud/CaptureWidget")->GetComponent<Strat_ui_CapWidget>();
    StubCapture* zone = Add<StubCapture>("CapPoint");
    widget.Cap = zone;
    Frames(1);
    EXPECT_FALSE(widget.WidgetRoot->activeSelf());
    zone->progress = 0.4f;
    Frames(1);
    EXPECT_TRUE(widget.WidgetRoot->activeSelf());
    EXPECT_FLOAT_EQ(widget.Slider->Value, 0.4f);

    zone->progress = 0;
    world->SetTimeScale(0);
    Seconds(2); // frozen: the frame returns and the bar stays
    EXPECT_TRUE(widget.WidgetRoot->activeSelf());
    world->SetTimeScale(1);
    Seconds(0.9f);
    EXPECT_TRUE(widget.WidgetRoot->activeSelf());
    Seconds(0.2f);
    EXPECT_FALSE(widget.WidgetRoot->activeSelf());
}

// A camera at the origin looking along +Z on a 540x960 screen.
TEST(ui_WorldOffscreenPointerTest, ArrowsSitOnTheEdgeTowardsTheObject) {
    World world;
    world.System<Screen>().SetSize(540, 960);
    SceneObject* eye = world.CreateObject("Camera");
    Camera* camera = eye->AddComponent<Camera>();
    struct Case {
        Vec3 at;
        bool shown;
        Vec2 anchored; // in a 540x960 parent
        float rotation;
    };
    const Case cases[] = {
        {{0, 0, 10}, false, {0, 0}, 0},       // in view
        {{100, 0, 10}, true, {540, 480}, 90}, // far right: right edge, pointing right
        {{-100, 0, 10}, true, {0, 480}, -90}, // far left
        {{0, 100, 10}, true, {270, 960}, 180},
        {{50, 0, -10}, true, {540, 480}, 90}, // behind, to the right: taken 8 in front
        {{0, 0, -10}, false, {0, 0}, 0},      // straight behind counts as on screen
    };
    for (const Case& c : cases) {
        Vec2 anchored{0};
        float rotation = 0;
        ASSERT_EQ(ui_WorldOffscreenPointer::Place(*camera, c.at, {540, 960}, anchored, rotation), c.shown)
            << c.at.x << " " << c.at.y << " " << c.at.z;
        if (!c.shown) continue;
        EXPECT_NEAR(anchored.x, c.anchored.x, 0.5f);
        EXPECT_NEAR(anchored.y, c.anchored.y, 0.5f);
        // Straight up the sign of 180 is a matter of rounding.
        EXPECT_NEAR(c.rotation == 180 ? std::abs(rotation) : rotation, c.rotation, 0.5f);
    }
}

TEST_F(LevelHudWidgetsTest, AnArrowFromTheTemplateFollowsItsObjectOnTheTaggedCanvas) {
    SceneObject* spawner = world->CreateObject("Spawner");
    spawner->SetPosition({200, 0, 10});
    ui_WorldOffscreenPointer* p = spawner->AddComponent<ui_WorldOffscreenPointer>();
    p->PointedObject = spawner;
    p->PointerTemplate = world->Template("OffscreenPointer");
    Frames(2);
    ASSERT_TRUE(p->Pointer);
    EXPECT_EQ(p->Pointer->parent(), Find("Hud/OffscreenPointers"));
    EXPECT_TRUE(p->Pointer->activeSelf());
    EXPECT_NEAR(p->Pointer->GetComponent<UiRect>()->AnchoredPosition.x, 540 - 80, 1); // the canvas is inset

    spawner->SetPosition({0, 0, 8}); // walks into view
    Frames(1);
    EXPECT_FALSE(p->Pointer->activeSelf());
    spawner->SetPosition({200, 0, 10});
    Frames(1);
    EXPECT_TRUE(p->Pointer->activeSelf());
    p->SetEnabled(false);
    EXPECT_FALSE(p->Pointer->activeSelf());
}

} // namespace
} // namespace strat::testing
