// What the level script does around the waves, on a small scene: a wave system with two waves
// of one enemy each, the heal hub with a healer, objects and a collider switched at the end, and
// a repair bay holding the shipped turret. Waves are ended by killing their members.
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "game/combat/Strat_HealthController.h"
#include "game/economy/Strat_PayZone.h"
#include "game/level/ActivateColliderOnWavesCompleted.h"
#include "game/level/DisableObjectOnWaveCompleted.h"
#include "game/level/EnableObjectOnWaveCompleted.h"
#include "game/level/EnemySpawner.h"
#include "game/level/MovePath.h"
#include "game/level/SpawnOnKey.h"
#include "game/level/Strat_HealOnEndWave.h"
#include "game/level/Strat_HealOnWaveEnd.h"
#include "game/level/Strat_LevelManager.h"
#include "game/level/Strat_RepairBay.h"
#include "game/level/Strat_WaveSystem.h"
#include "game/meta/GameManager.h"
#include "helpers/ShippedContent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace strat::testing {

// Marks copies of the debug spawner's template, to count them.
struct SpawnMark : Component {};

} // namespace strat::testing

STRAT_REGISTER_COMPONENT(strat::testing::SpawnMark)

namespace strat::testing {
namespace {

using HC = Strat_HealthController;
using Desc = Strat_WaveSystem::WaveEnemyDescriptor;
using Wave = Strat_WaveSystem::WaveDescriptor;
constexpr float kDt = 1.0f / 60.0f;

struct WaveScriptingTest : ::testing::Test {
    World world{test::ShippedContent()};
    SceneObject* enemy = world.CreateTemplate("Enemy");
    Strat_WaveSystem* waves = nullptr;
    Strat_HealOnEndWave* hub = nullptr;
    Strat_LevelManager* manager = nullptr;

    WaveScriptingTest() {
        world.CreateObject("GameManager")->AddComponent<GameManager>();
        manager = world.CreateObject("HUD")->AddComponent<Strat_LevelManager>();
        enemy->AddComponent<HC>()->Team = 1;
        auto* spawner = world.CreateObject("Spawner")->AddComponent<EnemySpawner>();
        spawner->SpawnPoint = world.CreateObject("SpawnPoint");
        auto* path = world.CreateObject("Path")->AddComponent<MovePath>();
        path->Points = {world.CreateObject("P0")};
        spawner->MovePath = path;
        Desc d;
        d.Enemy = enemy->GetComponent<HC>();
        d.Count = 1;
        d.FirstSpawnDelay = 0.1f;
        d.SpawnCooldown = 1;
        d.Spawner = spawner;
        waves = world.CreateObject("Waves")->AddComponent<Strat_WaveSystem>();
        waves->Waves = {Wave{{d}, {}}, Wave{{d}, {}}};
        waves->DowntimeTime = 0.5f;
        hub = world.CreateObject("HealHub")->AddComponent<Strat_HealOnEndWave>();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step(kDt);
    }
    // Runs until the wave at `id` has its member, then kills it; the wave ends in the next tick.
    void FightWave(int id) {
        for (int i = 0;
             i < 300 && !(waves->WaveID == id && waves->WaveInProgress && !waves->CurrentWave.empty()); ++i)
            Frames(1);
        ASSERT_EQ(waves->WaveID, id);
        ASSERT_EQ(waves->CurrentWave.size(), 1u);
        Frames(1); // the copy's own start
        waves->CurrentWave[0]->CurrentHealth = 0;
        Frames(1);
        ASSERT_FALSE(waves->WaveInProgress);
    }
    HC* Unit(const char* name, float max) {
        HC* hc = world.CreateObject(name)->AddComponent<HC>();
        hc->MaxHealth = max;
        return hc;
    }
    Strat_HealOnWaveEnd* Healer(HC* owner, float flat, float percent) {
        auto* h = owner->object().AddComponent<Strat_HealOnWaveEnd>();
        h->Owner = owner;
        h->HealFlat = flat;
        h->HealPercent = percent;
        return h;
    }
    Strat_RepairBay* Bay() {
        SceneObject* root = world.CreateObject("RepairBay");
        root->SetPosition({6, 0, 0});
        auto* bay = root->AddComponent<Strat_RepairBay>();
        bay->PayZone = world.CreateObject("PayZone", root)->AddComponent<Strat_PayZone>();
        bay->HoldPoint = world.CreateObject("HoldPoint", root);
        bay->HoldPoint->SetLocalPosition({0, 0, 3});
        bay->CostTag = world.CreateObject("CostTag", root);
        SceneObject* turret = world.Template("Turret");
        EXPECT_NE(turret, nullptr);
        bay->SpawnTemplate = turret ? turret->GetComponent<HC>() : nullptr;
        return bay;
    }
    static void Kill(HC& hc) {
        Strat_DamageInstance hit;
        hit.Damage = hc.MaxHealth * 2;
        hc.DealDamage(hit);
    }
};

TEST_F(WaveScriptingTest, AHealerHealsAtEveryFoughtWaveEndAndBeforeTheEndOfAllWaves) {
    HC* owner = Unit("Owner", 200);
    Healer(owner, 10, 25);
    std::vector<float> atEnd; // the owner's health when the end of all waves is heard
    waves->OnAllWavesCompleted.Add([&] { atEnd.push_back(owner->CurrentHealth); });
    Frames(1);
    owner->CurrentHealth = 20;

    FightWave(0);
    EXPECT_FLOAT_EQ(owner->CurrentHealth, 80); // 10 + 25% of 200
    EXPECT_TRUE(atEnd.empty());
    FightWave(1);
    EXPECT_FLOAT_EQ(owner->CurrentHealth, 140); // once more, not twice, at the last
    ASSERT_EQ(atEnd.size(), 1u);
    EXPECT_FLOAT_EQ(atEnd[0], 140);
    EXPECT_TRUE(waves->WavesEnded);
}

TEST_F(WaveScriptingTest, TheLastWaveSwitchesObjectsAndACollider) {
    SceneObject* shown = world.CreateObject("Bridge");
    shown->SetActive(false);
    SceneObject* hidden = world.CreateObject("Barrier");
    auto* flag = world.CreateObject("Flag")->AddComponent<BoxCollider>();
    flag->IsTrigger = true;
    flag->SetEnabled(false);
    SceneObject* script = world.CreateObject("Script");
    script->AddComponent<EnableObjectOnWaveCompleted>()->ToEnable = {shown, nullptr};
    script->AddComponent<DisableObjectOnWaveCompleted>()->ToDisable = {hidden};
    script->AddComponent<ActivateColliderOnWavesCompleted>()->ToEnable = flag;
    Frames(1);

    FightWave(0);
    EXPECT_FALSE(shown->activeSelf());
    EXPECT_TRUE(hidden->activeSelf());
    EXPECT_FALSE(flag->enabled());
    FightWave(1);
    EXPECT_TRUE(shown->activeSelf());
    EXPECT_FALSE(hidden->activeSelf());
    EXPECT_TRUE(flag->enabled());
}

TEST_F(WaveScriptingTest, AForcedEndSwitchesObjectsButNeitherHealsNorTouchesTheRepairBay) {
    SceneObject* shown = world.CreateObject("Bridge");
    shown->SetActive(false);
    world.CreateObject("Script")->AddComponent<EnableObjectOnWaveCompleted>()->ToEnable = {shown};
    HC* owner = Unit("Owner", 200);
    Healer(owner, 10, 25);
    Strat_RepairBay* bay = Bay();
    Frames(1);
    owner->CurrentHealth = 20;
    HC* turret = bay->SHC.get();
    ASSERT_NE(turret, nullptr);
    Kill(*turret);
    turret->object().SetPosition({-20, 0, -20});
    Frames(1);

    waves->ForceComplete();
    Frames(1);
    EXPECT_TRUE(shown->activeSelf());
    EXPECT_FLOAT_EQ(owner->CurrentHealth, 20);
    EXPECT_EQ(turret->object().position(), Vec3(-20, 0, -20));
}

TEST_F(WaveScriptingTest, TheRepairBayRebuildsItsTurretForItsPrice) {
    Strat_RepairBay* bay = Bay();
    Strat_PayZone* zone = bay->PayZone.get();
    const Vec3 hold = bay->HoldPoint->position();
    Frames(1);
    // The first unit is free: it stands at the hold point, the zone is shut, the tag hidden.
    HC* first = bay->SHC.get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->object().position(), hold);
    EXPECT_FALSE(zone->enabled());
    EXPECT_FALSE(bay->CostTag->activeSelf());
    ASSERT_TRUE(zone->FilledAction);

    FightWave(0); // a wave end with the unit alive leaves it where it stands
    first->object().SetPosition(hold + Vec3(2, 0, 0));
    Frames(1);
    EXPECT_EQ(first->object().position(), hold + Vec3(2, 0, 0));

    Kill(*first);
    first->object().SetPosition({-20, 0, -20}); // the wreck pushed away
    Frames(1);
    EXPECT_TRUE(bay->CostTag->activeSelf());
    EXPECT_TRUE(zone->enabled());
    EXPECT_EQ(zone->FilledIn, 0);

    FightWave(1);
    EXPECT_EQ(first->object().position(), hold); // the wreck back in its bay

    zone->FilledIn = zone->Cost;
    zone->FilledAction();
    Frames(1);
    HC* second = bay->SHC.get();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_FALSE(first->object().activeSelf());
    EXPECT_EQ(second->object().position(), hold);
    EXPECT_GT(second->PercentHealth(), 0);
    EXPECT_FALSE(zone->enabled());
    EXPECT_EQ(zone->FilledIn, 0);
    EXPECT_FALSE(bay->CostTag->activeSelf());
}

// Whichever side of a subscription goes first, the other is left with nothing to call.
TEST_F(WaveScriptingTest, ListenersAndTheirSourcesMayGoInAnyOrder) {
    SceneObject* shown = world.CreateObject("Bridge");
    shown->SetActive(false);
    SceneObject* script = world.CreateObject("Script");
    script->AddComponent<EnableObjectOnWaveCompleted>()->ToEnable = {shown};
    Strat_RepairBay* bay = Bay();
    HC* owner = Unit("Owner", 200);
    Strat_HealOnWaveEnd* healer = Healer(owner, 10, 0);
    HC* orphanOwner = Unit("OrphanOwner", 100);
    auto* orphan = world.CreateObject("OrphanHealer")->AddComponent<Strat_HealOnWaveEnd>();
    orphan->Owner = orphanOwner;
    orphan->HealFlat = 10;
    Frames(1);
    owner->CurrentHealth = 20;
    ASSERT_FALSE(waves->OnWaveEnded.Empty());
    ASSERT_FALSE(waves->OnAllWavesCompleted.Empty());

    world.Destroy(&bay->object());         // the repair bay leaves the wave system's list
    world.Destroy(healer);                 // and the healer the hub's
    world.Destroy(script);                 // a switch goes, its handler stays harmless
    world.Destroy(&orphanOwner->object()); // a healer's owner goes before it
    Frames(1);
    EXPECT_TRUE(waves->OnWaveEnded.Empty());
    FightWave(0);
    FightWave(1);
    EXPECT_FLOAT_EQ(owner->CurrentHealth, 20);
    EXPECT_FALSE(shown->activeSelf());
    EXPECT_EQ(orphan->Owner.get(), nullptr);

    // The sources go first: the bay's and healer's removals find nothing left to touch.
    Strat_RepairBay* late = Bay();
    auto* lateHealer = world.CreateObject("LateHealer")->AddComponent<Strat_HealOnWaveEnd>();
    Frames(1);
    world.Destroy(&waves->object());
    world.Destroy(&hub->object());
    Frames(1);
    world.Destroy(&late->object());
    world.Destroy(lateHealer);
    Frames(1);
}

TEST_F(WaveScriptingTest, TheDebugKeySpawnsOneCopyHoweverOftenItIsPressed) {
    SceneObject* templ = world.CreateTemplate("Crate");
    templ->AddComponent<SpawnMark>();
    templ->SetPosition({3, 0, 4});
    world.CreateObject("Spawner")->AddComponent<SpawnOnKey>()->SpawnTemplate = templ;
    auto press = [&] {
        world.input().SetKey(Key::A, true);
        Frames(1);
        world.input().SetKey(Key::A, false);
        Frames(1);
    };
    auto copies = [&] {
        std::vector<SpawnMark*> all;
        world.FindComponents(all);
        return all;
    };
    press(); // not a debug level: nothing
    EXPECT_TRUE(copies().empty());

    manager->Debug = true;
    for (int i = 0; i < 4; ++i) press();
    const std::vector<SpawnMark*> made = copies();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->object().position(), Vec3(3, 0, 4));
}

} // namespace
} // namespace strat::testing
