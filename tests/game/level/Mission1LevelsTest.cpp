// The first mission's shipped levels, each opened from the launch scene as the campaign opens it:
// their regions in order along the road, each with its start mark, waves and flag; the starting
// pile as large as the level's reward; and the first region started by walking up the road.
#include "engine/physics/Collider.h"
#include "engine/platform/Prefs.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "game/combat/Strat_HealthController.h"
#include "game/economy/Strat_Res.h"
#include "game/level/EnemySpawner.h"
#include "game/level/FlagScript.h"
#include "game/level/GatherTroopsAndWin.h"
#include "game/level/PlayerTriggerStartWave.h"
#include "game/level/Region.h"
#include "game/level/ShowCameraAndEnableObjects.h"
#include "game/level/Strat_LevelManager.h"
#include "game/level/Strat_WaveSystem.h"
#include "game/meta/GameSceneManager.h"
#include "game/meta/ScenesLoader.h"
#include "game/player/Strat_Player.h"
#include "game/units/Strat_BaseGunnerEnemy.h"
#include "helpers/HudWalk.h"
#include "helpers/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace strat {
namespace {

struct CampaignLevel {
    testing::TempDir saves;
    std::unique_ptr<World> world;

    // Opens mission 1's level `index` from the launch scene, with consent, the levels before it
    // won and its regions up to `lastCompletedRegion` taken in the record.
    bool Open(int index, const std::string& scene, int lastCompletedRegion = -1) {
        {
            PreferenceStore disk(saves.path() / "prefs.json");
            disk.SetString("playerdata",
                           R"({"PrivacyAgreed":1,"lastCompletedMission":-1,"lastCompletedLevel":)" +
                               std::to_string(index - 1) + R"(,"lastCompletedRegion":)" +
                               std::to_string(lastCompletedRegion) + "}");
            if (!disk.Save()) return false;
        }
        WorldConfig c;
        c.contentDir = STRAT_SOURCE_DIR "/content";
        c.saveDir = saves.path();
        world = std::make_unique<World>(c);
        world->System<RenderSystem>().SetScreenSize(540, 960);
        if (!world->LoadSceneNow("Launch")) return false;
        for (int i = 0; i < 60 && world->activeSceneName() != scene; ++i) Frames(1);
        Frames(2);
        return world->activeSceneName() == scene;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world->Step(1.0f / 60);
    }
    Strat_Player* player() const { return Strat_Player::Instance(*world); }
    bool WalkUpTo(float z) { return testing::WalkUpTo(*world, z); }
};

PlayerTriggerStartWave* StartOf(const Region& r) {
    SceneObject* o = r.object().Find("StartTrigger");
    return o ? o->GetComponent<PlayerTriggerStartWave>() : nullptr;
}

TEST(Mission1Levels, EachLevelListsItsRegionsAlongTheRoadAndPilesItsReward) {
    struct Case {
        const char* scene;
        size_t regions;
        bool bossAtTheEnd;
        bool winByButton;
        int flyOver; // the region a camera fly-over starts, or -1
    };
    const Case cases[] = {
        {"Mission1_Level1", 2, true, false, -1},
        {"Mission1_Level2", 3, true, false, -1},
        {"Mission1_Level3", 3, true, true, 1},
    };
    for (int index = 0; index < 3; ++index) {
        const Case& c = cases[index];
        SCOPED_TRACE(c.scene);
        CampaignLevel level;
        ASSERT_TRUE(level.Open(index, c.scene));
        GameSceneManager* manager = GameSceneManager::Instance();
        ASSERT_NE(manager, nullptr);
        ASSERT_EQ(manager->Regions.size(), c.regions);

        float lastZ = -1e9f;
        for (size_t i = 0; i < manager->Regions.size(); ++i) {
            SCOPED_TRACE(i);
            const Region* r = manager->Regions[i].get();
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->RegionID, int(i));
            ASSERT_NE(r->RegionWaves.get(), nullptr);
            EXPECT_FALSE(r->RegionWaves->Waves.empty());
            EXPECT_FALSE(r->EnemiesInRegion.empty());
            ASSERT_NE(r->FlagTriggerCollider.get(), nullptr);
            EXPECT_FALSE(r->FlagTriggerCollider->enabled()) << "the flag waits for the fight to be won";
            const FlagScript* flag = r->FlagTriggerCollider->object().GetComponent<FlagScript>();
            ASSERT_NE(flag, nullptr);
            EXPECT_EQ(flag->MyRegion.get(), r);
            const PlayerTriggerStartWave* start = StartOf(*r);
            ASSERT_NE(start, nullptr);
            EXPECT_EQ(start->MyRegion.get(), r);
            // A fly-over region's mark shows the fly-over, which starts the region at its end.
            EXPECT_EQ(start->Cutscene, int(i) == c.flyOver);
            if (start->Cutscene) {
                const ShowCameraAndEnableObjects* fly = nullptr;
                for (const Ref<SceneObject>& o : start->EnableObjects)
                    if (o && !o->activeSelf()) fly = o->GetComponent<ShowCameraAndEnableObjects>();
                ASSERT_NE(fly, nullptr);
                EXPECT_EQ(fly->MyRegion.get(), r);
            }
            // The start mark is on the road before the camp, the regions one after another.
            const float z = start->object().position().z;
            EXPECT_GT(z, lastZ);
            EXPECT_LT(z, r->FlagTriggerCollider->object().position().z);
            lastZ = r->FlagTriggerCollider->object().position().z;
        }
        const Region& last = *manager->Regions.back();
        EXPECT_EQ(last.RegionBossWalker.get() != nullptr, c.bossAtTheEnd);
        // The win sequence waits among the last region's objects shown at its capture.
        const GatherTroopsAndWin* win = nullptr;
        for (const Ref<SceneObject>& o : last.RegionAllyObjects)
            if (o && !o->activeSelf())
                if (auto* w = o->GetComponent<GatherTroopsAndWin>()) win = w;
        ASSERT_NE(win, nullptr);
        EXPECT_EQ(win->AutoChangeScene, !c.winByButton);

        const ScenesLoader* loader = ScenesLoader::Instance();
        ASSERT_NE(loader, nullptr);
        ASSERT_NE(loader->CurrentLevelData(), nullptr);
        std::vector<Strat_Res*> coins;
        level.world->FindComponents<Strat_Res>(coins);
        const SceneObject* pile = level.world->FindByPath("/StartingCoinsPile");
        ASSERT_NE(pile, nullptr);
        EXPECT_EQ(std::count_if(coins.begin(), coins.end(),
                                [&](const Strat_Res* coin) { return coin->object().parent() == pile; }),
                  loader->CurrentLevelData()->RewardCoins);
    }
}

// Straight up the road from the start: the character reaches region 0's mark, the countdown runs
// and the guards come to life.
TEST(Mission1Levels, WalkingUpTheRoadStartsTheFirstRegion) {
    for (int index = 0; index < 3; ++index) {
        const std::string scene = "Mission1_Level" + std::to_string(index + 1);
        SCOPED_TRACE(scene);
        CampaignLevel level;
        ASSERT_TRUE(level.Open(index, scene));
        const Region* r = GameSceneManager::Instance()->Regions.front().get();
        const float z = StartOf(*r)->object().position().z;
        ASSERT_TRUE(level.WalkUpTo(z));
        level.Frames(60 * 3);
        EXPECT_FALSE(StartOf(*r)->enabled()) << "the mark filled and started the region";
        for (const Ref<Strat_BaseGunnerEnemy>& guard : r->EnemiesInRegion) {
            ASSERT_NE(guard.get(), nullptr);
            EXPECT_TRUE(guard->enabled());
        }
    }
}

// The fortress's second camp: resumed after the first, the character walks up to the mark, the
// camera flies over the camp (its beacon lit) and back, and only then does the region start.
TEST(Mission1Levels, TheFortressFlyOverStartsItsRegionAtItsEnd) {
    CampaignLevel level;
    ASSERT_TRUE(level.Open(2, "Mission1_Level3", 0));
    const Region* r = GameSceneManager::Instance()->Regions[1].get();
    SceneObject* fly = level.world->FindByPath("/Region1/FlyOver");
    SceneObject* beacon = level.world->FindByPath("/Region1/Camp/Beacon");
    ASSERT_TRUE(fly && beacon);
    ASSERT_TRUE(level.WalkUpTo(StartOf(*r)->object().position().z));
    level.Frames(60);
    EXPECT_TRUE(fly->activeSelf());
    EXPECT_FALSE(r->EnemiesInRegion.front()->enabled()) << "the fight waits for the camera";
    bool lit = false;
    for (int i = 0; i < 60 * 8 && !r->EnemiesInRegion.front()->enabled(); ++i) {
        level.Frames(1);
        lit = lit || beacon->activeSelf();
    }
    EXPECT_TRUE(lit);
    EXPECT_TRUE(r->EnemiesInRegion.front()->enabled());
}

// Taking the last flag wins: the win screen shows 2 s later; Outpost goes on by itself, the
// Fortress waits for the Next button.
TEST(Mission1Levels, TakingTheLastFlagWinsTheLevel) {
    struct Case {
        int index;
        const char* scene;
        const char* next;
        bool byButton;
    };
    for (const Case& c : {Case{0, "Mission1_Level1", "Mission1_Level2", false},
                          Case{2, "Mission1_Level3", "Mission2_Level1", true}}) {
        SCOPED_TRACE(c.scene);
        CampaignLevel level;
        ASSERT_TRUE(level.Open(c.index, c.scene));
        GameSceneManager::Instance()->Regions.back()->RegionCaptured();
        level.Frames(60 * 2 + 10);
        Strat_LevelManager* manager = Strat_LevelManager::Instance(*level.world);
        ASSERT_NE(manager, nullptr);
        ASSERT_TRUE(manager->WinScreen->activeSelf());
        level.Frames(60 * 5);
        EXPECT_EQ(level.world->activeSceneName(), c.byButton ? c.scene : c.next);
        if (c.byButton) {
            SceneObject* next = level.world->FindByPath("/LevelHUD/Screens/WinScreen/Panel/NextButton");
            ASSERT_NE(next, nullptr);
            Vec3 corners[4];
            next->GetComponent<UiRect>()->GetWorldCorners(corners);
            const Vec2 at = (Vec2(corners[0]) + Vec2(corners[2])) * 0.5f;
            level.world->System<UiSystem>().InjectPointer(1, at, true);
            level.world->System<UiSystem>().InjectPointer(1, at, false);
            level.Frames(10);
            EXPECT_EQ(level.world->activeSceneName(), c.next);
        }
    }
}

} // namespace
} // namespace strat
