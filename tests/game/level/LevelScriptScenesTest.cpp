// The fly-over and the win sequence in the first level of the shipped content: its character,
// level camera, HUD, loader and campaign.
#include "engine/core/SceneObject.h"
#include "engine/render/CameraRig.h"
#include "game/combat/Strat_HealthController.h"
#include "game/level/GatherTroopsAndWin.h"
#include "game/level/Region.h"
#include "game/level/ShowCameraAndEnableObjects.h"
#include "game/player/Strat_Pickable.h"
#include "game/player/Strat_Player.h"
#include "game/units/Strat_MovingSoldier.h"
#include "tests/game/level/LevelFixture.h"

#include <algorithm>

namespace strat::testing {
namespace {

// Counts the region starts it makes.
struct CountingFlyOver : ShowCameraAndEnableObjects {
    int regionStarts = 0;
    // Counts and then forwards to the real method, so the script behaves as it does in a level and
    // a second start would show as 2.
    void StartMyRegion() override {
        ++regionStarts;
        ShowCameraAndEnableObjects::StartMyRegion();
    }
};

struct LevelScriptScenesTest : ::testing::Test, LevelFixture {
    Strat_Player* player = nullptr;
    void SetUp() override {
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests can
        // use `world` and `player` without null checks.
        ASSERT_TRUE(Open());
        player = Strat_Player::Instance(*world);
        ASSERT_NE(player, nullptr);
    }
    // Objects belong to the world, so `player` and the pointers a test took must not be used after
    // this.
    void TearDown() override { world.reset(); }
    // Starts inactive, so finding it active later proves that the script switched it on.
    SceneObject* Hidden(const char* name) {
        SceneObject* o = world->CreateObject(name);
        o->SetActive(false);
        return o;
    }
    // A carriable soldier of the player's, standing at `at`.
    Strat_Pickable* Soldier(const char* name, Vec3 at) {
        SceneObject* o = world->CreateObject(name);
        o->SetPosition(at);
        auto* hc = o->AddComponent<Strat_HealthController>();
        auto* soldier = o->AddComponent<Strat_MovingSoldier>();
        soldier->Owner = hc;
        auto* pick = o->AddComponent<Strat_Pickable>();
        pick->MyTurret = soldier;
        pick->pickableInfo.uniqNameID = "soldier";
        return pick;
    }
    // Compares component identity, because the soldiers made here share one uniqNameID. It returns
    // a count and not a bool so that a unit taken twice shows as 2.
    int Carried(const Strat_Pickable* p) const {
        return int(std::count_if(player->pickedItems.begin(), player->pickedItems.end(),
                                 [p](const Ref<Strat_Pickable>& r) { return r.get() == p; }));
    }
};

TEST_F(LevelScriptScenesTest, TheFlyOverShowsItsTargetHoldsReturnsAndStartsTheRegion) {
    CameraRig* rig = world->FindByPath("/LevelCamera")->GetComponent<CameraRig>();
    ASSERT_NE(rig, nullptr);
    const Vec3 home = player->object().position();
    SceneObject* look = world->CreateObject("Objective");
    // Exactly 1 unit from the character, a distance the return flight is measured against below.
    look->SetPosition(home + Vec3(1, 0, 0));
    SceneObject* cam = world->CreateObject("CamTarget");
    SceneObject* atFocus = Hidden("Camp");
    SceneObject* afterCam = Hidden("Hint");
    auto* region = world->CreateObject("Region")->AddComponent<Region>();
    auto* fly = world->CreateObject("FlyOver")->AddComponent<CountingFlyOver>();
    fly->LookTarget = look;
    fly->ViewCamera = rig;
    fly->CamTarget = cam;
    fly->EnableAtFocus = {atFocus};
    fly->EnableAfterCam = {afterCam};
    fly->MyRegion = region;

    Frames(1); // 1 unit away: in focus at the first tick
    EXPECT_EQ(fly->state, 1);
    EXPECT_EQ(cam->position(), look->position());
    EXPECT_EQ(rig->Follow.get(), cam);
    EXPECT_EQ(rig->LookAt.get(), cam);
    EXPECT_TRUE(atFocus->activeSelf());
    // The two lists open at different moments: this one has to wait until the camera is back.
    EXPECT_FALSE(afterCam->activeSelf());

    // One frame plus 0.95 s is about 0.97 s, just inside the one-second hold; the next 0.1 s
    // carries it past.
    Seconds(0.95f);
    EXPECT_EQ(fly->state, 1);
    Seconds(0.1f); // held a second: flying back
    EXPECT_EQ(fly->state, 2);
    // The target hung 1 unit from `home`, so any smaller distance means the flight back has begun.
    EXPECT_LT(glm::length(cam->position() - home), 1.0f);
    EXPECT_EQ(fly->regionStarts, 0);

    // About 1.9 s since the focus, with the return still running; the next 0.2 s takes it past 2
    // s.
    Seconds(0.85f);
    EXPECT_EQ(fly->state, 2);
    Seconds(0.2f); // a second back: the camera is the character's again and the fight starts
    EXPECT_EQ(fly->state, 3);
    EXPECT_EQ(cam->position(), player->object().position());
    EXPECT_EQ(rig->Follow.get(), &player->object());
    EXPECT_EQ(rig->LookAt.get(), &player->object());
    EXPECT_TRUE(afterCam->activeSelf());
    EXPECT_EQ(fly->regionStarts, 1);
    // State 3 is the end: a further second of ticks must not start the region again.
    Seconds(1);
    EXPECT_EQ(fly->regionStarts, 1);
}

TEST_F(LevelScriptScenesTest, TheWinSequenceGathersTheSoldiersShowsTheWinScreenThenOpensTheNextLevel) {
    // Counts the saves, which must stay at 0 until the scene change and then be exactly 1.
    StubCheckpoint* checkpoint = Add<StubCheckpoint>("GameSceneManager");
    Strat_Pickable* standing = Soldier("Standing", {2, 0, 2});
    Strat_Pickable* carried = Soldier("Carried", {-2, 0, 2});
    Strat_Pickable* vehicle = Soldier("Vehicle", {4, 0, 2});
    vehicle->isVehicle = true;
    Strat_Pickable* away = Soldier("Away", {-4, 0, 2});
    // An inactive unit must be left behind, just like the vehicle, though nothing else sets it
    // apart from the soldier that is taken.
    away->object().SetActive(false);
    Frames(1);
    carried->Pickup();
    Frames(1);
    // Without this the later count of 1 could come from the gathering itself, and the check
    // against taking a unit twice would prove nothing.
    ASSERT_EQ(Carried(carried), 1);

    auto* win = world->CreateObject("Win")->AddComponent<GatherTroopsAndWin>();
    // Both delays run from the start of the sequence and not one after the other: the screen comes
    // at 2 s and the scene change at 5 s, not at 7 s.
    win->WinScreenDelay = 2;
    win->SceneChangeDelay = 5;
    win->AutoChangeScene = true;
    Frames(1);
    EXPECT_TRUE(standing->Picked);
    EXPECT_EQ(Carried(standing), 1);
    EXPECT_EQ(Carried(carried), 1); // already carried: not taken again
    EXPECT_FALSE(vehicle->Picked);
    EXPECT_EQ(Carried(vehicle), 0);
    EXPECT_EQ(Carried(away), 0);
    EXPECT_TRUE(manager->DisablePlacing);

    // The first frame plus 1.9 s is about 1.92 s, short of the delay; 0.15 s more makes about 2.07
    // s.
    Seconds(1.9f);
    EXPECT_FALSE(manager->WinScreen->activeSelf());
    Seconds(0.15f);
    EXPECT_TRUE(manager->WinScreen->activeSelf());
    // Brings the total to about 4.92 s, so only a few frames remain before the change at 5 s.
    Seconds(2.85f);
    EXPECT_FALSE(manager->advanced());
    EXPECT_EQ(checkpoint->saves, 0);
    int frames = 0; // 5 s: the carried units saved, the next level asked for
    // Counts the frames left until the change. The limit of 20 ends the loop if it never comes,
    // and the range below allows for rounding in the summed frame times.
    for (; frames < 20 && !manager->advanced(); ++frames) Frames(1);
    EXPECT_GE(frames, 3);
    EXPECT_LE(frames, 6);
    EXPECT_EQ(checkpoint->saves, 1);
    // The scene change takes effect some frames after it is asked for, so this polls, with a
    // limit.
    for (int i = 0; i < 10 && world->activeSceneName() == "Mission1_Level1"; ++i) Frames(1);
    EXPECT_EQ(world->activeSceneName(), "Mission1_Level2");
}

TEST_F(LevelScriptScenesTest, ACharacterThatFallsAfterTheWinLeavesTheLevelWon) {
    auto* win = world->CreateObject("Win")->AddComponent<GatherTroopsAndWin>();
    win->WinScreenDelay = 2;
    win->AutoChangeScene = false;
    // The win sequence has to be running before the character is killed.
    Frames(1);
    int failScreens = 0;
    // Takes the place of the level's own hook, so a call is counted and no screen opens. It
    // captures a local by reference, so it must not be called after the test body ends.
    Strat_Player::LinksOf(*world).showFailScreen = [&] { ++failScreens; };
    Strat_DamageInstance kill;
    kill.Damage = 1e6f;
    player->MyHealthController->DealDamage(kill);
    // Runs past the two-second win delay and leaves time for a late fail screen to be asked for.
    Seconds(3);
    EXPECT_EQ(failScreens, 0);
    // The fail screen would freeze time at 0, so 1 also shows that the world was left running.
    EXPECT_EQ(world->time().timeScale, 1);
    EXPECT_TRUE(manager->WinScreen->activeSelf());
}

} // namespace
} // namespace strat::testing
