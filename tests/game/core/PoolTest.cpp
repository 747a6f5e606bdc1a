// Pools: reuse of idle copies, keyed returns, parents, lost holders and copy names.
#include "game/core/IPoolable.h"
#include "game/core/PoolManager.h"
#include "helpers/TempDir.h"

#include <gtest/gtest.h>

namespace strat {
namespace {

using ToolBox::PoolManager;
using ToolBox::PoolType;

// Counts the pool's callbacks on the copy itself. The counters live as long as the object, so a
// reused copy shows 2 spawns where a new one shows 1.
class PoolSpy : public Component, public ToolBox::IPoolable {
public:
    void OnSpawn() override { ++spawns; }
    void OnDespawn() override { ++despawns; }
    int spawns = 0;
    int despawns = 0;
};

// Compares by component with a tolerance, because poses that went through a rotation carry
// rounding errors. A failure is reported at these lines, not at the caller's.
void ExpectNear(const Vec3& a, const Vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// Member order matters: world must exist before pools is built on it and before the initialisers
// of coin and gem call MakeTemplate. Destruction runs in reverse, so pools goes while the world is
// still there. Each test gets a fresh fixture.
struct PoolTest : ::testing::Test {
    World world;
    PoolManager pools{world};
    SceneObject* coin = MakeTemplate("Coin", Vec3(2));
    SceneObject* gem = MakeTemplate("Gem", Vec3(1));

    // The spy is put on the template so that copies made from it carry one of their own.
    SceneObject* MakeTemplate(const char* name, Vec3 scale) {
        SceneObject* t = world.CreateTemplate(name);
        t->SetLocalScale(scale);
        t->AddComponent<PoolSpy>();
        return t;
    }
    SceneObject* Holder(const char* key) { return world.FindObject(std::string("[POOLS]/Pool:") + key); }
    // An object that no pool made, handed back: only deactivated, never queued for `type`.
    void ExpectOnlyDeactivated(SceneObject* stray, PoolType type) {
        // The spy goes on before the return. Its despawn count staying 0 then means that the pool
        // didn't treat the object as its own.
        stray->AddComponent<PoolSpy>();
        pools.Despawn(stray);
        EXPECT_FALSE(stray->activeSelf());
        EXPECT_EQ(stray->parent(), nullptr);
        EXPECT_EQ(stray->GetComponent<PoolSpy>()->despawns, 0);
        // This takes a coin copy out of the pool as a side effect, so a caller should do it last
        // or allow for it.
        EXPECT_NE(pools.Spawn(type, coin, {}, {}), stray);
    }
};

TEST_F(PoolTest, ConstructionMakesOneHolderPerKeyUnderOneRoot) {
    SceneObject* root = world.FindObject("[POOLS]");
    ASSERT_NE(root, nullptr);
    std::vector<std::string> names;
    for (SceneObject* c : root->children()) names.push_back(c->name());
    // The comparison covers the order of the holders as well as their names.
    EXPECT_EQ(names, (std::vector<std::string>{"Pool:Entities", "Pool:Fx", "Pool:Bullets", "Pool:Enemies"}));
    // A second manager finds the root instead of making another.
    PoolManager second(world);
    // The second manager adds its own four holders beside the first four, with the shared root as
    // parent.
    EXPECT_EQ(root->children().size(), 8u);
    int roots = 0;
    world.ForEachObject([&](SceneObject& o) { roots += o.name() == "[POOLS]"; });
    EXPECT_EQ(roots, 1);
}

TEST_F(PoolTest, SpawnReturnSpawnReusesTheSameObjectAtTheNewPose) {
    const Quat r1 = math::Euler(0, 30, 0), r2 = math::Euler(0, -75, 0);
    SceneObject* a = pools.Spawn(PoolType::Fx, coin, {1, 2, 3}, r1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->parent(), nullptr);
    ExpectNear(a->position(), {1, 2, 3});
    EXPECT_EQ(a->localScale(), Vec3(2));

    a->SetLocalScale(Vec3(5)); // the caller may change it while the copy is out
    pools.Despawn(PoolType::Fx, a);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(a->parent(), Holder("Fx"));

    SceneObject* b = pools.Spawn(PoolType::Fx, coin, {-4, 0, 7}, r2);
    EXPECT_EQ(b, a);
    EXPECT_TRUE(b->activeInTree());
    EXPECT_EQ(b->parent(), nullptr);
    ExpectNear(b->position(), {-4, 0, 7});
    EXPECT_LT(math::QuatAngle(b->rotation(), r2), 0.01f);
    // The 5 set by the caller is gone: a reused copy comes back with its template's scale.
    EXPECT_EQ(b->localScale(), Vec3(2));
    auto* spy = b->GetComponent<PoolSpy>();
    // Two spawns and one return on a single spy confirm that both rounds used the same object.
    EXPECT_EQ(spy->spawns, 2);
    EXPECT_EQ(spy->despawns, 1);
}

// The idle coin waits under the same key when the gem is requested, so the key alone must not
// decide which copy is handed out. The last line shows that the coin is still waiting.
TEST_F(PoolTest, TemplatesNeverShareCopies) {
    SceneObject* c = pools.Spawn(PoolType::Entities, coin, {}, {});
    pools.Despawn(PoolType::Entities, c);
    SceneObject* g = pools.Spawn(PoolType::Entities, gem, {}, {});
    EXPECT_NE(g, c);
    EXPECT_EQ(pools.Spawn(PoolType::Entities, coin, {}, {}), c);
}

TEST_F(PoolTest, KeylessDespawnReturnsOnlyToThePoolThatMadeTheCopy) {
    SceneObject* bullet = pools.Spawn(PoolType::Bullets, coin, {}, {});
    // No key is given, so the manager has to find out by itself that this copy came from Bullets.
    pools.Despawn(bullet);
    EXPECT_FALSE(bullet->activeSelf());
    EXPECT_EQ(bullet->parent(), Holder("Bullets"));
    EXPECT_EQ(bullet->GetComponent<PoolSpy>()->despawns, 1);
    // The other keys are tried while the bullet is still idle. Asking Bullets first would take it
    // out, and these checks would then prove nothing.
    for (PoolType other : {PoolType::Entities, PoolType::Fx, PoolType::Enemies})
        EXPECT_NE(pools.Spawn(other, coin, {}, {}), bullet);
    EXPECT_EQ(pools.Spawn(PoolType::Bullets, coin, {}, {}), bullet);

    // An object that no pool made is only deactivated.
    ExpectOnlyDeactivated(world.CreateObject("Stray"), PoolType::Entities);
}

// Handles are reused once their object is gone: a newcomer in a lost copy's or template's place
// is nobody's copy, and a new template in an old one's place starts with no idle copies.
struct PoolHandleReuseTest : PoolTest {
    // Destroys `gone` and makes objects until one takes its handle slot.
    SceneObject* Successor(SceneObject* gone, const char* name) {
        // Read before the object is destroyed, since gone must not be touched after the step.
        const uint32_t slot = gone->handleSlot();
        world.Destroy(gone);
        // The step lets the destruction finish, so that the slot can be handed out again.
        world.Step(1.0f / 60);
        // Objects that miss the slot stay in the world and keep their own slots, so later tries
        // move on to others. After 32 misses the result is null, which callers check with
        // ASSERT_NE.
        for (int i = 0; i < 32; ++i)
            if (SceneObject* o = world.CreateObject(name); o->handleSlot() == slot) return o;
        return nullptr;
    }
};

// The copy is destroyed while it is out, without being returned. A pool that recognised its copies
// by slot alone would take the newcomer for that copy.
TEST_F(PoolHandleReuseTest, AnObjectInALostCopysPlaceIsOnlyDeactivated) {
    SceneObject* lost = pools.Spawn(PoolType::Fx, coin, {}, {});
    SceneObject* stray = Successor(lost, "Stray");
    ASSERT_NE(stray, nullptr);
    ExpectOnlyDeactivated(stray, PoolType::Fx);
}

// The idle copy outlives its template. If idle copies were found by the template's slot alone,
// asking for Fresh would hand out a copy of Old.
TEST_F(PoolHandleReuseTest, ATemplateInAnOldTemplatesPlaceGetsCopiesOfItsOwn) {
    SceneObject* old = MakeTemplate("Old", Vec3(1));
    SceneObject* idle = pools.Spawn(PoolType::Fx, old, {}, {});
    pools.Despawn(PoolType::Fx, idle);
    SceneObject* fresh = Successor(old, "Fresh");
    ASSERT_NE(fresh, nullptr);
    SceneObject* copy = pools.Spawn(PoolType::Fx, fresh, {}, {});
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, idle);
    // New copies are named after their template, so the prefix shows which one was copied.
    EXPECT_EQ(copy->name().rfind("Fresh", 0), 0u) << copy->name();
}

TEST_F(PoolTest, SpawnWithParentPlacesTheCopyRelativeToIt) {
    SceneObject* parent = world.CreateObject("Parent");
    parent->SetPosition({10, 0, 0});
    // The turn makes local and world poses differ: local (1, 0, 0) lands at world (10, 0, -1), so
    // a copy placed in world space would fail.
    parent->SetRotation(math::Euler(0, 90, 0));
    for (int round = 0; round < 2; ++round) { // new, then reused
        SceneObject* c = pools.Spawn(PoolType::Entities, coin, {1, 0, 0}, {}, parent);
        EXPECT_EQ(c->parent(), parent);
        ExpectNear(c->localPosition(), {1, 0, 0});
        ExpectNear(c->position(), parent->TransformPoint({1, 0, 0}));
        EXPECT_EQ(c->localScale(), Vec3(2));
        pools.Despawn(c);
    }
}

TEST_F(PoolTest, ReturningAnIdleCopyAgainDoesNotHandItOutTwice) {
    SceneObject* c = pools.Spawn(PoolType::Fx, coin, {}, {});
    pools.Despawn(PoolType::Fx, c);
    // This second return must be ignored. If it queued the copy again, both spawns below would
    // receive the same object.
    pools.Despawn(PoolType::Fx, c);
    EXPECT_EQ(c->GetComponent<PoolSpy>()->despawns, 1);
    SceneObject* first = pools.Spawn(PoolType::Fx, coin, {}, {});
    SceneObject* second = pools.Spawn(PoolType::Fx, coin, {}, {});
    EXPECT_EQ(first, c);
    EXPECT_NE(second, c);
}

TEST_F(PoolTest, NewCopiesAreNamedByTheCounter) {
    // The counter rises with each spawn and falls with each return.
    SceneObject* a = pools.Spawn(PoolType::Fx, coin, {}, {});
    SceneObject* b = pools.Spawn(PoolType::Fx, coin, {}, {});
    pools.Despawn(PoolType::Fx, b);                           // counter 1
    EXPECT_EQ(pools.Spawn(PoolType::Fx, coin, {}, {}), b);    // reused, counter 2
    SceneObject* c = pools.Spawn(PoolType::Fx, coin, {}, {}); // counter 3
    EXPECT_EQ(a->name(), "Coin_1");
    // Reuse doesn't rename: b went back and came out again but keeps the number from when it was
    // made.
    EXPECT_EQ(b->name(), "Coin_2");
    EXPECT_EQ(c->name(), "Coin_3");
}

TEST_F(PoolTest, PopulateWithMakesIdleCopiesHandedOutFirstMadeFirst) {
    ToolBox::Pool* pool = pools.PopulateWith(PoolType::Bullets, coin, 3);
    ASSERT_NE(pool, nullptr);
    SceneObject* holder = Holder("Bullets");
    ASSERT_EQ(holder->children().size(), 3u);
    for (SceneObject* c : holder->children()) {
        EXPECT_FALSE(c->activeSelf());
        // Filling a pool in advance doesn't count as spawning, so the callback has not run yet.
        EXPECT_EQ(c->GetComponent<PoolSpy>()->spawns, 0);
    }
    SceneObject* first = pools.Spawn(PoolType::Bullets, coin, {0, 1, 0}, {});
    // The number in the name is no place in the queue: the first copy handed out is Coin_3.
    EXPECT_EQ(first->name(), "Coin_3");
    EXPECT_EQ(first->parent(), nullptr);
    EXPECT_EQ(first->GetComponent<PoolSpy>()->spawns, 1);
    EXPECT_EQ(holder->children().size(), 2u);
}

// Failure is reported as a null result, both for a missing template and after Dispose(). A
// disposed manager doesn't build its pools anew on the next call, so callers have to check what
// they get.
TEST_F(PoolTest, EmptyTemplatesAndDisposedManagersGiveNothing) {
    EXPECT_EQ(pools.Spawn(PoolType::Fx, nullptr, {}, {}), nullptr);
    EXPECT_EQ(pools.Spawn<PoolSpy>(PoolType::Fx, nullptr, {}, {}), nullptr);
    EXPECT_NE(pools.Spawn<PoolSpy>(PoolType::Fx, coin, {}, {}), nullptr);
    pools.Dispose();
    EXPECT_TRUE(pools.pools.empty());
    EXPECT_EQ(pools.Spawn(PoolType::Fx, coin, {}, {}), nullptr);
    EXPECT_EQ(pools.PopulateWith(PoolType::Fx, coin, 2), nullptr);
}

// The holders live in the scene that was open when the manager was made; levels replace it.
TEST(PoolSceneTest, AfterTheHoldingSceneIsUnloadedTheNextSpawnMakesANewCopy) {
    // Declared before the World, so the directory is removed after the World that reads from it is
    // gone.
    testing::TempDir content;
    content.Write("scenes/Launch.json", R"({ "objects": [] })");
    content.Write("scenes/Level.json", R"({ "objects": [ { "name": "Ground" } ] })");
    content.Write("templates/Coin.json", R"({ "name": "Coin", "scale": 2 })");
    WorldConfig config;
    config.contentDir = content.path();
    World world(config);
    // The scene has to be open before the manager is built, because the holders are created in it
    // and must go with it.
    ASSERT_TRUE(world.LoadSceneNow("Launch"));
    PoolManager pools(world);
    SceneObject* coin = world.Template("Coin");
    ASSERT_NE(coin, nullptr);

    SceneObject* first = pools.Spawn(PoolType::Entities, coin, {}, {});
    // The Ref tells whether the copy still exists. The raw pointer first is dead once the next
    // scene has loaded.
    const Ref<SceneObject> firstRef(first);
    pools.Despawn(first);
    ASSERT_TRUE(world.LoadSceneNow("Level"));
    EXPECT_FALSE(firstRef); // went with the launch scene, holder and all
    EXPECT_EQ(world.FindObject("[POOLS]"), nullptr);

    // The idle copy recorded by the pool no longer exists, so the spawn has to pass it over and
    // make a new one from the template, which survived the scene change.
    SceneObject* second = pools.Spawn(PoolType::Entities, coin, {3, 0, 0}, {});
    ASSERT_NE(second, nullptr);
    ExpectNear(second->position(), {3, 0, 0});
    EXPECT_EQ(second->localScale(), Vec3(2));
    // Without a holder a returned copy stays where it is, inactive, and is still reused.
    pools.Despawn(second);
    EXPECT_FALSE(second->activeSelf());
    EXPECT_EQ(second->parent(), nullptr);
    EXPECT_EQ(pools.Spawn(PoolType::Entities, coin, {}, {}), second);
}

} // namespace
} // namespace strat
