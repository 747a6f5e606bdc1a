// The baked mesh and its queries: walls and rotated walls, climb, nearest point within a radius,
// obstacles carving and closing, and the scene settings.
#include "NavTestScene.h"
#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "helpers/TempDir.h"

#include <gtest/gtest.h>

namespace strat {
namespace {

using testing::NavScene;
using testing::PathLength;

// Whether the polyline passes through the rectangle |x - cx| < hx, |z - cz| < hz.
bool Crosses(const std::vector<Vec3>& path, Vec2 centre, Vec2 half) {
    for (size_t i = 1; i < path.size(); ++i)
        for (int k = 0; k <= 100; ++k) {
            const Vec3 p = glm::mix(path[i - 1], path[i], float(k) / 100);
            if (std::abs(p.x - centre.x) < half.x && std::abs(p.z - centre.y) < half.y) return true;
        }
    return false;
}

TEST(NavMesh, PathGoesAroundAWallGivenByScaleOrByRotation) {
    struct Case {
        const char* name;
        Vec3 scale;
        float yaw;
    };
    for (const Case& c : {Case{"scaled", {1, 2, 10}, 0}, Case{"turned", {10, 2, 1}, 90}}) {
        SCOPED_TRACE(c.name);
        NavScene s;
        s.Ground(30);
        s.Box({0, 1, 0}, c.scale, c.yaw); // x in [-0.5, 0.5], z in [-5, 5]
        s.Bake();
        std::vector<Vec3> path;
        ASSERT_TRUE(s.nav.CalculatePath({-4, 0, 0}, {4, 0, 0}, path));
        ASSERT_GE(path.size(), 3u);
        EXPECT_NEAR(path.front().x, -4, 0.01f);
        EXPECT_NEAR(path.back().x, 4, 0.01f);
        // Around an end of the wall, clear of it by the agent radius.
        EXPECT_GT(PathLength(path), 2 * std::sqrt(16.0f + 25.0f));
        EXPECT_FALSE(Crosses(path, {0, 0}, {0.5f + 0.4f, 5 + 0.4f}));
        for (const Vec3& p : path) EXPECT_NEAR(p.y, 0, 0.01f) << "corners stand on the ground";
    }
}

// Bakes reuse the layers of tiles whose input was baked lately (in any world of the process):
// a wall moved away must never leave its old tiles behind, and moved back it must give the mesh
// its first bake gave, while the ground tiles come from the cache.
TEST(NavMesh, ARebakeFollowsMovedGeometryAndABakeSeenBeforeGivesTheSameMesh) {
    NavScene s;
    s.Ground(30);
    SceneObject* wall = s.Box({0, 1, 0}, {1, 2, 10});
    s.Bake();
    std::vector<Vec3> first;
    ASSERT_TRUE(s.nav.CalculatePath({-4, 0, 0}, {4, 0, 0}, first));
    EXPECT_TRUE(Crosses({first.front(), first.back()}, {0, 0}, {0.5f, 5}));
    EXPECT_FALSE(Crosses(first, {0, 0}, {0.5f, 5}));

    wall->SetPosition({0, 1, 12}); // out of the way
    s.Bake();
    std::vector<Vec3> open;
    ASSERT_TRUE(s.nav.CalculatePath({-4, 0, 0}, {4, 0, 0}, open));
    EXPECT_EQ(open.size(), 2u) << "a straight line once the wall is gone";

    wall->SetPosition({0, 1, 0});
    s.Bake();
    std::vector<Vec3> again;
    ASSERT_TRUE(s.nav.CalculatePath({-4, 0, 0}, {4, 0, 0}, again));
    EXPECT_EQ(again, first);

    NavScene fresh; // a second world with the first layout
    fresh.Ground(30);
    fresh.Box({0, 1, 0}, {1, 2, 10});
    fresh.Bake();
    std::vector<Vec3> other;
    ASSERT_TRUE(fresh.nav.CalculatePath({-4, 0, 0}, {4, 0, 0}, other));
    EXPECT_EQ(other, first);
    EXPECT_EQ(fresh.nav.lastBake().polygons, s.nav.lastBake().polygons);
}

TEST(NavMesh, StepsUpToTheClimbHeightOnly) {
    for (const float h : {0.3f, 0.8f}) {
        SCOPED_TRACE(h);
        NavScene s;
        s.Ground(20);
        s.Box({3, h / 2, 0}, {4, h, 4}, 0, NavGeometryKind::Walkable);
        s.Bake();
        std::vector<Vec3> path;
        const bool reached = s.nav.CalculatePath({-5, 0, 0}, {3, h, 0}, path);
        EXPECT_EQ(reached, h <= s.nav.settings().agentClimb);
        ASSERT_FALSE(path.empty()) << "a path leads toward it either way";
    }
}

TEST(NavMesh, NearestPointWithinTheRadiusOnly) {
    NavScene s;
    s.Ground(30);
    s.Box({0, 1, 0}, {10, 2, 10}); // no mesh closer than 5.5 to the centre
    s.Bake();
    Vec3 hit{99};
    EXPECT_FALSE(s.nav.SamplePosition({0, 0, 0}, 3, hit));
    EXPECT_EQ(hit, Vec3{99}) << "untouched on a miss";
    ASSERT_TRUE(s.nav.SamplePosition({0, 0, 0}, 8, hit));
    EXPECT_NEAR(glm::length(Vec2{hit.x, hit.z}), 5.5f, 0.35f);
    EXPECT_NEAR(hit.y, 0, 0.01f);
    // Above open ground: straight down.
    ASSERT_TRUE(s.nav.SamplePosition({10, 1.5f, -8}, 2, hit));
    EXPECT_NEAR(glm::distance(hit, Vec3{10, 0, -8}), 0, 0.01f);
    EXPECT_FALSE(s.nav.SamplePosition({40, 0, 0}, 3, hit)) << "beyond the level";
    EXPECT_FALSE(s.nav.SamplePosition({10, 0, 0}, -1, hit));
}

// Walls at x = 0 leave a gap at |z| < 1.5; the long way round passes their ends at |z| = 12.
struct GapScene : NavScene {
    GapScene() {
        Ground(40);
        Box({0, 1, -6.75f}, {1, 2, 10.5f});
        Box({0, 1, 6.75f}, {1, 2, 10.5f});
        Bake();
    }
    float Route() {
        std::vector<Vec3> path;
        EXPECT_TRUE(nav.CalculatePath({-5, 0, 0}, {5, 0, 0}, path));
        return PathLength(path);
    }
};

TEST(NavMesh, ObstacleInTheGapSendsPathsAroundUntilDisabled) {
    GapScene s;
    EXPECT_LT(s.Route(), 10.5f);
    NavObstacle* ob = s.Obstacle({0, 1, 0}, {1, 2, 3});
    ob->object().SetActive(true);
    EXPECT_FALSE(s.nav.upToDate());
    s.Step();
    EXPECT_TRUE(s.nav.upToDate());
    EXPECT_TRUE(ob->carving());
    EXPECT_GT(s.Route(), 2 * std::sqrt(25.0f + 144.0f));
    ob->SetEnabled(false);
    s.Step();
    EXPECT_LT(s.Route(), 10.5f) << "the hole closes again";
    ob->SetEnabled(true);
    s.Step();
    s.world.Destroy(&ob->object());
    s.Step(2);
    EXPECT_LT(s.Route(), 10.5f) << "and when the obstacle is destroyed";
}

TEST(NavMesh, MovingObstacleLiftsItsHoleAndCarvesAgainWhenStill) {
    GapScene s;
    NavObstacle* ob = s.Obstacle({0, 1, 0}, {1, 2, 3});
    ob->object().SetActive(true);
    s.Step();
    ASSERT_GT(s.Route(), 20);
    // Slide it out of the gap over a few frames.
    for (int i = 1; i <= 10; ++i) {
        ob->object().SetPosition({-0.5f * float(i), 1, 0});
        s.Step();
    }
    EXPECT_FALSE(ob->carving());
    EXPECT_LT(s.Route(), 10.5f);
    s.Step(40); // still for more than half a second
    EXPECT_TRUE(ob->carving());
    // Carved at its new place (x = -5), across the start of the route.
    Vec3 hit;
    ASSERT_TRUE(s.nav.SamplePosition({-5, 0, 0}, 5, hit));
    EXPECT_GT(glm::distance(hit, Vec3{-5, 0, 0}), 0.6f);
}

TEST(NavMesh, SceneSettingsShapeTheBakeAndFaultsAreNamed) {
    testing::TempDir dir;
    dir.Write("scenes/Yard.json", R"({ "settings": { "navigation": { "agentRadius": 1.0, "cellSize": 0.25 } },
      "objects": [
        { "name": "Ground", "static": true, "scale": [20, 1, 20], "position": [0, -0.5, 0],
          "components": [ { "type": "NavGeometry" } ] },
        { "name": "Wall", "static": true, "position": [0, 1, 0], "scale": [2, 2, 2],
          "components": [ { "type": "NavGeometry", "Kind": "Blocking" } ] },
        { "name": "Walker", "position": [5, 0.5, 5], "components": [ { "type": "NavAgent", "Speed": 2 } ] } ] })");
    dir.Write("scenes/Broken.json", R"({ "settings": { "navigation": { "agentRadius": "wide", "speed": 2,
        "agentHeight": 1.5 } },
      "objects": [ { "name": "Ground", "components": [ { "type": "NavGeometry", "Shape": "Plane",
        "Size": [10, 0, 10] } ] } ] })");
    WorldConfig cfg;
    cfg.contentDir = dir.path();
    World world(cfg);
    ASSERT_TRUE(world.LoadSceneNow("Yard"));
    NavMeshSystem* nav = world.FindSystem<NavMeshSystem>();
    ASSERT_NE(nav, nullptr);
    ASSERT_TRUE(nav->hasMesh());
    EXPECT_EQ(nav->settings().agentRadius, 1.0f);
    Vec3 hit;
    ASSERT_TRUE(nav->SamplePosition({0, 0, 0}, 5, hit));
    EXPECT_NEAR(glm::length(Vec2{hit.x, hit.z}), 2.0f, 0.3f) << "wall half-width plus the radius";
    EXPECT_NEAR(hit.y, 0, 0.01f);
    // Enabled before the bake, placed by it.
    auto* walker = world.FindObject("Walker")->GetComponent<NavAgent>();
    EXPECT_TRUE(walker->isOnNavMesh());
    EXPECT_NEAR(walker->object().position().y, 0, 0.01f);

    LogCapture log;
    ASSERT_TRUE(world.LoadSceneNow("Broken"));
    EXPECT_TRUE(log.Contains("scene \"Broken\": settings.navigation.agentRadius"));
    EXPECT_TRUE(log.Contains("settings.navigation.speed: unknown key"));
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
    EXPECT_EQ(nav->settings().agentRadius, NavSettings{}.agentRadius);
    EXPECT_EQ(nav->settings().agentHeight, 1.5f);
    EXPECT_TRUE(nav->hasMesh());
}

} // namespace
} // namespace strat
