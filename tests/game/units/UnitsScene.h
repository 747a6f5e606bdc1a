/*
 * Builds a small world in code and steps it by hand, so that a fight can be checked without a
 * level or a real-time loop. The constructor sets up what units depend on: the game manager,
 * sounds, the "Unit" animation controller and the bullet template. The builders stack on one
 * another: Actor makes a body, Sight and Gun hang on it, Shooter wires the three to a unit
 * component, and Turret, Gunner and Vehicle start from there. Walking units need Ground and then
 * Bake before they are built. Nothing moves until Frames, Seconds or Until steps the world.
 */
#pragma once
// Small fights built in code: flat walkable ground, a pool manager, a sound manager with the
// walk, hit and death banks, a camera, pooled bullets, and units put together part by part as
// the templates do (body collider, health, sight volume, weapon, the unit component).
#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavGeometry.h"
#include "engine/nav/NavMeshSystem.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "game/combat/Strat_BaseWeapon.h"
#include "game/combat/Strat_HealthController.h"
#include "game/combat/Strat_ProjPropagator.h"
#include "game/combat/Strat_Projectile.h"
#include "game/combat/Strat_TargetFinder.h"
#include "game/core/PoolManager.h"
#include "game/core/SoundsManager.h"
#include "game/meta/GameManager.h"
#include "game/units/Strat_Automobile_Carier.h"
#include "game/units/Strat_BaseGunnerEnemy.h"
#include "game/units/Strat_CariedTurret.h"
#include "game/units/Strat_SoldierTurret.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

namespace strat::testing {

using HC = Strat_HealthController;

// Each test owns its own scene, but Pools, Listed and EndlessSounds go through static accessors
// rather than through the world member.
struct UnitsScene {
    // With the shipped content (templates, animations, layers) or without any.
    static WorldConfig Config(bool content) {
        WorldConfig c;
        if (content) c.contentDir = STRAT_SOURCE_DIR "/content";
        return c;
    }
    World world;
    // Must stay declared after world: members are initialised in declaration order, and this
    // reference is taken from the finished world.
    NavMeshSystem& nav = world.System<NavMeshSystem>();
    SceneObject* bullet = nullptr;
    static constexpr float kDt = 1.0f / 60;

    // Registers shared pieces before any builder can need them: Gun copies the bullet pointer,
    // Anim looks up "Unit" by name, and Pools dereferences the game manager instance.
    explicit UnitsScene(bool content = false) : world(Config(content)) {
        world.CreateObject("GameManager")->AddComponent<GameManager>();
        AudioSystem& audio = world.System<AudioSystem>();
        audio.UseSilentClock();
        AudioClip tone;
        tone.name = "tone";
        tone.sampleRate = 8000;
        // 4000 samples at 8000 Hz make a half-second clip.
        tone.samples.assign(4000, 0.1f);
        audio.AddClip(tone);
        SceneObject* cam = world.CreateObject("Camera");
        cam->SetTag("MainCamera");
        cam->AddComponent<Camera>();
        cam->SetPosition({0, 20, -15});
        SceneObject* emitter = world.CreateTemplate("SoundEmitter");
        emitter->AddComponent<AudioSource>();
        auto* sounds = world.CreateObject("Sounds")->AddComponent<SoundsManager>();
        sounds->soundEmitterTemplate = emitter;
        using SM = SoundsManager;
        // All three banks play the one clip, so the name here has to match tone.name above.
        sounds->Groups = {{"characters",
                           {SM::SoundBank{"enemyWalk", {SM::SoundClip{"tone"}}},
                            SM::SoundBank{"damage", {SM::SoundClip{"tone"}}},
                            SM::SoundBank{"death", {SM::SoundClip{"tone"}}}}}};
        std::vector<LoadError> errors;
        world.System<AnimationSystem>().AddController("Unit", Json::parse(R"({
          "parameters": { "Ready": "bool", "Run": "bool", "hit_reaction": "trigger", "shoot": "trigger" },
          "layers": [ { "name": "Base", "states": { "idle": {}, "death": {}, "shoot": {} } } ] })"),
                                                      errors);
        // EXPECT rather than ASSERT, because a fatal assertion returns from its function with a
        // value, which a constructor does not allow.
        EXPECT_TRUE(errors.empty());
        bullet = world.CreateTemplate("Bullet");
        auto* col = bullet->AddComponent<SphereCollider>();
        // A trigger, so bullets overlap bodies instead of pushing them.
        col->IsTrigger = true;
        col->Radius = 0.1f;
        bullet->AddComponent<Strat_Projectile>();
        auto* mover = bullet->AddComponent<Strat_ProjPropagator>();
        mover->Velocity = 40;
        mover->Lifetime = 1;
    }

    ToolBox::PoolManager& Pools() { return *GameManager::Instance()->PoolManager; }

    SceneObject* Ground(float size, Vec3 at = {0, 0, 0}) {
        SceneObject* o = world.CreateObject("Ground");
        o->SetPosition(at);
        auto* g = o->AddComponent<NavGeometry>();
        g->Shape = NavGeometryShape::Plane;
        g->Size = {size, 0, size};
        return o;
    }
    // Call it after Ground, since the mesh is made from the geometry present at that moment. A
    // failed assertion returns from Bake only, and the calling test carries on.
    void Bake() { ASSERT_TRUE(nav.Bake(NavSettings{})); }

    // A body that can be seen and hit: a solid capsule and a health controller.
    HC* Actor(const char* name, int team, Vec3 at, SceneObject* parent = nullptr) {
        // The position marks the feet: a capsule of height 2 centred at y 1 spans 0 to 2 above it.
        SceneObject* o = world.CreateObject(name, parent);
        o->SetPosition(at);
        auto* c = o->AddComponent<CapsuleCollider>();
        c->Center = {0, 1, 0};
        c->Height = 2;
        c->Radius = 0.4f;
        auto* hc = o->AddComponent<HC>();
        hc->Team = team;
        return hc;
    }
    Strat_TargetFinder* Sight(SceneObject& owner, float radius = 10) {
        // The sight volume gets a child object of its own, so its wide trigger stays apart from
        // the solid body capsule on the owner.
        SceneObject* o = world.CreateObject("Sight", &owner);
        auto* c = o->AddComponent<CapsuleCollider>();
        c->IsTrigger = true;
        c->Center = {0, 1, 0};
        c->Height = 2;
        c->Radius = radius;
        auto* f = o->AddComponent<Strat_TargetFinder>();
        f->Cldr = c;
        return f;
    }
    Strat_BaseWeapon* Gun(SceneObject& owner, float cone = 10) {
        SceneObject* muzzle = world.CreateObject("Muzzle", &owner);
        // Local to the owner, so the muzzle turns with it: 1.2 up and 0.5 ahead.
        muzzle->SetLocalPosition({0, 1.2f, 0.5f});
        auto* w = owner.AddComponent<Strat_BaseWeapon>();
        w->BulletTemplate = bullet->GetComponent<Strat_Projectile>();
        w->Damage = 5;
        w->BurstShotCount = 1;
        w->BurstInterval = 0.5f;
        w->ShotDelay = 0.02f;
        w->FlareDelay = 0.02f;
        w->MaxAngleToShoot = cone;
        w->MuzzlePar = muzzle;
        return w;
    }
    Animator* Anim(SceneObject& o) {
        auto* a = o.AddComponent<Animator>();
        a->SetController("Unit");
        return a;
    }
    // T must offer Owner, TargetFinder, Weapon, MuzzlePoint and AngularSpeed. The links are filled
    // in after the component is added but before any step of the world.
    template <class T>
    T* Shooter(const char* name, int team, Vec3 at, SceneObject* parent = nullptr) {
        HC* hc = Actor(name, team, at, parent);
        SceneObject& o = hc->object();
        auto* u = o.template AddComponent<T>();
        u->Owner = hc;
        u->TargetFinder = Sight(o);
        u->Weapon = Gun(o);
        // Has to follow the Weapon line, since the muzzle object is created inside Gun.
        u->MuzzlePoint = u->Weapon->MuzzlePar;
        u->AngularSpeed = 90;
        return u;
    }
    // Team 0 by default, while gunners, vehicles and their guns are built on team 1.
    Strat_SoldierTurret* Turret(Vec3 at, int team = 0) {
        return Shooter<Strat_SoldierTurret>("Turret", team, at);
    }
    // A walking enemy on the mesh (the mesh must be baked first).
    Strat_BaseGunnerEnemy* Gunner(Vec3 at, std::vector<Vec3> path = {}) {
        auto* g = Shooter<Strat_BaseGunnerEnemy>("Gunner", 1, at);
        g->NMA = g->object().AddComponent<NavAgent>();
        g->MoveSpeed = 4;
        g->RadiusAroundPath = 1;
        g->MoveAfterShotInterval = 1;
        // Equal to the default trigger radius in Sight; change both together.
        g->SightRadius = 10;
        // The agent and the speeds are set first, then the unit is placed, then it gets its path,
        // the same order the wave tests use.
        g->SpawnAtPoint(at);
        g->SetPath(std::move(path));
        return g;
    }
    // A vehicle carrying `turrets` turrets on its roof.
    Strat_Automobile_Carier* Vehicle(Vec3 at, int turrets, bool dieWithCar = true) {
        HC* hc = Actor("Vehicle", 1, at);
        SceneObject& o = hc->object();
        auto* v = o.AddComponent<Strat_Automobile_Carier>();
        v->Owner = hc;
        v->Anmtr = Anim(o);
        v->TargetFinder = Sight(o);
        v->NMA = o.AddComponent<NavAgent>();
        for (int i = 0; i < turrets; ++i) {
            // Guns are children of the vehicle and sit in a row 0.6 apart: three of them land at z
            // offsets 0, 0.6 and 1.2, all 1.5 up.
            auto* t = Shooter<Strat_CariedTurret>("Gun", 1, at + Vec3(0, 1.5f, 0.6f * float(i)), &o);
            t->Anmtr = Anim(t->object());
            t->DieWithCar = dieWithCar;
        }
        return v;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step(kDt);
    }
    // Rounds to the nearest whole frame, so 0.5 s gives 30 steps and a product just under a whole
    // number is not cut down.
    void Seconds(float s) { Frames(int(s * 60 + 0.5f)); }
    // Steps until done() holds or the time runs out; the seconds stepped.
    template <class F>
    float Until(float maxSeconds, F done) {
        float t = 0;
        // The condition is tested before each step, so one that already holds returns 0. Once the
        // time is used up it is not asked again, so callers read a result of maxSeconds or more as
        // a timeout.
        while (t < maxSeconds && !done()) {
            world.Step(kDt);
            t += kDt;
        }
        return t;
    }
    static bool Listed(const SoundsManager::EmitterPtr& e) {
        const auto& all = SoundsManager::Sounds();
        // A null emitter counts as not listed.
        return e && std::find(all.begin(), all.end(), e) != all.end();
    }
    // Emitters that never end by themselves.
    static int EndlessSounds() {
        int n = 0;
        // Adds 1 for an emitter with no positive lifespan that is also not set to stop when its
        // clip ends; either one alone would end it.
        for (const auto& e : SoundsManager::Sounds()) n += e->lifespan <= 0 && !e->KillOnSoundEnd;
        return n;
    }
    // Goes through DealDamage like a real hit, with damage far above the health used in these
    // tests. `by` is recorded as the damage's owner and may be left null.
    static void Kill(HC* hc, HC* by = nullptr) {
        Strat_DamageInstance d;
        d.Damage = 1e9f;
        d.Owner = by;
        hc->DealDamage(d);
    }
};

} // namespace strat::testing
