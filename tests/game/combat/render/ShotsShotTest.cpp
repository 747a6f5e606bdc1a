// The shipped shots on screen: a gunner's tracers and muzzle flash, and a shell's blast with its
// scorch marks. Saves a screenshot to <build>/screenshots/shots.png for a look by eye.
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "game/combat/ExplosionGroundScorch.h"
#include "game/combat/Strat_BaseWeapon.h"
#include "game/combat/Strat_HealthController.h"
#include "game/combat/Strat_Projectile.h"
#include "game/core/PoolManager.h"
#include "game/meta/GameManager.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace strat {
namespace {

TEST(ShotsShot, TracersAFlashAndABlastWithItsScorch) {
    Window window;
    std::string error;
    WindowOptions options;
    options.hidden = true;
    if (!window.Open(options, &error)) GTEST_SKIP() << "no GL context: " << error;

    WorldConfig config;
    config.contentDir = STRAT_SOURCE_DIR "/content";
    World world(config);
    ASSERT_TRUE(window.Attach(world));
    world.System<RenderSystem>().SetDrawEachFrame(false);
    world.CreateObject("GameManager")->AddComponent<GameManager>();
    auto& pools = *GameManager::Instance()->PoolManager;

    SceneObject* ground = world.CreateObject("Ground");
    ground->SetLocalScale({30, 0.2f, 30});
    ground->SetPosition({0, -0.1f, 4});
    auto* groundMesh = ground->AddComponent<MeshRenderer>();
    groundMesh->material.Color = Color::FromHex("#93c85a");
    groundMesh->CastShadows = false;

    SceneObject* cam = world.CreateObject("Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>()->FieldOfView = 50;
    cam->SetPosition({1, 9, -5});
    cam->LookAt({0, 0, 5});

    auto actor = [&](const char* name, int team, Vec3 at, const char* color) {
        SceneObject* o = world.CreateObject(name);
        o->SetPosition(at);
        SceneObject* body = world.CreateObject("Body", o);
        body->SetLocalPosition({0, 1, 0});
        auto* mesh = body->AddComponent<MeshRenderer>();
        mesh->Mesh = Mesh::Primitive("capsule");
        mesh->material.Color = Color::FromHex(color);
        auto* hc = o->AddComponent<Strat_HealthController>();
        hc->Team = team;
        hc->MaxHealth = 1e6f;
        return hc;
    };
    Strat_HealthController* gunner = actor("Gunner", 0, {-2, 0, 0}, "#2f7bff");
    Strat_HealthController* target = actor("Target", 1, {-2, 0, 12}, "#ff4d3a");
    SceneObject* muzzle = world.CreateObject("Muzzle", &gunner->object());
    muzzle->SetLocalPosition({0.3f, 1.2f, 0.6f});
    auto* w = gunner->object().AddComponent<Strat_BaseWeapon>();
    w->Owner = gunner;
    w->MuzzlePar = muzzle;
    w->BulletTemplate = world.Template("Bullet")->GetComponent<Strat_Projectile>();
    w->MuzzleFlareTemplate = world.Template("MuzzleFlash");
    w->Damage = 1;
    w->BurstShotCount = 5;
    w->ShootInterval = 0.08f;
    w->BurstInterval = 1;
    w->ShotDelay = 0.02f;
    w->FlareDelay = 0.02f;
    w->DeviationPerShot = 1;
    world.Step(1.0f / 60);
    w->Target = target;

    // A shell into the ground ahead of a second target, fired a moment before the burst.
    SceneObject* shellT = world.Template("Shell");
    auto* shell = pools.Spawn<Strat_Projectile>(ToolBox::PoolType::Bullets, shellT, {3, 1.5f, 2},
                                                math::Euler(30, 0, 0));
    shell->CopySettings(*shellT->GetComponent<Strat_Projectile>());
    shell->Launch(gunner, 0, 10);
    for (int f = 0; f < 20; ++f) {
        world.Step(1.0f / 60);
        if (f >= 12) w->TryShoot();
    }

    int flashes = 0;
    for (SceneObject* c : muzzle->children()) flashes += c->activeSelf();
    EXPECT_GE(flashes, 1);
    int decals = 0;
    world.ForEachObject([&](SceneObject& o) {
        if (auto* s = o.GetComponent<ExplosionGroundScorch>(); s && !o.isTemplate() && o.activeInTree())
            for (const Ref<SceneObject>& d : s->decals) decals += d->activeSelf();
    });
    EXPECT_GE(decals, 1);

    const std::filesystem::path dir = std::filesystem::path(STRAT_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(dir);
    const auto file = dir / "shots.png";
    ASSERT_TRUE(world.System<RenderSystem>().SaveScreenshot(file, &error)) << error;
    EXPECT_GT(std::filesystem::file_size(file), 1000u);
    // The smoke gone, the marks stay a while.
    for (int f = 0; f < 50; ++f) world.Step(1.0f / 60);
    const auto later = dir / "shots_scorch.png";
    ASSERT_TRUE(world.System<RenderSystem>().SaveScreenshot(later, &error)) << error;
}

} // namespace
} // namespace strat
