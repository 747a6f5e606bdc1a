#pragma once
// A region built in code on walkable ground: its wave system (inactive, as levels place it),
// guards and bosses copied from the shipped walker and switched off, a base-attack path, a flag
// and the level's HUD for the banner.
#include "engine/ui/UiText.h"
#include "game/level/EnemySpawner.h"
#include "game/level/FlagScript.h"
#include "game/level/MovePath.h"
#include "game/level/Region.h"
#include "game/level/Strat_LevelManager.h"
#include "game/level/Strat_WaveSystem.h"
#include "tests/game/units/UnitsScene.h"

namespace strat::testing {

struct RegionScene : UnitsScene {
    Region* region = nullptr;
    Strat_WaveSystem* waves = nullptr;
    Strat_LevelManager* hud = nullptr;

    RegionScene() : UnitsScene(true) {
        Ground(80);
        Bake();
        if (SceneObject* t = world.Template("LevelHUD"))
            hud = world.Instantiate(*t)->GetComponent<Strat_LevelManager>();
        SceneObject* w = world.CreateObject("Waves");
        w->SetActive(false);
        waves = w->AddComponent<Strat_WaveSystem>();
        region = world.CreateObject("Region")->AddComponent<Region>();
        region->RegionWaves = waves;
        auto* path = world.CreateObject("AttackPath")->AddComponent<MovePath>();
        for (Vec3 p : {Vec3(0, 0, 10), Vec3(0, 0, -10)}) {
            SceneObject* point = world.CreateObject("Point");
            point->SetPosition(p);
            path->Points.push_back(point);
        }
        region->BaseAttackPath = path;
    }

    // A shipped walker placed switched off, as guards and bosses are.
    Strat_BaseGunnerEnemy* Walker(const char* name, Vec3 at, bool active = true) {
        SceneObject* t = world.Template("EnemyWalker");
        EXPECT_TRUE(t);
        if (!t) return nullptr;
        SceneObject* o = world.Instantiate(*t, at, Quat(1, 0, 0, 0));
        o->SetName(name);
        auto* e = o->GetComponent<Strat_BaseGunnerEnemy>();
        e->SetEnabled(false);
        o->GetComponent<HC>()->SetEnabled(false);
        o->SetActive(active);
        return e;
    }
    // A wave of one premade enemy, enough for the wave to count.
    void AddWave() {
        Strat_WaveSystem::WaveDescriptor wave;
        HC* e = Actor("Premade", 1, {20, 0, 20});
        e->object().SetActive(false);
        wave.premadeEnemies.emplace_back(e);
        waves->Waves.push_back(wave);
    }
    static void Kill(HC* hc) {
        Strat_DamageInstance kill;
        kill.Damage = 1e5f;
        hc->DealDamage(kill);
    }
    std::string Banner() const {
        const UiText* t = hud ? hud->waveNumText.get() : nullptr;
        return t ? t->Text : "";
    }
};

} // namespace strat::testing
