// A region's fight from its start to its capture: the countdown and the banner, the guard
// check, the boss sent once, the won fight and the capture that is saved.
#include "tests/game/level/RegionScene.h"

#include "engine/physics/Collider.h"
#include "game/level/RoadLine.h"

#include <gmock/gmock.h>

namespace strat {
namespace {

using testing::HC;
using testing::RegionScene;

TEST(Region, TheCountdownThenTheBannerCountsTheGuardsAndTheBossWave) {
    RegionScene s;
    s.AddWave();
    s.AddWave();
    // The walker is placed inactive, as it is sent only after the waves, while the shooter is
    // active with its component switched off.
    Strat_BaseGunnerEnemy* walker = s.Walker("Walker", {0, 0, 12}, false);
    Strat_BaseGunnerEnemy* shooter = s.Walker("Shooter", {0, 0, 12});
    s.region->RegionBossWalker = walker;
    s.region->RegionBossShooter = shooter;
    s.Frames(1); // the region's start adds the boss wave
    // Two added waves plus the one the region appended for its boss walker.
    ASSERT_EQ(s.waves->Waves.size(), 3u);

    s.region->StartRegion();
    EXPECT_TRUE(shooter->enabled()) << "the shooter fights from the start";
    s.Frames(1);
    EXPECT_EQ(s.Banner(), "2");
    s.Seconds(1);
    EXPECT_EQ(s.Banner(), "1");
    // The countdown takes two seconds, one for each number, and the wave text replaces it. No
    // guards are listed in this region, yet their stage is still counted in the total.
    s.Seconds(1);
    // Guards are wave 1, then two waves and the boss.
    EXPECT_EQ(s.Banner(), "Wave 1/4");
}

TEST(Region, GuardsAreCheckedEverySecondAndNoneLeftStartsTheWavesAtOnce) {
    RegionScene s;
    s.AddWave();
    Strat_BaseGunnerEnemy* dead = s.Walker("Dead", {3, 0, 10});
    // An empty reference and a dead guard: neither may hold the waves back or break the check.
    s.region->EnemiesInRegion = {Ref<Strat_BaseGunnerEnemy>(), dead};
    // Walker() leaves the health controller disabled. It has to be enabled for a frame so that its
    // start runs before the kill; otherwise that start would come later and could refill the
    // health.
    dead->Owner->SetEnabled(true);
    s.Frames(1); // its start sets full health
    RegionScene::Kill(dead->Owner.get());
    s.region->StartRegion();
    // Two seconds of countdown, then a few frames for the first guard check.
    s.Seconds(2);
    s.Frames(3);
    EXPECT_TRUE(s.waves->object().activeSelf()) << "no guard left: the waves start at the first check";
    EXPECT_TRUE(s.waves->enabled());

    RegionScene t;
    t.AddWave();
    Strat_BaseGunnerEnemy* guard = t.Walker("Guard", {0, 0, 10});
    t.region->EnemiesInRegion = {guard};
    t.region->StartRegion();
    // Just past the countdown, when the region has switched on the guard that was placed disabled.
    t.Seconds(2.1f);
    EXPECT_TRUE(guard->enabled());
    // The scene's attack path has two points, and the guard receives both.
    EXPECT_EQ(guard->TrgPoint.size(), 2u) << "walks the base-attack path";
    // Long enough for at least one more check with the guard alive, so the waves staying inactive
    // is the region's decision and not a matter of timing.
    t.Seconds(2);
    EXPECT_FALSE(t.waves->object().activeSelf());
    RegionScene::Kill(guard->Owner.get());
    // Slightly longer than the one-second check interval, so a check falls inside it wherever in
    // the interval the death came.
    t.Seconds(1.05f);
    EXPECT_TRUE(t.waves->object().activeSelf());
}

// The walker is sent once; neither its death nor the capture lets the region bring it back.
TEST(Region, TheWalkerStaysHiddenAfterItsDeathAndAfterTheCapture) {
    enum class End { BossDied, Captured };
    for (End end : {End::BossDied, End::Captured}) {
        SCOPED_TRACE(end == End::BossDied ? "boss died" : "captured");
        RegionScene s;
        Strat_BaseGunnerEnemy* walker = s.Walker("Walker", {0, 0, 12}, false);
        s.region->RegionBossWalker = walker;
        s.Frames(1);
        // Set by hand in place of fighting the waves; the region reads it on its next tick and
        // sends the walker.
        s.waves->WavesEnded = true;
        s.Frames(1);
        ASSERT_TRUE(walker->object().activeSelf()) << "sent once the waves are over";
        EXPECT_TRUE(s.region->BossAgroed());
        if (end == End::BossDied) {
            RegionScene::Kill(walker->Owner.get());
            EXPECT_TRUE(s.region->aftwaveenabled()) << "its death wins the fight";
            // Hidden by the test itself, so if it is active later only the region can have brought
            // it back.
            walker->object().SetActive(false); // the corpse goes away
        } else {
            // Here the walker is still alive, and the capture itself has to hide it.
            s.region->MarkCaptured();
            EXPECT_FALSE(walker->object().activeSelf());
        }
        s.Frames(30);
        EXPECT_FALSE(walker->object().activeSelf());
        Strat_DamageInstance hit;
        hit.Damage = 1;
        // Raises the damage callback directly on the hidden walker, since a reported hit must not
        // make the region show it again either.
        walker->Owner->OnDamage(hit);
        s.Frames(2);
        EXPECT_FALSE(walker->object().activeSelf());
    }
}

TEST(Region, WavesOverWithoutABossWinTheFightOnceAndACapturedRegionDoesNotStartAgain) {
    RegionScene s;
    auto* flag = s.world.CreateObject("Flag")->AddComponent<BoxCollider>();
    flag->IsTrigger = true;
    // Starts disabled because the region opens the flag by enabling its collider once the fight is
    // won.
    flag->SetEnabled(false);
    s.region->FlagTriggerCollider = flag;
    SceneObject* shown = s.world.CreateObject("Shown");
    shown->SetActive(false);
    s.region->AfterWavesCompleted = {shown};
    s.Frames(1);
    // With no boss set, the end of the waves is enough to win the fight.
    s.waves->WavesEnded = true;
    s.Frames(1);
    EXPECT_TRUE(flag->enabled());
    EXPECT_TRUE(shown->activeSelf());
    EXPECT_FALSE(s.region->enabled()) << "its work is done";

    s.region->MarkCaptured();
    // What the won fight revealed is put away again by the capture.
    EXPECT_FALSE(shown->activeSelf());
    s.region->StartRegion();
    // Outlasts the two-second countdown and the first guard check, so a region that had started
    // would have reached its waves by now.
    s.Seconds(2.5f);
    EXPECT_NE(s.Banner(), "2") << "no countdown";
    EXPECT_FALSE(s.waves->object().activeSelf());
}

TEST(Region, ContentCheckNamesAShooterWithoutWalkerAndLinesThatCannotBeDrawn) {
    RegionScene s;
    s.region->RegionBossShooter = s.Walker("Shooter", {0, 0, 12});
    auto* road = s.world.CreateObject("Road")->AddComponent<RoadLine>();
    road->endPointsRegions = {4, 2, 0};
    road->materialTilingForRegions = {1, 1};
    s.region->RoadLine = road;
    s.region->RedLineID = 0;
    s.region->GreenLineID = 2;
    std::vector<Component::FieldFault> faults;
    // Appends its findings to the caller's list, and is called here before the region's first
    // frame.
    s.region->CheckContent(faults);
    std::vector<std::string> fields;
    // Only the field names are compared, in any order, but an extra fault would fail the match as
    // surely as a missing one.
    for (const auto& f : faults) fields.push_back(f.field);
    // The road has no path of 4 points either, so the green line is named too.
    EXPECT_THAT(fields, ::testing::UnorderedElementsAre("RegionBossShooter", "RedLineID", "GreenLineID"));

    // The region's start runs in this frame, which is where a boss wave would be added.
    s.Frames(1);
    EXPECT_TRUE(s.waves->Waves.empty()) << "no boss wave without a walker";
}

} // namespace
} // namespace strat
