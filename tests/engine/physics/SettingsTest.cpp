// Scene settings and the layer table: a physics world first needed after its scene loaded
// still follows that scene's settings; every load starts from layers.json.
#include "PhysicsFixture.h"

#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "helpers/TempDir.h"

#include <gtest/gtest.h>

STRAT_REGISTER_COMPONENT(strat::testing::TriggerSpy)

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

// Objects name their layers; the table's pairs keep a sight volume from what it must not see,
// a scene's "ignore" adds to them, and the next load starts from the table again.
TEST(PhysicsSettings, LayersFromTheTableThenTheScenesIgnoreOnTop) {
    testing::TempDir dir;
    dir.Write("layers.json", R"({ "layers": { "Player": 8, "Enemy": 9, "EnemySight": 10 },
        "ignore": [["EnemySight", "Enemy"], ["EnemySight", "EnemySight"]] })");
    const char* objects = R"("objects": [
        { "name": "Sight", "layer": "EnemySight", "components": [
            { "type": "SphereCollider", "IsTrigger": true, "Radius": 3 }, { "type": "TriggerSpy" } ] },
        { "name": "Hero", "layer": "Player", "position": [1, 0, 0],
          "components": [ { "type": "SphereCollider" } ] },
        { "name": "Ally", "layer": "Enemy", "position": [-1, 0, 0],
          "components": [ { "type": "SphereCollider" } ] } ] })";
    dir.Write("scenes/Plain.json", std::string("{ ") + objects);
    dir.Write("scenes/Blind.json",
              std::string(R"({ "settings": { "physics": { "ignore": [["EnemySight", "Player"]] } }, )") +
                  objects);
    WorldConfig cfg;
    cfg.contentDir = dir.path();
    World world(cfg);
    auto heard = [&](const char* scene) {
        EXPECT_TRUE(world.LoadSceneNow(scene));
        world.Step(0.02f);
        SceneObject* sight = world.FindObject("Sight");
        EXPECT_EQ(sight->layer(), 10);
        std::vector<std::string> what;
        for (const auto& e : sight->GetComponent<testing::TriggerSpy>()->log) what.push_back(e.what);
        return what;
    };
    EXPECT_EQ(heard("Plain"), std::vector<std::string>{"enter:Hero"});
    EXPECT_EQ(heard("Blind"), std::vector<std::string>{});
    EXPECT_EQ(heard("Plain"), std::vector<std::string>{"enter:Hero"});
}

} // namespace
} // namespace strat
