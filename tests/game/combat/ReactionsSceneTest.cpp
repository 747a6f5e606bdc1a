// The shipped reactions scene (content/scenes/ReactionsTest.json): the reaction content wired on
// real unit templates. A hit turret shows its bar; a killed car throws its cargo, burns and
// leaves its wreck; killed walkers and the car leave coins that lie on the ground. And coins a
// dummy drops on the character's range join the character's stack.
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsBody.h"
#include "game/combat/Strat_DropOnDeath.h"
#include "game/combat/Strat_HealthController.h"
#include "game/economy/Strat_Coin.h"
#include "game/economy/Strat_ResCollector.h"
#include "game/player/Strat_Player.h"

#include "helpers/ShippedContent.h"

#include <gtest/gtest.h>

#include <cmath>

namespace strat {
namespace {

constexpr float kDt = 1.0f / 60;

struct ReactionsScene : ::testing::Test {
    World world{test::ShippedContent()};

    ReactionsScene() {
        world.System<Screen>().SetSize(540, 960);
        EXPECT_TRUE(world.LoadSceneNow("ReactionsTest"));
    }
    void Seconds(float s) {
        for (int i = 0, n = int(std::lround(s / kDt)); i < n; ++i) world.Step(kDt);
    }
    SceneObject* Find(const char* path) {
        SceneObject* o = world.FindByPath(path);
        EXPECT_NE(o, nullptr) << path;
        return o;
    }
    static void Kill(SceneObject& unit) {
        Strat_DamageInstance d;
        d.Damage = 1e6f;
        unit.GetComponent<Strat_HealthController>()->DealDamage(d);
    }
    int Lying(const char* name) {
        int n = 0;
        world.ForEachObject([&](const SceneObject& o) {
            n += !o.isTemplate() && o.activeInTree() && !o.destroyQueued() && o.name().rfind(name, 0) == 0;
        });
        return n;
    }
};

TEST_F(ReactionsScene, AHitTurretShowsItsBarAndAKilledCarBurnsThrowsItsCargoAndLeavesItsWreck) {
    SceneObject* turret = Find("/Turrets/Turret1");
    SceneObject* car = Find("/Enemies/Vehicle");
    ASSERT_TRUE(turret && car);
    SceneObject* bar = Find("/Turrets/Turret1/Reactions/HealthBar/Bar");
    Seconds(0.1f);
    EXPECT_FALSE(bar->activeSelf()); // full: hidden from the start
    Strat_DamageInstance d;
    d.Damage = 150;
    turret->GetComponent<Strat_HealthController>()->DealDamage(d);
    Seconds(0.1f);
    EXPECT_TRUE(bar->activeSelf());

    SceneObject* tire = Find("/Enemies/Vehicle/Reactions/Pieces/SpareTire");
    const Vec3 tireAt = tire->position();
    const Vec3 carAt = car->position();
    Ref<SceneObject> carRef(car);
    Kill(*car);
    Seconds(0.5f);
    EXPECT_TRUE(Find("/Enemies/Vehicle/Reactions/Smoke0")->activeSelf());
    EXPECT_TRUE(Find("/Enemies/Vehicle/Reactions/Fire0")->activeSelf());
    EXPECT_FALSE(Find("/Enemies/Vehicle/DustL")->activeSelf());
    EXPECT_FALSE(tire->GetComponent<PhysicsBody>()->IsKinematic);
    EXPECT_GT(glm::distance(tire->position(), tireAt), 0.5f);
    EXPECT_EQ(Lying("EnemyVehicleWreck"), 0);

    Seconds(1.7f);
    EXPECT_EQ(carRef.get(), nullptr);
    EXPECT_EQ(Lying("EnemyVehicleWreck"), 1);
    bool placed = false;
    world.ForEachObject([&](const SceneObject& o) {
        if (o.name() == "EnemyVehicleWreck" && !o.isTemplate())
            placed = glm::distance(o.position(), carAt) < 1e-3f;
    });
    EXPECT_TRUE(placed);
}

TEST_F(ReactionsScene, FallenEnemiesLeaveCoinsOnTheGround) {
    Seconds(0.1f);
    const int before = Lying("Coin");
    for (const char* path : {"/Enemies/Walker0", "/Enemies/Walker1", "/Enemies/Walker2", "/Enemies/Vehicle"})
        if (SceneObject* o = Find(path)) Kill(*o);
    Seconds(0.5f);
    std::vector<Strat_Coin*> coins;
    world.FindComponents(coins);
    const int dropped = int(coins.size());
    EXPECT_EQ(before, 0);
    EXPECT_GE(dropped, 3 * 1 + 3);
    EXPECT_LE(dropped, 3 * 3 + 5);
    for (Strat_Coin* c : coins) {
        const Vec3 at = c->object().position();
        EXPECT_NEAR(at.y, 0, 0.05f); // dropped on the ground, where a collector finds them
        EXPECT_LT(std::abs(at.x), 8.0f);
    }
}

// On the character's range (content/scenes/CharacterRange.json): coins dropped by a fallen
// dummy are taken by the character's own stack when it walks over them under the input axes.
struct DropsOnTheRange : ::testing::Test {
    World world{test::ShippedContent()};

    DropsOnTheRange() {
        world.System<Screen>().SetSize(540, 960);
        EXPECT_TRUE(world.LoadSceneNow("CharacterRange"));
        for (SceneObject* c : world.FindByPath("/Coins")->children()) c->SetActive(false);
    }
    void Seconds(float s) {
        for (int i = 0, n = int(std::lround(s / kDt)); i < n; ++i) world.Step(kDt);
    }
};

TEST_F(DropsOnTheRange, DroppedCoinsJoinTheCharactersStack) {
    SceneObject* dummy = world.FindByPath("/Targets/Dummy1"); // straight ahead, 8 m
    ASSERT_NE(dummy, nullptr);
    auto* drop = dummy->AddComponent<Strat_DropOnDeath>();
    drop->MyChar = dummy->GetComponent<Strat_HealthController>();
    drop->DropRad = 0.8f;
    drop->Drops = {{world.Template("Coin"), {3, 3}, 1}};
    auto* player = Strat_Player::Instance(world);
    ASSERT_NE(player, nullptr);
    auto* stack = player->GetComponent<Strat_ResCollector>();
    Seconds(0.1f);
    Strat_DamageInstance d;
    d.Damage = 1e6f;
    dummy->GetComponent<Strat_HealthController>()->DealDamage(d);
    Seconds(0.1f);
    EXPECT_EQ(stack->ResCount(Strat_ResEnum::gold), 0);

    world.input().SetDeviceAxis("Vertical", 1); // walk up to where it fell
    Seconds(1.6f);
    world.input().SetDeviceAxis("Vertical", 0);
    Seconds(1.5f);
    EXPECT_EQ(stack->ResCount(Strat_ResEnum::gold), 3);
}

} // namespace
} // namespace strat
