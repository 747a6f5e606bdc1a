// The shipped units in a fight: ten walkers and two vehicles come out of the enemy pool onto one
// path, as a wave would send them, into two turrets and a tower. Every enemy dies or reaches the
// path's end; afterwards no endless sound is left and the pool holds every copy again.
#include "UnitsScene.h"

#include "game/level/MovePath.h"

namespace strat {
namespace {

using testing::HC;
using testing::UnitsScene;
using ToolBox::PoolType;

TEST(UnitsFight, WalkersAndVehiclesWalkAPathIntoTurretsAndEveryoneIsAccountedFor) {
    UnitsScene s(true);
    s.Ground(70);
    s.Bake();
    SceneObject* pathObj = s.world.CreateObject("Path");
    auto* path = pathObj->AddComponent<MovePath>();
    for (Vec3 p : {Vec3(-6, 0, -28), Vec3(0, 0, -10), Vec3(0, 0, 10), Vec3(4, 0, 28)}) {
        SceneObject* point = s.world.CreateObject("Point", pathObj);
        point->SetPosition(p);
        path->Points.push_back(point);
    }
    ASSERT_EQ(path->GetPath().size(), 4u);
    std::vector<HC*> turrets;
    for (auto [name, at] : {std::pair{"Turret", Vec3(-5, 0, 6)}, std::pair{"Turret", Vec3(5, 0, 6)},
                            std::pair{"TowerTurret", Vec3(0, 0, 16)}}) {
        SceneObject* t = s.world.Instantiate(*s.world.Template(name), at, math::Euler(0, 180, 0));
        turrets.push_back(t->GetComponentInChildren<HC>());
    }
    SceneObject* walkerT = s.world.Template("EnemyWalker");
    SceneObject* vehicleT = s.world.Template("EnemyVehicle");
    ASSERT_TRUE(walkerT && vehicleT);

    // A wave's spawning: one enemy every half second, a vehicle after every fifth walker.
    std::vector<SceneObject*> enemies;
    auto spawn = [&](SceneObject* templ, float damage, float health) {
        const Vec3 at = path->GetPath().front() + Vec3(float(enemies.size() % 3) - 1, 0, 0);
        SceneObject* o = s.Pools().Spawn(PoolType::Enemies, templ, at, Quat(1, 0, 0, 0));
        auto* w = o->GetComponent<IWaveSpawnable>();
        EXPECT_TRUE(w);
        w->SpawnAtPoint(at);
        w->SetPath(path->GetPath());
        w->SetDamage(damage);
        w->SetHealth(health);
        enemies.push_back(o);
    };
    for (int i = 0; i < 12; ++i) {
        if (i == 5 || i == 11)
            spawn(vehicleT, 2, 200);
        else
            spawn(walkerT, 2, 60);
        s.Seconds(0.5f);
    }
    auto over = [&](SceneObject* o) {
        const HC* hc = o->GetComponent<HC>();
        if (hc->PercentHealth() <= 0) return true;
        // At the last point they jostle for room: near it counts as there.
        const bool nearEnd = glm::distance(o->position(), path->GetPath().back()) < 4;
        if (auto* g = o->GetComponent<Strat_BaseGunnerEnemy>())
            return g->pthid >= int(g->TrgPoint.size()) ||
                   (nearEnd && g->pthid == int(g->TrgPoint.size()) - 1);
        auto* v = o->GetComponent<Strat_Automobile_Carier>();
        return v->pthid >= int(v->TrgPoint.size());
    };
    int walkingSounds = 0;
    const float t = s.Until(120, [&] {
        walkingSounds = std::max(walkingSounds, UnitsScene::EndlessSounds());
        return std::all_of(enemies.begin(), enemies.end(), over);
    });
    ASSERT_LT(t, 120) << "the fight never ended";
    EXPECT_GE(walkingSounds, 5) << "the walkers were heard";
    int dead = 0, arrived = 0;
    for (SceneObject* o : enemies) {
        const bool isDead = o->GetComponent<HC>()->PercentHealth() <= 0;
        dead += isDead;
        arrived += !isDead;
    }
    EXPECT_GT(dead, 0) << "the turrets killed some";
    std::printf(
        "enemies dead %d, at the end %d, turrets standing %d, in %.1f s\n", dead, arrived,
        int(std::count_if(turrets.begin(), turrets.end(), [](HC* h) { return h->PercentHealth() > 0; })),
        double(t));
    // The base takes in the ones that made it; the dead go home 14 s after they fell.
    for (SceneObject* o : enemies)
        if (o->GetComponent<HC>()->PercentHealth() > 0) s.Pools().Despawn(PoolType::Enemies, o);
    s.Seconds(15);
    EXPECT_EQ(UnitsScene::EndlessSounds(), 0);
    ToolBox::Pool& pool = s.Pools().pools.at(int(PoolType::Enemies));
    EXPECT_EQ(pool.cachedObjects[walkerT->instanceId()].size(), 10u);
    EXPECT_EQ(pool.cachedObjects[vehicleT->instanceId()].size(), 2u);
    EXPECT_EQ(pool.cachedIds.size(), 12u) << "no copy was made beyond the twelve";
}

} // namespace
} // namespace strat
