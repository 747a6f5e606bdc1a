// The level's start from the saved record: regions already taken, the character's place, the
// carried gold and units, the pile of starting coins; and a capture carried over to the next
// launch.
#include "tests/game/level/RegionScene.h"

#include "engine/platform/Prefs.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiSystem.h"
#include "game/economy/Strat_Res.h"
#include "game/economy/Strat_ResCollector.h"
#include "game/level/RoadLine.h"
#include "game/level/Strat_UIConditionSlider.h"
#include "game/meta/GameSceneManager.h"
#include "game/meta/PlayerData.h"
#include "game/meta/ScenesLoader.h"
#include "game/player/Strat_Pickable.h"
#include "game/player/Strat_Player.h"
#include "helpers/HudWalk.h"
#include "helpers/TempDir.h"

#include <algorithm>
#include <memory>

namespace strat {
namespace {

using testing::HC;
using testing::UnitsScene;

// Checks how a level starts from the saved record and what a capture writes back to it. The first
// two tests build small scenes by hand and keep the manager's object inactive until its fields are
// set. The others run the shipped RegionsTest through RegionsLevel: Store puts a record on disk,
// Launch opens a World on that folder, and the helpers step the world and read its state. The save
// folder outlives each World, which is how a second launch sees what the first one saved.
TEST(GameSceneManager, ResumesInTheRegionBeforeTheLastWhenTheLastWasTaken) {
    UnitsScene s(true);
    s.Ground(80);
    s.Bake();
    SceneObject* character = s.world.Instantiate(*s.world.Template("Character"), {0, 0, 0}, Quat(1, 0, 0, 0));
    // 3 is the last index of the four regions made below, so the record says the whole level was
    // taken.
    PlayerData::CurrentData(s.world)->lastCompletedRegion = 3;
    SceneObject* o = s.world.CreateObject("GameSceneManager");
    // Held inactive until all four regions are in the list, so that the manager starts with the
    // complete level.
    o->SetActive(false);
    auto* manager = o->AddComponent<GameSceneManager>();
    std::vector<Region*> regions;
    for (int i = 0; i < 4; ++i) {
        auto* r = s.world.CreateObject("Region")->AddComponent<Region>();
        SceneObject* w = s.world.CreateObject("Waves");
        w->SetActive(false);
        r->RegionWaves = w->AddComponent<Strat_WaveSystem>();
        r->PlayerBase = s.world.CreateObject("Base");
        r->PlayerStartPoint = s.world.CreateObject("Start");
        r->PlayerStartPoint->SetPosition({float(i) * 5, 0, 10});
        manager->Regions.emplace_back(r);
        regions.push_back(r);
    }
    o->SetActive(true);
    s.Frames(2);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(regions[size_t(i)]->RegionID, i);
        // With record 3 the last region is open again: 0, 1 and 2 are captured and 3 is not. The
        // bases of regions 2 and 3 are shown, and the character stands at region 2's start, x = 2
        // * 5 = 10.
        EXPECT_EQ(regions[size_t(i)]->captured(), i < 3);
        EXPECT_EQ(regions[size_t(i)]->PlayerBase->activeSelf(), i >= 2);
    }
    EXPECT_NEAR(glm::distance(character->position(), Vec3(10, 0, 10)), 0, 0.1f) << "at region 2's start";
}

// The pile is a pyramid: 5 x 5, then 4 x 4 shifted by half a spacing, and so on.
TEST(GameSceneManager, ThePileOfStartingCoinsIsTheLevelsRewardInLayers) {
    // The coins field is the expected pile size. It is not compared for the reward of 1000000000,
    // where kMaxCoins is the expected count instead.
    struct Case {
        bool loader;
        int reward;
        size_t coins;
    };
    for (Case c : {Case{true, 30, 30}, Case{true, 0, 0}, Case{false, 30, 0}, Case{true, 1000000000, 1}}) {
        SCOPED_TRACE(c.reward);
        UnitsScene s(true);
        if (c.loader) {
            SceneObject* l = s.world.CreateObject("ScenesLoader");
            l->SetActive(false);
            auto* loader = l->AddComponent<ScenesLoader>();
            loader->SetEnabled(false); // no start: it would open a level
            loader->missions = {MissionData{{LevelData{"Level", c.reward}}}};
            l->SetActive(true);
        }
        SceneObject* pile = s.world.CreateObject("Pile");
        pile->SetPosition({10, 0, 0});
        // Stands for a coin put into the pile by hand. It has to be switched off, and the count
        // below takes active children only, so it is left out.
        SceneObject* placed = s.world.CreateObject("Placed", pile);
        SceneObject* o = s.world.CreateObject("GameSceneManager");
        o->SetActive(false);
        auto* manager = o->AddComponent<GameSceneManager>();
        manager->CoinsTemplate = s.world.Template("Coin");
        manager->StartingCoinsPile = pile;
        o->SetActive(true);
        s.Frames(1);
        EXPECT_FALSE(placed->activeSelf()) << "the designer's coins are put away";
        std::vector<SceneObject*> coins;
        for (SceneObject* child : pile->children())
            if (child->activeSelf()) coins.push_back(child);
        if (c.reward == 1000000000) {
            EXPECT_EQ(coins.size(), size_t(GameSceneManager::kMaxCoins));
            continue;
        }
        ASSERT_EQ(coins.size(), c.coins);
        // Only 30 coins fill one layer and start the next: 5 x 5 = 25 on the ground and 5 above,
        // so the positions are checked for that pile alone.
        if (c.coins != 30) continue;
        for (size_t i = 0; i < 25; ++i) EXPECT_FLOAT_EQ(coins[i]->localPosition().y, 0);
        // Index 24 ends the first layer in its far corner: four steps of 0.9 make 3.6 along both x
        // and z.
        EXPECT_NEAR(glm::distance(coins[24]->localPosition(), Vec3(3.6f, 0, 3.6f)), 0, 1e-4);
        // Index 25 opens the second layer, half a spacing (0.45) in on both axes and 0.1 up.
        EXPECT_NEAR(glm::distance(coins[25]->localPosition(), Vec3(0.45f, 0.1f, 0.45f)), 0, 1e-4);
        // x runs fastest. Indices 25 to 28 fill the first row of four, so 29 goes back to x = 0.45
        // and one row on, z = 0.45 + 0.9 = 1.35.
        EXPECT_NEAR(glm::distance(coins[29]->localPosition(), Vec3(0.45f, 0.1f, 1.35f)), 0, 1e-4);
    }
}

// ---- the shipped test level, started from a stored record ----

struct RegionsLevel {
    // Declared before the world, so it is destroyed after it and the folder is still there while
    // the world closes.
    testing::TempDir saves;
    std::unique_ptr<World> world;

    // Writes the record as a string under "playerdata" in prefs.json. Call it before Launch,
    // because a running world holds the folder.
    void Store(const std::string& record) {
        PreferenceStore disk(saves.path() / "prefs.json");
        disk.SetString("playerdata", record);
        ASSERT_TRUE(disk.Save());
    }
    // Returns false if the scene is refused. Pointers taken from the previous world are dead after
    // this call, so look objects up again.
    bool Launch() {
        world.reset(); // a world holds its save folder
        WorldConfig c;
        c.contentDir = STRAT_SOURCE_DIR "/content";
        c.saveDir = saves.path();
        world = std::make_unique<World>(c);
        world->System<RenderSystem>().SetScreenSize(540, 960);
        if (!world->LoadSceneNow("RegionsTest")) return false;
        Frames(2);
        return true;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world->Step(1.0f / 60);
    }
    // The added half rounds to the nearest frame, so a product that lands just under a whole
    // number does not lose one.
    void Seconds(float s) { Frames(int(s * 60 + 0.5f)); }
    bool WalkUpTo(float z) { return testing::WalkUpTo(*world, z); }
    // A wrong path is recorded as a failure that names it, and null is still returned.
    SceneObject* Find(const std::string& path) const {
        SceneObject* o = world->FindByPath(path);
        EXPECT_TRUE(o) << path;
        return o;
    }
    Region* region(int i) const { return Find("/Region" + std::to_string(i))->GetComponent<Region>(); }
    Strat_Player* player() const { return Strat_Player::Instance(*world); }
    int Gold() const { return player()->GetComponent<Strat_ResCollector>()->ResCount(Strat_ResEnum::gold); }
    size_t Carried() const { return player()->GetAllPickables().size(); }
    // Coins with a holder are left out, so this and Gold() can be added up without counting a coin
    // twice.
    size_t LyingCoins() const {
        std::vector<Strat_Res*> coins;
        world->FindComponents<Strat_Res>(coins);
        return size_t(
            std::count_if(coins.begin(), coins.end(), [](const Strat_Res* c) { return !c->Holder(); }));
    }
    // The record held by the running game, not read back from prefs.json.
    PlayerData& Record() const { return *PlayerData::CurrentData(*world); }
};

TEST(GameSceneManager, TheLevelStartsFromTheRecordAsStoredWithinTheLevelsBounds) {
    struct Case {
        const char* record;
        bool fresh;
        size_t coins; // besides the pile's
        size_t units;
        std::vector<int> saved; // what the carried list stores back
    };
    // The third record is out of range throughout: -5 coins give none, and unit indices -1 and 99
    // are dropped both from the carried units and from the list stored back. In the last one, 7 is
    // cut to region 1, so only region 0 counts as captured.
    const Case cases[] = {
        // Carried into a fresh level (after a win or a full restart) the units come along.
        {R"({"PrivacyAgreed":1,"lastCompletedRegion":-1,"SoldiersInBox":[0,0]})", true, 0, 2, {0, 0}},
        {R"({"PrivacyAgreed":1,"lastCompletedRegion":0,"CoinsInScene":4,"SoldiersInBox":[0]})",
         false,
         4,
         1,
         {0}},
        {R"({"PrivacyAgreed":1,"lastCompletedRegion":0,"CoinsInScene":-5,"SoldiersInBox":[-1,99]})",
         false,
         0,
         0,
         {}},
        // A region past the level's two is the last, whose capture is played again from region 0.
        {R"({"PrivacyAgreed":1,"lastCompletedRegion":7,"CoinsInScene":1000000000})",
         false,
         size_t(GameSceneManager::kMaxCoins),
         0,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        RegionsLevel level;
        level.Store(c.record);
        ASSERT_TRUE(level.Launch());
        level.Seconds(0.5f);
        EXPECT_EQ(level.Find("/StartingBase")->activeSelf(), c.fresh);
        EXPECT_EQ(level.Find("/StartingCoinsPile")->activeSelf(), c.fresh);
        EXPECT_EQ(level.region(0)->captured(), !c.fresh);
        EXPECT_FALSE(level.region(1)->captured());
        EXPECT_EQ(level.Carried(), c.units);
        // Opened on its own, the level has no loader and so no reward to pile up.
        EXPECT_EQ(level.LyingCoins() + size_t(level.Gold()), c.coins);
        const RoadLine* road = level.Find("/RoadLine")->GetComponent<RoadLine>();
        EXPECT_EQ(road->regionIndex, c.fresh ? 0 : 2) << "the road's start keeps the captured region's line";
        EXPECT_FALSE(road->green);
        // Rebuilds the list from the units carried now, so the comparison does not merely read
        // back the stored text.
        GameSceneManager::Instance()->SaveBoxedSoldiers();
        EXPECT_EQ(level.Record().SoldiersInBox, c.saved);
    }
}

// The capture is called directly, without a fight. A living character's gold replaces the stored
// 7, and here it carries 0; with the character dead the 7 has to stay.
TEST(GameSceneManager, ACaptureWhileTheCharacterIsDeadKeepsTheStoredCoins) {
    for (bool dead : {false, true}) {
        SCOPED_TRACE(dead);
        RegionsLevel level;
        level.Store(R"({"PrivacyAgreed":1,"CoinsInScene":7})");
        ASSERT_TRUE(level.Launch());
        if (dead) testing::RegionScene::Kill(level.player()->MyHealthController.get());
        level.Frames(1);
        level.region(0)->RegionCaptured();
        EXPECT_EQ(level.Record().lastCompletedRegion, 0);
        EXPECT_EQ(level.Record().CoinsInScene, dead ? 7 : 0);
    }
}

// Played until the first region is taken, quit, launched again: the level resumes there.
TEST(GameSceneManager, ACapturedRegionIsWhereTheNextLaunchResumes) {
    RegionsLevel level;
    level.Store(R"({"PrivacyAgreed":1})");
    ASSERT_TRUE(level.Launch());
    World& w = *level.world;
    // Three coins and a soldier to carry.
    for (int i = 0; i < 3; ++i) w.Instantiate(*w.Template("Coin"), {0.5f * float(i), 0, 1}, Quat(1, 0, 0, 0));
    auto* soldier = w.Instantiate(*w.Template("PickableSoldier"), {-3, 0, 0}, Quat(1, 0, 0, 0))
                        ->GetComponent<Strat_Pickable>();
    level.Seconds(1.5f);
    soldier->Pickup();
    ASSERT_EQ(level.Gold(), 3);

    // Walk onto the start mark and stand there.
    ASSERT_TRUE(level.WalkUpTo(5.5f));
    level.Seconds(0.7f);
    Region* region = level.region(0);
    Strat_WaveSystem* waves = region->RegionWaves.get();
    // The fight, with a gun that never misses.
    for (int i = 0; i < 60 * 30 && !waves->WavesEnded; ++i) {
        // Both lists are read afresh each frame, so enemies that turn up later are hit too. An
        // entry counts once it has started and has health left.
        for (const auto& g : region->EnemiesInRegion)
            if (g && g->Owner->started() && g->Owner->PercentHealth() > 0)
                testing::RegionScene::Kill(g->Owner.get());
        for (const auto& e : waves->CurrentWave)
            if (e && e->started() && e->PercentHealth() > 0) testing::RegionScene::Kill(e.get());
        level.Frames(1);
    }
    ASSERT_TRUE(waves->WavesEnded);
    level.Frames(2);
    EXPECT_TRUE(region->FlagTriggerCollider->enabled());
    // Up the road to the flag.
    ASSERT_TRUE(level.WalkUpTo(17.5f));
    const FlagScript* flag = level.Find("/Region0/Flag")->GetComponent<FlagScript>();
    for (int i = 0; i < 60 * 3 && !flag->Captured; ++i) level.Frames(1);
    ASSERT_TRUE(flag->Captured);
    ASSERT_TRUE(region->captured());
    // The amount is kept because it may exceed the three coins laid out; the relaunch must give
    // back exactly this number.
    const int gold = level.Gold();
    EXPECT_GE(gold, 3);
    EXPECT_EQ(level.Record().lastCompletedRegion, 0);
    EXPECT_EQ(level.Record().CoinsInScene, gold);
    EXPECT_EQ(level.Record().SoldiersInBox, std::vector<int>{0});
    const Strat_LevelManager* hud = Strat_LevelManager::Instance(w);
    level.Seconds(0.5f);
    EXPECT_GT(hud->conditionSlider->targetSliderValue, 0) << "the slider moves on";

    // There is no Store here: the second launch has only what the first run left on disk. The
    // region, waves, flag and hud pointers are dead from this line on.
    ASSERT_TRUE(level.Launch());
    // Leaves time to gather the stored coins, since Gold() counts only what is carried.
    level.Seconds(1.5f);
    EXPECT_FALSE(level.Find("/StartingCoinsPile")->activeSelf());
    EXPECT_FALSE(level.Find("/StartingBase")->activeSelf());
    EXPECT_TRUE(level.region(0)->captured());
    EXPECT_FALSE(level.region(1)->captured());
    EXPECT_FALSE(level.Find("/Region0/StartTrigger")->activeSelf());
    // Region 0 was the last one taken, so its own start point is where the character must stand,
    // within half a unit.
    EXPECT_NEAR(
        glm::distance(level.player()->object().position(), level.Find("/Region0/PlayerStart")->position()), 0,
        0.5f);
    EXPECT_EQ(level.Gold(), gold);
    EXPECT_EQ(level.Carried(), 1u);
}

} // namespace
} // namespace strat
