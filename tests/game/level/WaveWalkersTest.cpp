// The shipped walker sent by a wave: it comes out of the enemy pool with the wave's health and
// walks the spawner's path; a corpse back in the pool comes out of it again alive for the next
// wave.
#include "tests/game/units/UnitsScene.h"

#include "game/level/EnemySpawner.h"
#include "game/level/MovePath.h"
#include "game/level/Strat_WaveSystem.h"

namespace strat {
namespace {

using testing::HC;
using testing::UnitsScene;
using Desc = Strat_WaveSystem::WaveEnemyDescriptor;
using Wave = Strat_WaveSystem::WaveDescriptor;

TEST(WaveWalkers, AWalkerWalksTheSpawnerPathAndComesBackFromThePoolForTheNextWave) {
    UnitsScene s(true);
    s.Ground(60);
    s.Bake();
    SceneObject* walker = s.world.Template("EnemyWalker");
    ASSERT_TRUE(walker);

    auto* spawner = s.world.CreateObject("Spawner")->AddComponent<EnemySpawner>();
    spawner->SpawnPoint = s.world.CreateObject("SpawnPoint");
    spawner->SpawnPoint->SetPosition({0, 0, -10});
    auto* path = s.world.CreateObject("Path")->AddComponent<MovePath>();
    for (Vec3 p : {Vec3(0, 0, -10), Vec3(0, 0, 10)}) {
        SceneObject* point = s.world.CreateObject("Point");
        point->SetPosition(p);
        path->Points.push_back(point);
    }
    spawner->MovePath = path;

    Desc d;
    d.Enemy = walker->GetComponent<HC>();
    d.Count = 1;
    d.Health = 30;
    d.Damage = 3;
    d.Spawner = spawner;
    SceneObject* o = s.world.CreateObject("Waves");
    o->SetActive(false);
    auto* w = o->AddComponent<Strat_WaveSystem>();
    w->Waves = {Wave{{d}, {}}, Wave{{d}, {}}};
    w->DowntimeTime = 16; // past the corpse's 14 s back to the pool
    o->SetActive(true);
    s.Seconds(0.2f);

    ASSERT_EQ(w->WaveMemberCount(), 1);
    HC* first = w->CurrentWave[0].get();
    ASSERT_TRUE(first);
    ToolBox::PoolType key{};
    EXPECT_TRUE(s.Pools().KeyOf(first->object(), key));
    EXPECT_EQ(key, ToolBox::PoolType::Enemies);
    EXPECT_EQ(first->MaxHealth, 30);
    const float startZ = first->object().position().z;
    s.Seconds(3);
    EXPECT_GT(first->object().position().z, startZ + 2) << "walks towards the path's end";

    Strat_DamageInstance kill;
    kill.Damage = 1000;
    first->DealDamage(kill);
    s.Seconds(0.1f);
    EXPECT_EQ(w->WaveID, 1);
    s.Seconds(16.5f);
    ASSERT_TRUE(w->WaveInProgress);
    ASSERT_EQ(w->WaveMemberCount(), 1);
    HC* second = w->CurrentWave[0].get();
    EXPECT_EQ(second, first) << "the pooled corpse is sent again";
    EXPECT_TRUE(second->Alive);
    EXPECT_EQ(second->PercentHealth(), 1);
    EXPECT_EQ(w->WaveMembersAlive(), 1);
}

} // namespace
} // namespace strat
