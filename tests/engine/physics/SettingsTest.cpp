// A physics world first needed after its scene loaded still follows that scene's settings.
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "helpers/TempDir.h"

#include <gtest/gtest.h>

namespace strat {
namespace {

TEST(PhysicsSettings, AWorldMadeAfterTheLoadReadsTheScenesSettings) {
    testing::TempDir dir;
    dir.Write("layers.json", R"({ "layers": { "Player": 8, "PlayerBullets": 9 } })");
    dir.Write("scenes/Arena.json", R"({ "settings": { "physics": { "gravity": [0, -5, 0],
        "ignore": [["Player", "PlayerBullets"]] } }, "objects": [ { "name": "Empty" } ] })");
    WorldConfig cfg;
    cfg.contentDir = dir.path();
    World world(cfg);
    ASSERT_TRUE(world.LoadSceneNow("Arena"));
    ASSERT_EQ(world.FindSystem<PhysicsWorld>(), nullptr); // no collider yet
    PhysicsWorld& physics = world.System<PhysicsWorld>();
    EXPECT_EQ(physics.gravity(), Vec3(0, -5, 0));
    EXPECT_FALSE(physics.LayersCollide(8, 9));
    EXPECT_TRUE(physics.LayersCollide(8, 8));
}

} // namespace
} // namespace strat
