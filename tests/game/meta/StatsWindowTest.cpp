// The stats window in the game's own content, played through the screen: the first level
// opened from the launch scene, the HUD's Stats button and the window's buttons pressed with a
// finger; experience comes in as the character's kills would bring it.
#include "game/meta/StatsWindow.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/World.h"
#include "engine/platform/Prefs.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSlider.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiText.h"
#include "game/core/SoundsManager.h"
#include "game/meta/MetaServices.h"
#include "game/meta/PlayerData.h"
#include "game/player/Strat_Player.h"
#include "helpers/TempDir.h"

#include <gtest/gtest.h>

namespace strat {
namespace {

struct StatsWindowTest : ::testing::Test {
    testing::TempDir saves;
    std::unique_ptr<World> world;
    StatsWindow* window = nullptr;

    // The first level, opened as on a second launch (consent stored).
    void SetUp() override {
        {
            PreferenceStore disk(saves.path() / "prefs.json");
            disk.SetString("playerdata", R"({"PrivacyAgreed":1})");
            ASSERT_TRUE(disk.Save());
        }
        WorldConfig c;
        c.contentDir = STRAT_SOURCE_DIR "/content";
        c.saveDir = saves.path();
        world = std::make_unique<World>(c);
        world->System<RenderSystem>().SetScreenSize(540, 960);
        ASSERT_TRUE(world->LoadSceneNow("Launch"));
        for (int i = 0; i < 60 && world->activeSceneName() != "Mission1_Level1"; ++i) Frames(1);
        ASSERT_EQ(world->activeSceneName(), "Mission1_Level1");
        Frames(1);
        window = StatsWindow::Instance(*world);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override { world.reset(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world->Step(1.0f / 60.0f);
    }
    LevelingData& Record() { return LevelingData::CurrentLevelingData(*world); }
    // A finger down and up on the middle of the object at this path below the window.
    void Press(const std::string& path) {
        SceneObject* o = world->FindByPath("/LevelHUD/StatsWindow/" + path);
        ASSERT_NE(o, nullptr) << path;
        ASSERT_TRUE(o->activeInTree()) << path << " is not on screen";
        Vec3 c[4];
        o->GetComponent<UiRect>()->GetWorldCorners(c);
        const Vec2 centre = (Vec2(c[0]) + Vec2(c[2])) * 0.5f;
        world->System<UiSystem>().InjectPointer(1, centre, true);
        Frames(1);
        world->System<UiSystem>().InjectPointer(1, centre, false);
        Frames(1);
    }
    bool MarkShown() { return window->attentionMark->activeInTree(); }
    std::string Texts() {
        return window->hpValue->Text + " " + window->spdValue->Text + " " + window->dmgValue->Text + " " +
               window->pointsValue->Text;
    }
    int Clicks() {
        int n = 0;
        for (const SoundsManager::EmitterPtr& e : SoundsManager::Sounds())
            if (e && e->AC && e->AC->name == "click") ++n;
        return n;
    }
};

TEST_F(StatsWindowTest, TheStatsButtonOpensTheWindowAndAPressSpendsAPoint) {
    // The launch scene's balance: health 100 (+10), speed 5 (+0.25), damage 10 (+2).
    EXPECT_FALSE(MarkShown());
    EXPECT_FALSE(window->Window->activeInTree());
    Press("StatsButton");
    ASSERT_TRUE(window->Window->activeInTree());
    EXPECT_EQ(Texts(), "100 50 100 0");
    EXPECT_FALSE(window->HpButton->Interactable);

    // No point: a press on a track does nothing.
    Press("Window/Panel/Health/Button");
    EXPECT_EQ(Record().HealthLevel, 0);

    Record().AddExp(5); // five kills pass the first threshold
    EXPECT_TRUE(MarkShown());
    EXPECT_TRUE(window->SpdButton->Interactable);
    EXPECT_EQ(Texts(), "100 50 100 1");

    const int clicks = Clicks();
    Press("Window/Panel/Speed/Button");
    EXPECT_EQ(Record().SpeedLevel, 1);
    EXPECT_EQ(Record().PointsFree, 0);
    EXPECT_EQ(Clicks(), clicks + 1);
    EXPECT_EQ(Texts(), "100 52 100 0");
    EXPECT_FALSE(MarkShown());
    EXPECT_FALSE(window->DmgButton->Interactable);
    // One point spent out of the 10 the record can ever hold (10 thresholds).
    EXPECT_FLOAT_EQ(window->SpdLevelProgressFill->Value, 0.1f);
    EXPECT_EQ(window->HpLevelProgressFill->Value, 0);

    Press("Window/Panel/Damage/Button");
    EXPECT_EQ(Record().DPSLevel, 0);

    Press("Window/Panel/CloseButton");
    EXPECT_FALSE(window->Window->activeInTree());
    // Closed, the mark on the HUD button still follows the points.
    Record().AddExp(10);
    EXPECT_TRUE(MarkShown());
}

TEST_F(StatsWindowTest, TextsFollowTheStatsAsWritten) {
    struct Case {
        float baseHP, baseSpeed, speedPerLevel;
        int speedLevel;
        const char* hp;
        const char* spd;
    };
    const Case cases[] = {
        {100, 3.5f, 0.25f, 1, "100", "38"}, // 37.5 goes to the even neighbour
        {100, 3.5f, 0.25f, 0, "100", "35"},
        {99.9f, 3.5f, 0.25f, 0, "99", "35"}, // health drops the fraction
    };
    for (const Case& c : cases) {
        LevelingData& r = Record();
        r.BaseHP = c.baseHP;
        r.BaseSpeed = c.baseSpeed;
        r.Speed_Per_Level = c.speedPerLevel;
        r.SpeedLevel = c.speedLevel;
        window->UpdateVisual();
        EXPECT_EQ(window->hpValue->Text, c.hp);
        EXPECT_EQ(window->spdValue->Text, c.spd);
    }
}

// The window listens while it is enabled. One switched off before its first frame (where a
// start routine would have been cut short for good) hears points once it is switched on.
TEST_F(StatsWindowTest, SwitchedOffBeforeItsFirstFrameItStillHearsPointsOnceOn) {
    SceneObject* copy = world->Instantiate(*world->Template("StatsWindow"));
    copy->SetActive(false);
    Frames(3);
    StatsWindow* late = copy->GetComponent<StatsWindow>();
    Record().AddExp(5);
    EXPECT_FALSE(late->attentionMark->activeSelf()); // deaf while off
    copy->SetActive(true);
    EXPECT_TRUE(late->attentionMark->activeInTree()); // shows the point gained meanwhile
    late->UpgradeHp();
    EXPECT_FALSE(late->attentionMark->activeInTree());
    Record().AddExp(10);
    EXPECT_TRUE(late->attentionMark->activeInTree());
}

// A reset installs a new record: the window moves to it, and its listeners leave the old one,
// so a record kept by someone else never calls into a window (or a character) that is gone.
TEST_F(StatsWindowTest, AfterAResetTheWindowFollowsTheNewRecordAndLeavesTheOldOne) {
    std::shared_ptr<LevelingData> old = MetaServices::Of(*world).leveling;
    old->AddExp(5);
    ASSERT_TRUE(MarkShown());
    PlayerData::CurrentData(*world)->Reset(nullptr); // a new, empty record
    EXPECT_FALSE(MarkShown());
    EXPECT_EQ(Texts(), "0 0 0 0");
    LevelingData& fresh = Record();
    fresh.PointsFree = 1;
    fresh.OnPointGained(); // as AddExp would
    EXPECT_TRUE(MarkShown());

    // The window and the level's character both moved to the new record.
    EXPECT_TRUE(old->OnPointSpent.Empty());
    world->Destroy(&window->object());
    if (Strat_Player* player = Strat_Player::Instance(*world)) world->Destroy(&player->object());
    Frames(1);
    ASSERT_EQ(StatsWindow::Instance(*world), nullptr);
    // Neither record calls into the destroyed window (the sanitizer would catch it).
    old->PointsFree = 1;
    old->LevelHealth();
    old->AddExp(10);
    fresh.LevelHealth();
    EXPECT_TRUE(old->OnPointSpent.Empty());
    EXPECT_TRUE(fresh.OnPointSpent.Empty());
    EXPECT_TRUE(fresh.OnPointGained.Empty());
}

} // namespace
} // namespace strat
