// The shipped shots on screen, from a game-like tilted camera: two gun posts of opposite sides
// trade bursts of tracers with muzzle flashes, and one of them lobs grenades whose blasts leave
// scorch marks. Saves <build>/screenshots/shots.png (mid-fight: tracers both ways, a flash, a
// grenade on its arc, a scorched crater) and shots_scorch.png (later: the marks stay).
#include "engine/physics/PhysicsBody.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "game/combat/ExplosionGroundScorch.h"
#include "game/combat/Strat_BaseWeapon.h"
#include "game/combat/Strat_BombPropagator.h"
#include "game/combat/Strat_GrenadeLauncher.h"
#include "game/combat/Strat_HealthController.h"
#include "game/combat/Strat_ProjPropagator.h"
#include "game/combat/Strat_Projectile.h"
#include "game/core/PoolManager.h"
#include "game/meta/GameManager.h"

#include "helpers/ShotWorld.h"

#include <gtest/gtest.h>

namespace strat {
namespace {

// One step length for the whole fight, so frame counts below read as time: 60 frames are one
// second.
constexpr float kDt = 1.0f / 60;

// Plain pointers to the parts that the code after post() still needs. The World creates the
// objects, and a copy of this struct refers to the same ones.
struct Post {
    Strat_HealthController* hc = nullptr;
    SceneObject* head = nullptr;
    SceneObject* muzzle = nullptr;
};

// Both posts are built and armed, the world is stepped once, and then the targets are set. A
// one-second warm-up comes before the search for a frame that shows everything; that frame is
// saved, the targets are cleared and the marks are checked again later.
TEST(ShotsShot, TwoPostsTradeBurstsAndGrenades) {
    test::ShotWorld screen;
    STRAT_OPEN_SHOT_WORLD(screen);
    World& world = *screen.world;
    world.CreateObject("GameManager")->AddComponent<GameManager>();

    SceneObject* ground = world.CreateObject("Ground");
    ground->SetLocalScale({40, 0.2f, 40});
    ground->SetPosition({0, -0.1f, 5});
    auto* groundMesh = ground->AddComponent<MeshRenderer>();
    groundMesh->material.Color = Color::FromHex("#93c85a");
    groundMesh->CastShadows = false;

    // The level camera's angle: 55 degrees down, from the player's side of the field.
    SceneObject* cam = world.CreateObject("Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>()->FieldOfView = 50;
    cam->SetPosition({0, 14, -5});
    // From (0, 14, -5) to (0, 0, 5) the view drops 14 over 10 along the ground: atan(1.4) is about
    // 54.5 degrees.
    cam->LookAt({0, 0, 5});

    // Builds one post as a small tree: the base and the head hang under the root, and box, barrel
    // and muzzle under the head. Yaw is set on the root, so the whole post turns with it, and
    // turning the head would carry the muzzle along.
    auto post = [&](const char* name, int team, Vec3 at, float yaw, const char* color) {
        Post p;
        SceneObject* o = world.CreateObject(name);
        o->SetPosition(at);
        o->SetRotation(math::Euler(0, yaw, 0));
        SceneObject* base = world.CreateObject("Base", o);
        base->SetLocalPosition({0, 0.4f, 0});
        base->SetLocalScale({1.4f, 0.4f, 1.4f});
        auto* baseMesh = base->AddComponent<MeshRenderer>();
        baseMesh->Mesh = Mesh::Primitive("cylinder");
        baseMesh->material.Color = Color::FromHex("#5b6370");
        p.head = world.CreateObject("Head", o);
        p.head->SetLocalPosition({0, 1.2f, 0});
        SceneObject* box = world.CreateObject("Box", p.head);
        box->SetLocalScale({0.9f, 0.6f, 1.1f});
        auto* boxMesh = box->AddComponent<MeshRenderer>();
        boxMesh->material.Color = Color::FromHex(color);
        SceneObject* barrel = world.CreateObject("Barrel", p.head);
        barrel->SetLocalPosition({0, 0.05f, 0.8f});
        barrel->SetLocalScale({0.16f, 0.16f, 0.9f});
        barrel->AddComponent<MeshRenderer>()->material.Color = Color::FromHex("#2b2f36");
        p.muzzle = world.CreateObject("Muzzle", p.head);
        p.muzzle->SetLocalPosition({0, 0.05f, 1.3f});
        p.hc = o->AddComponent<Strat_HealthController>();
        p.hc->Team = team;
        // The guns are set to Damage 1 below, so this much health keeps their fire from ending the
        // fight early.
        p.hc->MaxHealth = 1e6f;
        return p;
    };
    // The bearing from blue to red is atan(3 / 10.5), about 16 degrees, so yaw 8 faces red
    // roughly. Red's 188 is 8 + 180, the exact opposite direction.
    Post blue = post("Blue", 0, {-1.5f, 0, 0}, 8, "#2f7bff");
    Post red = post("Red", 1, {1.5f, 0, 10.5f}, 188, "#ff4d3a");

    // Adds a weapon to the post's root object. Target stays unset here and is assigned after the
    // first world step.
    auto gun = [&](Post& p, float firstDelay) {
        auto* w = p.hc->object().AddComponent<Strat_BaseWeapon>();
        w->Owner = p.hc;
        w->MuzzlePar = p.muzzle;
        w->BulletTemplate = world.Template("Bullet")->GetComponent<Strat_Projectile>();
        w->MuzzleFlareTemplate = world.Template("MuzzleFlash");
        w->Damage = 1;
        w->BurstShotCount = 5;
        // At 60 steps a second 0.09 s is 5.4 frames and 0.8 s is 48, so a burst is spread over
        // many frames of the fight loop.
        w->ShootInterval = 0.09f;
        w->BurstInterval = 0.8f;
        w->FirstDelay = firstDelay;
        w->ShotDelay = 0.02f;
        w->FlareDelay = 0.02f;
        w->BaseDeviation = 0.5f;
        w->DeviationPerShot = 1;
        return w;
    };
    Strat_BaseWeapon* blueGun = gun(blue, 0);
    // 0.35 s is 21 frames. The offset from blue's 0 keeps the two guns from running in lockstep.
    Strat_BaseWeapon* redGun = gun(red, 0.35f);

    // The blue post also lobs grenades from a muzzle pitched up 45 degrees.
    SceneObject* lobber = world.CreateObject("Lobber", &blue.hc->object());
    lobber->SetLocalPosition({0.9f, 1.0f, 0.3f});
    // Positive pitch points down, so aiming up needs -45. As a child of the post's root the lobber
    // also inherits its yaw of 8.
    lobber->SetLocalRotation(math::Euler(-45, 0, 0));
    auto* launcher = blue.hc->object().AddComponent<Strat_GrenadeLauncher>();
    launcher->Owner = blue.hc;
    launcher->MuzzlePar = lobber;
    // The launcher takes the template's component, not its object. grenadesUp() looks for this
    // same component type to recognise grenades in the air.
    launcher->bombTemplate = world.Template("Grenade")->GetComponent<Strat_BombPropagator>();
    launcher->BulletTemplate = world.Template("Bullet")->GetComponent<Strat_Projectile>();
    launcher->shootPhysicsPower = 0.9f; // lands just short of the red post
    launcher->Damage = 1;
    launcher->BurstShotCount = 1;
    launcher->BurstInterval = 1.3f;
    launcher->ShotDelay = 0.02f;
    launcher->FlareDelay = 0.02f;
    world.Step(kDt);
    blueGun->Target = red.hc;
    launcher->Target = red.hc;
    redGun->Target = blue.hc;

    // One frame of fighting. The weapons are asked to shoot before the step, and they are asked
    // again each frame, so the pace of fire has to come from their interval settings and not from
    // this loop.
    auto fight = [&] {
        blueGun->TryShoot();
        launcher->TryShoot();
        redGun->TryShoot();
        world.Step(kDt);
    };
    // Counts live objects that satisfy pred. Templates are skipped, and so are inactive objects,
    // because a copy returned to a pool stays in the world deactivated and would otherwise be
    // counted as a shot in flight.
    auto count = [&](auto pred) {
        int n = 0;
        world.ForEachObject([&](SceneObject& o) {
            if (!o.isTemplate() && o.activeInTree() && pred(o)) ++n;
        });
        return n;
    };
    // Asks for both components and then for the side that fired: team 0 is blue, team 1 is red.
    auto bullets = [&](int team) {
        return count([&](SceneObject& o) {
            auto* p = o.GetComponent<Strat_Projectile>();
            return p && o.GetComponent<Strat_ProjPropagator>() && p->OwnerTeam == team;
        });
    };
    auto grenadesUp = [&] {
        // The lobber sits at height 1.0, so a grenade counts once it has risen above its muzzle
        // and stops counting when it falls below that height.
        return count(
            [](SceneObject& o) { return o.GetComponent<Strat_BombPropagator>() && o.position().y > 1.0f; });
    };
    // Walks the objects itself instead of using count(), since one scorch component may hold
    // several marks and the marks are what is counted.
    auto decals = [&] {
        int n = 0;
        world.ForEachObject([&](SceneObject& o) {
            // A Ref turns false once its object is destroyed, so each entry is tested before
            // activeSelf() is called on it.
            if (auto* s = o.GetComponent<ExplosionGroundScorch>(); s && !o.isTemplate() && o.activeInTree())
                for (const Ref<SceneObject>& d : s->decals) n += d && d->activeSelf();
        });
        return n;
    };
    auto flashes = [&](const Post& p) {
        int n = 0;
        // post() gives the muzzle no children, so an active child found here was hung there during
        // the fight.
        for (SceneObject* c : p.muzzle->children()) n += c->activeSelf();
        return n;
    };

    // Fight until the frame shows everything at once: tracers both ways, a flash, a grenade in
    // the air and the scorch of an earlier one.
    for (int f = 0; f < 60; ++f) fight();
    bool all = false;
    // Stops at the first frame that fits, or after 400 frames, about 6.7 s. Without the limit a
    // missing effect would hang the test.
    for (int f = 0; f < 400 && !all; ++f) {
        fight();
        // Checked after the step inside fight(), with no step before the save, so the picture
        // shows the very state that passed.
        all = bullets(0) >= 2 && bullets(1) >= 2 && flashes(blue) + flashes(red) >= 1 && grenadesUp() >= 1 &&
              decals() >= 1;
    }
    // The streamed counts are evaluated on failure, and they describe the last frame tried.
    EXPECT_TRUE(all) << "bullets " << bullets(0) << "/" << bullets(1) << ", grenades up " << grenadesUp()
                     << ", decals " << decals();

    EXPECT_TRUE(screen.Save("shots.png"));

    // The guns fall silent; the smoke clears and the marks stay a while.
    blueGun->Target = nullptr;
    redGun->Target = nullptr;
    launcher->Target = nullptr;
    // 50 frames are about 0.83 s, and TryShoot is no longer called. Shots already in the air still
    // get their steps, and a mark has to outlast this time for the check below.
    for (int f = 0; f < 50; ++f) world.Step(kDt);
    EXPECT_GE(decals(), 1);
    EXPECT_TRUE(screen.Save("shots_scorch.png"));
}

} // namespace
} // namespace strat
