// The level manager in the first level of the shipped content: the banner, the pick-up and place
// buttons driven through the screen, the camera zoom, and leaving the level from the win and
// fail screens once however often they are pressed.
#include "game/level/Strat_LevelManager.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/render/CameraRig.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiText.h"
#include "game/core/SoundsManager.h"
#include "game/level/Strat_FailScreen.h"
#include "game/level/Strat_FakeLevelUpWindow.h"
#include "game/meta/MetaServices.h"
#include "game/meta/PlayerData.h"
#include "game/meta/ScenesLoader.h"
#include "game/player/Strat_Player.h"
#include "tests/game/level/LevelFixture.h"

namespace strat::testing {
namespace {

struct Strat_LevelManagerTest : ::testing::Test, LevelFixture {
    void SetUp() override { ASSERT_TRUE(Open()); }
    void TearDown() override { world.reset(); }
    int Sounds(const char* clip) {
        int n = 0;
        for (const SoundsManager::EmitterPtr& e : SoundsManager::Sounds())
            if (e && e->AC && e->AC->name == clip) ++n;
        return n;
    }
    UiText& Banner() { return *manager->waveNumText; }
    bool BannerShown() { return Banner().object().activeInTree() && !manager->waveNumAnim->GetBool("hide"); }
    PlayerData& Record() { return *PlayerData::CurrentData(*world); }
    ScenesLoader& Loader() { return *MetaServices::Of(*world).scenesLoader; }
};

TEST_F(Strat_LevelManagerTest, TheBannerShowsEveryTextSetAfterAHide) {
    EXPECT_FALSE(Banner().object().activeInTree());
    manager->SetText("2");
    Frames(1);
    EXPECT_TRUE(BannerShown());
    EXPECT_EQ(Banner().Text, "2");
    EXPECT_EQ(Sounds("waveStart"), 0); // countdowns are silent

    manager->ShowWaveNum("Wave 1/3");
    Frames(1);
    EXPECT_EQ(Sounds("waveStart"), 1);
    // The same text again: no sound and the show animation is not restarted.
    Seconds(0.5f);
    manager->ShowWaveNum("Wave 1/3");
    Frames(1);
    EXPECT_EQ(Sounds("waveStart"), 1);
    EXPECT_GT(manager->waveNumAnim->NormalizedTime(), 0.5f);

    // Hidden, the same wave text and a countdown both bring the banner back.
    manager->HideWaveNum();
    Frames(1);
    EXPECT_FALSE(BannerShown());
    manager->ShowWaveNum("Wave 1/3");
    Frames(1);
    EXPECT_TRUE(BannerShown());
    manager->HideWaveNum();
    Seconds(3);
    EXPECT_EQ(manager->wave_num_routine, 0u);
    manager->SetText("1");
    Frames(1);
    EXPECT_TRUE(BannerShown());
    EXPECT_EQ(Banner().Text, "1");

    // A later text stops a pending hide: the banner stays up past its two seconds.
    manager->HideWaveNum();
    manager->SetText("2");
    Seconds(2.5f);
    EXPECT_TRUE(BannerShown());
}

TEST_F(Strat_LevelManagerTest, ThePickUpButtonShowsExactlyWhileThereIsACandidate) {
    StubCharacter* character = Add<StubCharacter>("Character");
    StubCandidate* unit = Add<StubCandidate>("Turret");
    SceneObject* pickup = Find("Hud/PickupPanel/PickupButton");
    SceneObject* place = Find("Hud/PickupPanel/PlaceButton");
    Frames(1);
    EXPECT_FALSE(pickup->activeSelf());

    manager->LastPickable(unit);
    EXPECT_TRUE(unit->highlighted);
    Frames(1);
    EXPECT_TRUE(pickup->activeSelf());
    EXPECT_FALSE(place->activeSelf());
    Press("Hud/PickupPanel/PickupButton");
    EXPECT_EQ(unit->picked, 1);
    EXPECT_FALSE(unit->highlighted);
    EXPECT_EQ(Sounds("raise"), 1);
    Frames(1);
    EXPECT_FALSE(pickup->activeSelf());

    // A new candidate takes the outline from the old one.
    StubCandidate* other = Add<StubCandidate>("Soldier");
    manager->LastPickable(other);
    manager->LastPickable(unit);
    EXPECT_FALSE(other->highlighted);
    EXPECT_TRUE(unit->highlighted);

    // Driving: no pick-up button, whatever is in reach; the place button shows by itself, as it
    // is the only way out of the vehicle.
    character->inVehicle = true;
    Frames(1);
    EXPECT_FALSE(pickup->activeSelf());
    EXPECT_TRUE(place->activeSelf());
    Press("Hud/PickupPanel/PlaceButton");
    EXPECT_EQ(character->placed, 1);
    EXPECT_EQ(Sounds("lower"), 1);
    Frames(1);
    EXPECT_FALSE(place->activeSelf()); // on foot again
    EXPECT_TRUE(pickup->activeSelf());
}

TEST_F(Strat_LevelManagerTest, TheLensMovesToItsTargetAtTwentyDegreesASecond) {
    CameraRig* rig = manager->ViewCamera.get();
    ASSERT_NE(rig, nullptr) << "the level's rig is the HUD's camera";
    EXPECT_FLOAT_EQ(manager->baseFov, 50);
    manager->KickFOV(70);
    Frames(1);
    EXPECT_NEAR(rig->FieldOfView, 50 + 20.0f / 60, 1e-4);
    EXPECT_NEAR(rig->OrthographicSize, manager->baseOrtoFov + 5.0f / 60, 1e-4);
    Seconds(0.5f);
    EXPECT_NEAR(rig->FieldOfView, 50 + 20.0f * 31 / 60, 1e-3);
    Seconds(0.5f);
    EXPECT_FLOAT_EQ(rig->FieldOfView, 70); // lands exactly
    manager->ResetFOV();
    Seconds(1);
    EXPECT_FLOAT_EQ(rig->FieldOfView, 50);
}

TEST_F(Strat_LevelManagerTest, ADoubleTapOnNextRecordsOneWinAndOpensTheNextLevel) {
    StubCheckpoint* checkpoint = Add<StubCheckpoint>("GameSceneManager");
    manager->WinScreen->SetActive(true);
    Frames(1);
    // The reward is the coin pile of the next level (30 + 10 per level in the campaign).
    EXPECT_EQ(Find("Screens/WinScreen/Panel/Reward/Value")->GetComponent<UiText>()->Text, "40");

    Press("Screens/WinScreen/Panel/NextButton", 2);
    manager->FinishLevelAndAdvance(); // the win sequence's timed change, in the same frame
    EXPECT_EQ(checkpoint->saves, 1);
    EXPECT_EQ(Record().lastCompletedLevel, 0);
    EXPECT_EQ(Loader().currentLevel, 1);
    EXPECT_EQ(Sounds("click"), 1);
    for (int i = 0; i < 10 && world->activeSceneName() == "Mission1_Level1"; ++i) Frames(1);
    EXPECT_EQ(world->activeSceneName(), "Mission1_Level2");
    EXPECT_EQ(Record().lastCompletedLevel, 0);
}

TEST_F(Strat_LevelManagerTest, TheFailScreenFreezesTheWorldAndItsButtonsRestartOnce) {
    Record().lastCompletedRegion = 1; // a checkpoint to go back to
    const double before = world->time().time;
    // The character's death reaches the fail screen through its hook.
    ASSERT_TRUE(bool(Strat_Player::LinksOf(*world).showFailScreen));
    Strat_Player::LinksOf(*world).showFailScreen();
    Seconds(1);
    EXPECT_EQ(world->time().timeScale, 0);
    EXPECT_EQ(world->time().time, before);
    ASSERT_TRUE(manager->FailScreen->object().activeInTree());

    // Checkpoint first; a full restart pressed in the same frame must not wipe the checkpoint.
    const Vec2 checkpoint = Centre("Screens/FailScreen/Panel/CheckpointButton");
    const Vec2 full = Centre("Screens/FailScreen/Panel/RestartButton");
    UiSystem& ui = world->System<UiSystem>();
    for (Vec2 at : {checkpoint, checkpoint, full}) {
        ui.InjectPointer(1, at, true);
        ui.InjectPointer(1, at, false);
    }
    Frames(1);
    EXPECT_TRUE(manager->FailScreen->restarting());
    EXPECT_EQ(world->time().timeScale, 1);
    EXPECT_EQ(Record().lastCompletedRegion, 1);
    EXPECT_TRUE(world->sceneLoadPending());
    Frames(2);
    EXPECT_EQ(world->activeSceneName(), "Mission1_Level1");
    EXPECT_NE(Strat_LevelManager::Instance(*world), manager); // a fresh level
}

TEST_F(Strat_LevelManagerTest, TheLevelUpWindowPausesWhileOpen) {
    SceneObject* o = world->CreateObject("LevelUp");
    o->SetActive(false);
    Strat_FakeLevelUpWindow* w = o->AddComponent<Strat_FakeLevelUpWindow>();
    w->Open(3);
    EXPECT_EQ(w->numOfLevel, 3);
    EXPECT_EQ(world->time().timeScale, 0);
    o->SetActive(false);
    EXPECT_EQ(world->time().timeScale, 1);
}

} // namespace
} // namespace strat::testing
