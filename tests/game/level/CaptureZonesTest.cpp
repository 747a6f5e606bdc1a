// The volumes the player's side stands in: the region's flag, the capture point and the start
// mark, and the road line they redraw.
#include "tests/game/level/RegionScene.h"

#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UiImage.h"
#include "game/level/PlayerTriggerStartWave.h"
#include "game/level/RoadLine.h"
#include "game/level/Strat_CapPoint.h"
#include "game/player/Strat_Player.h"

namespace strat {
namespace {

using testing::HC;
using testing::RegionScene;

// A flag at z = 30 in a trigger box that reaches 2 m to each side and 2 m up. The enemy flag
// starts level with UpPos and PlayerFlag starts switched off, so a capture shows as a swap of the
// two. Everything is wired here, before a test steps the world.
struct FlagScene : RegionScene {
    FlagScript* flag = nullptr;
    SceneObject* enemyFlag = nullptr;
    FlagScene() {
        SceneObject* o = world.CreateObject("Flag");
        o->SetPosition({0, 0, 30});
        auto* volume = o->AddComponent<BoxCollider>();
        volume->IsTrigger = true;
        volume->Center = {0, 1, 0};
        volume->Size = {4, 2, 4};
        flag = o->AddComponent<FlagScript>();
        flag->UpPos = world.CreateObject("Up", o);
        flag->UpPos->SetLocalPosition({0, 3, 0});
        flag->DownPos = world.CreateObject("Down", o);
        flag->DownPos->SetLocalPosition({0, 0.5f, 0});
        enemyFlag = world.CreateObject("EnemyFlag", o);
        enemyFlag->SetLocalPosition({0, 3, 0});
        flag->EnemyFlag = enemyFlag;
        flag->PlayerFlag = world.CreateObject("PlayerFlag", o);
        flag->PlayerFlag->SetActive(false);
    }
    // Units 0, 1 and 2 stand at x = -0.5, 0 and 0.5, side by side and well inside the box.
    HC* Unit(int i) { return Actor("Unit", 0, {float(i) * 0.5f - 0.5f, 0, 30}); }
};

// Both counts go through the same times, each in a fresh scene so that no progress carries over.
// If units added up, three would finish in about a third of a second and fail the check at half a
// second.
TEST(FlagScript, ThreeUnitsLowerTheFlagNoFasterThanOneAndTheCaptureTakesOneSecond) {
    for (int units : {1, 3}) {
        SCOPED_TRACE(units);
        FlagScene s;
        for (int i = 0; i < units; ++i) s.Unit(i);
        s.Seconds(0.5f);
        EXPECT_NEAR(s.flag->cap, 0.5f, 0.05f);
        // UpPos and DownPos are 3 - 0.5 = 2.5 m apart, so the flag hangs at a height set by cap:
        // at 0.5 it is drawn at 3 - 1.25 = 1.75.
        EXPECT_NEAR(s.enemyFlag->position().y, 3 - 2.5f * s.flag->cap, 1e-4);
        EXPECT_FALSE(s.flag->Captured);
        // This makes 1.05 s in all, a few frames past the full second, so rounding of the frame
        // times cannot decide the result.
        s.Seconds(0.55f);
        EXPECT_TRUE(s.flag->Captured);
        EXPECT_FALSE(s.enemyFlag->activeSelf());
        EXPECT_TRUE(s.flag->PlayerFlag->activeSelf());
    }
}

// Picked up, a unit is switched off inside the volume: it stops lowering the flag, which then
// rises back while the enemy flag stays drawn where it was.
TEST(FlagScript, ACarriedUnitStopsCountingAndTheFlagFallsBackWithoutMoving) {
    // In each case the unit's position stays inside the box, so leaving the volume cannot be what
    // drops it from PlayerUnits.
    enum class Off { Object, Collider, Health };
    for (Off off : {Off::Object, Off::Collider, Off::Health}) {
        SCOPED_TRACE(int(off));
        FlagScene s;
        HC* unit = s.Unit(0);
        s.Seconds(0.5f);
        const float lowered = s.flag->cap;
        const float drawnAt = s.enemyFlag->position().y;
        if (off == Off::Object) unit->object().SetActive(false);
        if (off == Off::Collider) unit->GetComponent<Collider>()->SetEnabled(false);
        if (off == Off::Health) unit->SetEnabled(false);
        s.Seconds(0.25f);
        EXPECT_TRUE(s.flag->PlayerUnits.empty());
        // From about 0.5 the value has to lose more than 0.2 in a quarter of a second, so a fall
        // much slower than the rise fails here.
        EXPECT_LT(s.flag->cap, lowered - 0.2f);
        EXPECT_FLOAT_EQ(s.enemyFlag->position().y, drawnAt);
        // Long enough for a unit that still counted to finish the capture, even from zero.
        s.Seconds(1);
        EXPECT_FALSE(s.flag->Captured);
    }
}

// The end points 6, 4, 2, 0 cut six path points into three stretches of two. The capture has to
// reach three places: the road line, the region and the player's record.
TEST(FlagScript, TheCaptureTurnsTheRoadRedAndCapturesTheRegion) {
    FlagScene s;
    auto* road = s.world.CreateObject("Road")->AddComponent<RoadLine>();
    auto* path = s.world.CreateObject("RoadPath")->AddComponent<MovePath>();
    // All six points lie at the origin, because this test reads the road's state and not the shape
    // of its line.
    for (int i = 0; i < 6; ++i) path->Points.push_back(s.world.CreateObject("P"));
    road->path = path;
    road->lRenderer = road->object().AddComponent<LineRenderer>();
    road->endPointsRegions = {6, 4, 2, 0};
    road->materialTilingForRegions = {1, 2, 3};
    s.flag->roadLine = road;
    s.flag->nextRegionNum = 2;
    s.flag->MyRegion = s.region;
    // This number is what the capture writes to lastCompletedRegion; nextRegionNum, set to 2
    // above, is the one the road takes as regionIndex.
    s.region->RegionID = 1;
    s.Unit(0);
    s.Seconds(1.1f);
    ASSERT_TRUE(s.flag->Captured);
    EXPECT_TRUE(s.region->captured());
    EXPECT_FALSE(road->green);
    EXPECT_EQ(road->regionIndex, 2);
    EXPECT_EQ(PlayerData::CurrentData(s.world)->lastCompletedRegion, 1);
}

// Five units gain 0.05 a second, 0.01 each. Twenty would gain 0.2 at that rate but are held to
// 0.1, so the two cases lie on either side of the maximum.
TEST(Strat_CapPoint, GainsPerUnitUpToTheMaximumThenHoldsThreeSecondsAndDecays) {
    struct Case {
        int units;
        float perSecond;
    };
    for (Case c : {Case{5, 0.05f}, Case{20, 0.1f}}) {
        SCOPED_TRACE(c.units);
        RegionScene s;
        SceneObject* o = s.world.CreateObject("CapPoint");
        auto* volume = o->AddComponent<BoxCollider>();
        volume->IsTrigger = true;
        volume->Size = {10, 4, 10};
        auto* point = o->AddComponent<Strat_CapPoint>();
        point->MyTeam = 1;
        std::vector<HC*> units;
        // Rows of five, one metre apart: x runs from -2 to 2, and the integer division puts units
        // 5 to 9 at z = -1. Even twenty units fit in the 10 m box.
        for (int i = 0; i < c.units; ++i)
            units.push_back(s.Actor("Unit", 0, {float(i % 5) - 2, 0, float(i / 5) - 2}));
        // This one has the point's own team number, so UnitsInside must leave it out.
        s.Actor("Own side", 1, {0, 0, 0});
        s.Frames(2);
        EXPECT_EQ(point->UnitsInside(), c.units);
        // Progress may already have grown in the two frames above, so the gain is measured from
        // here.
        const float before = point->CapProggress;
        s.Seconds(2);
        EXPECT_NEAR(point->CapProggress - before, 2 * c.perSecond, 0.004f);
        for (HC* u : units) u->object().SetActive(false);
        s.Frames(2);
        const float held = point->CapProggress;
        // With the two frames before it this stays just under the 3 s hold; a longer wait would
        // run into the decay.
        s.Seconds(2.9f);
        EXPECT_FLOAT_EQ(point->CapProggress, held) << "holds for 3 s";
        s.Seconds(1.1f);
        // About one second of decay at 0.2 a second. Five units leave only about 0.1 to lose, so
        // the expected value is clamped at zero.
        EXPECT_NEAR(point->CapProggress, std::max(0.0f, held - 0.2f), 0.02f);
    }
}

// The character starts 20 m away and is warped in, out and in again, so filling, running back and
// completing are seen in one run.
TEST(PlayerTriggerStartWave, HalfASecondInsideStartsTheRegionUnlessACutsceneDoes) {
    for (bool cutscene : {false, true}) {
        SCOPED_TRACE(cutscene);
        RegionScene s;
        SceneObject* t = s.world.Template("Character");
        ASSERT_TRUE(t);
        SceneObject* character = s.world.Instantiate(*t, {0, 0, -20}, Quat(1, 0, 0, 0));
        SceneObject* o = s.world.CreateObject("Start");
        o->SetPosition({0, 0, 0});
        auto* volume = o->AddComponent<BoxCollider>();
        volume->IsTrigger = true;
        volume->Center = {0, 1, 0};
        volume->Size = {3, 2, 3};
        auto* trigger = o->AddComponent<PlayerTriggerStartWave>();
        trigger->MyRegion = s.region;
        trigger->Cutscene = cutscene;
        trigger->FillImg = s.world.CreateObject("Fill")->AddComponent<UiImage>();
        SceneObject* shown = s.world.CreateObject("Shown");
        shown->SetActive(false);
        trigger->EnableObjects = {shown};
        s.Frames(2);
        character->GetComponent<Strat_Player>()->NMA->Warp({0, 0, 0});
        // At half a second for a full fill, 0.3 s gives about 0.6, clearly begun but not complete.
        s.Seconds(0.3f);
        EXPECT_GT(trigger->fill, 0.4f);
        // Out and in again: the fill runs back meanwhile.
        character->GetComponent<Strat_Player>()->NMA->Warp({0, 0, -20});
        s.Seconds(0.1f);
        EXPECT_LT(trigger->fill, 0.5f);
        character->GetComponent<Strat_Player>()->NMA->Warp({0, 0, 0});
        // Half a second fills the mark even from zero, so whatever was left from the first visit
        // does not matter.
        s.Seconds(0.5f);
        EXPECT_FALSE(trigger->enabled());
        EXPECT_TRUE(shown->activeSelf());
        EXPECT_GT(trigger->FillImg->FillAmount, 0.9f);
        s.Frames(1);
        // Either way the mark switches itself off and shows its objects; only the banner tells
        // whether the region was started from here.
        EXPECT_EQ(s.Banner(), cutscene ? "" : "2");
    }
}

// The trigger has no region, image or objects here, since it must not get as far as using them.
TEST(PlayerTriggerStartWave, TheCharacterSwitchedOffInsideStopsFilling) {
    RegionScene s;
    SceneObject* character = s.world.Instantiate(*s.world.Template("Character"), {0, 0, 0}, Quat(1, 0, 0, 0));
    SceneObject* o = s.world.CreateObject("Start");
    auto* volume = o->AddComponent<BoxCollider>();
    volume->IsTrigger = true;
    volume->Size = {3, 2, 3};
    auto* trigger = o->AddComponent<PlayerTriggerStartWave>();
    s.Seconds(0.2f);
    ASSERT_TRUE(trigger->cap);
    character->GetComponent<Collider>()->SetEnabled(false);
    // With the 0.2 s before it this exceeds the half second needed, so a fill that kept running
    // would have switched the trigger off.
    s.Seconds(0.5f);
    EXPECT_FALSE(trigger->cap);
    EXPECT_TRUE(trigger->enabled());
}

// Eight points and the end points 8, 6, 3, 0 give region 1 points 6 and 7, region 2 points 3 to 5
// and region 3 points 0 to 2. The differing tilings and colours show which region and which
// material the line took.
struct RoadScene {
    World world;
    RoadLine* road = nullptr;
    LineRenderer* line = nullptr;
    RoadScene() {
        SceneObject* o = world.CreateObject("Road");
        line = o->AddComponent<LineRenderer>();
        road = o->AddComponent<RoadLine>();
        road->lRenderer = line;
        auto* path = world.CreateObject("Path")->AddComponent<MovePath>();
        for (int i = 0; i < 8; ++i) {
            SceneObject* p = world.CreateObject("P");
            p->SetPosition({0, 0, float(8 - i)}); // the far end first
            path->Points.push_back(p);
        }
        road->path = path;
        road->endPointsRegions = {8, 6, 3, 0};
        road->materialTilingForRegions = {2, 3, 4};
        road->redMaterial.Color = Color{1, 0, 0, 1};
        road->greenMaterial.Color = Color{0, 1, 0, 1};
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step(1.0f / 60);
    }
};

TEST(RoadLine, GreenSpansTwoStretchesRedOneAndTheTextureScrolls) {
    RoadScene s;
    s.Frames(1);
    ASSERT_EQ(s.line->Points.size(), 2u) << "at start: region 1's stretch, points 6 and 7";
    const float x0 = s.line->material.TextureOffset.x;
    s.Frames(30);
    // Thirty frames are half a second, so the offset moves by one whole texture a second.
    EXPECT_NEAR(s.line->material.TextureOffset.x - x0, 0.5f, 0.02f);

    s.road->SetGreenLine(3);
    EXPECT_TRUE(s.road->green);
    EXPECT_EQ(s.line->Points.size(), 6u) << "points 0 to 5";
    EXPECT_EQ(s.line->material.Color.g, 1);
    // Region 3 takes the third tiling, 4, although the green line also covers region 2.
    EXPECT_EQ(s.line->material.TextureTiling.x, 4);
    // Emptied by hand so that a redraw would show: it would put the six points back.
    s.line->Points.clear();
    s.road->SetGreenLine(3);
    EXPECT_TRUE(s.line->Points.empty()) << "the same green line again changes nothing";
    s.road->SetRedLine(3);
    EXPECT_FALSE(s.road->green);
    EXPECT_EQ(s.line->Points.size(), 3u) << "points 0 to 2";
    EXPECT_EQ(s.line->material.Color.r, 1);
    EXPECT_EQ(s.line->material.Color.g, 0);
}

TEST(RoadLine, IndicesOutsideTheListsChangeNothing) {
    // Regions 1 to 3 have stretches here; a green line needs two of them.
    for (int index : {-2, 0, 1, 4, 99}) {
        SCOPED_TRACE(index);
        RoadScene s;
        s.Frames(1);
        const std::vector<Vec3> before = s.line->Points;
        s.road->SetGreenLine(index);
        // Region 1 has a stretch of its own, so a red line there is valid and would change the
        // points.
        if (index != 1) s.road->SetRedLine(index);
        s.road->SetLine(index, index - 1);
        // Here one argument is a valid region and the other is not: 1 is paired with -3, -1 or 4.
        s.road->SetLine(1, index < 1 ? index - 1 : 4);
        EXPECT_EQ(s.line->Points, before);
        EXPECT_FALSE(s.road->green);
        EXPECT_FALSE(s.road->GreenFault(index).empty());
    }
}

// A region marked captured before the road's own start keeps the line it set.
TEST(RoadLine, ItsStartKeepsALineARegionAlreadySet) {
    RoadScene s;
    // Called before the first frame, so the road's own start comes after it.
    s.road->SetRedLine(2);
    s.Frames(2);
    EXPECT_EQ(s.road->regionIndex, 2);
    // Region 2 has three points and region 1 only two, so the count shows that the start did not
    // draw its default line over this one.
    EXPECT_EQ(s.line->Points.size(), 3u);
}

} // namespace
} // namespace strat
