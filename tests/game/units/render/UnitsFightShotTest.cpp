// The shipped units in a fight, seen from the game's own camera angle (a rig 55° down): two
// turrets and a tower turret hold a road against walkers, a vehicle with its gun and dust, and
// both bosses. Saves <build>/screenshots/units_fight.png for a look by eye.
#include "engine/core/World.h"
#include "engine/nav/NavGeometry.h"
#include "engine/nav/NavMeshSystem.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraRig.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "game/combat/Strat_HealthController.h"
#include "game/core/PoolManager.h"
#include "game/meta/GameManager.h"
#include "game/units/IWaveSpawnable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace strat {
namespace {

// Checks little by itself: that every enemy can be spawned as part of a wave and that a picture of
// some size is written. Health is set high on both sides so the fight is still going when the
// picture is taken.
TEST(UnitsFightShot, TurretsHoldTheRoadAgainstWalkersAVehicleAndBosses) {
    Window window;
    std::string error;
    WindowOptions options;
    options.hidden = true;
    // Machines without a graphics context skip the test instead of failing it.
    if (!window.Open(options, &error)) GTEST_SKIP() << "no GL context: " << error;

    WorldConfig config;
    config.contentDir = STRAT_SOURCE_DIR "/content";
    // Declared after the window, so it is destroyed first, while the window it is attached to
    // still exists.
    World world(config);
    ASSERT_TRUE(window.Attach(world));
    // The steps before the screenshot need no picture, so drawing on each of them is turned off.
    world.System<RenderSystem>().SetDrawEachFrame(false);
    // A fixed seed makes the draws from the world's generator repeat from run to run, which keeps
    // pictures comparable.
    world.random().Seed(3);
    world.CreateObject("GameManager")->AddComponent<GameManager>();
    auto& pools = *GameManager::Instance()->PoolManager;

    SceneObject* ground = world.CreateObject("Ground");
    ground->SetStatic(true);
    // Lowered by half its height of 1, which brings the top of a unit-high mesh to y 0, level with
    // the road and the walkable plane.
    ground->SetPosition({0, -0.5f, 0});
    ground->SetLocalScale({80, 1, 80});
    auto* groundMesh = ground->AddComponent<MeshRenderer>();
    groundMesh->material.Color = Color::FromHex("#93c85a");
    groundMesh->material.Texture = "grass";
    groundMesh->material.TextureTiling = {12, 12};
    groundMesh->CastShadows = false;
    // Walkable ground is a separate object, untouched by the visible ground's scale and offset,
    // and covers the same 80 by 80 area.
    auto* walkable = world.CreateObject("Walkable")->AddComponent<NavGeometry>();
    walkable->Shape = NavGeometryShape::Plane;
    walkable->Size = {80, 0, 80};
    SceneObject* road = world.CreateObject("Road");
    auto* line = road->AddComponent<LineRenderer>();
    line->Points = {{0, 0, -30}, {0, 0, 30}};
    line->Width = 3;
    line->Alignment = LineAlignment::Ground;
    line->material.Color = Color::FromHex("#e8d9b0");

    // The level camera: 55° down, 20 units back along the view, trailing a point near the turrets.
    const float tilt = 55, distance = 24;
    // With tilt 55 and distance 24 this is about (0, 19.7, -13.8). Using the same angle as the
    // rig's rotation puts the followed point in the middle of the view.
    const Vec3 offset{0, distance * std::sin(tilt * math::kDeg2Rad),
                      -distance * std::cos(tilt * math::kDeg2Rad)};
    SceneObject* focus = world.CreateObject("CameraTarget");
    focus->SetPosition({0, 0, 0.5f});
    SceneObject* cam = world.CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>()->FieldOfView = 50;
    SceneObject* rigObj = world.CreateObject("LevelCamera");
    rigObj->SetRotation(math::Euler(tilt, 0, 0));
    auto* rig = rigObj->AddComponent<CameraRig>();
    rig->Follow = focus;
    rig->FollowOffset = offset;
    rig->FieldOfView = 50;

    // The base at the bottom of the screen, the enemies coming down the road from the top.
    for (auto [name, at] : {std::pair{"Turret", Vec3(-3.5f, 0, -3)}, std::pair{"Turret", Vec3(3.5f, 0, -3)},
                            std::pair{"TowerTurret", Vec3(-3.6f, 0, -8.5f)}}) {
        SceneObject* t = world.Instantiate(*world.Template(name), at, Quat(1, 0, 0, 0));
        // Raised before the first step, so no turret falls during the shot. The search includes
        // children, so the health controller need not sit on the root.
        t->GetComponentInChildren<Strat_HealthController>()->MaxHealth = 1e6f;
    }
    // Baked before the enemies are spawned, as they are placed and given paths straight away.
    ASSERT_TRUE(world.System<NavMeshSystem>().Bake(NavSettings{}));
    struct Spawn {
        const char* templ;
        Vec3 at;
    };
    // Enemies start at z 5 to 16 and head towards negative z, so this path leads them between the
    // turrets at z -3 and past the tower at z -8.5.
    const std::vector<Vec3> path{{0, 0, 0}, {0, 0, -30}};
    for (const Spawn& s : {Spawn{"EnemyWalker", {-2, 0, 6}}, Spawn{"EnemyWalker", {1.5f, 0, 7}},
                           Spawn{"EnemyWalker", {3, 0, 5}}, Spawn{"EnemyWalker", {-3.5f, 0, 8}},
                           Spawn{"EnemyWalker", {0, 0, 9}}, Spawn{"EnemyWalker", {4, 0, 10}},
                           Spawn{"EnemyVehicle", {-5, 0, 11}}, Spawn{"BossWalker", {5, 0, 14}},
                           Spawn{"BossShooter", {-1, 0, 16}}}) {
        SceneObject* o =
            pools.Spawn(ToolBox::PoolType::Enemies, world.Template(s.templ), s.at, Quat(1, 0, 0, 0));
        auto* w = o->GetComponent<IWaveSpawnable>();
        ASSERT_TRUE(w) << s.templ;
        w->SpawnAtPoint(s.at);
        w->SetPath(path);
        w->SetDamage(1);
        // Low damage and high health keep the whole crowd standing for the picture.
        w->SetHealth(5000);
    }
    // 150 steps of 1/60 s are 2.5 seconds of fighting.
    for (int f = 0; f < 150; ++f) world.Step(1.0f / 60);

    const std::filesystem::path dir = std::filesystem::path(STRAT_BINARY_DIR) / "screenshots";
    // Does nothing if the folder is already there.
    std::filesystem::create_directories(dir);
    const auto file = dir / "units_fight.png";
    ASSERT_TRUE(world.System<RenderSystem>().SaveScreenshot(file, &error)) << error;
    // Only catches an empty or stunted file; what the picture shows is left to the eye.
    EXPECT_GT(std::filesystem::file_size(file), 1000u);
}

} // namespace
} // namespace strat
