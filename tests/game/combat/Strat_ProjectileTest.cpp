// Projectiles on small scenes: contact budgets, friend and foe, the pool round trip of misses,
// blasts left only where a flight ends, bombs under scaled gravity and scorch marks that come
// back for every use.
#include "game/combat/Strat_Projectile.h"
#include "engine/anim/Animator.h"
#include "engine/core/Content.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/combat/ExplosionGroundScorch.h"
#include "game/combat/Strat_BombPropagator.h"
#include "game/combat/Strat_HealthController.h"
#include "game/combat/Strat_ProjPropagator.h"
#include "game/combat/Strat_Projectile_Explosion.h"
#include "game/core/PoolManager.h"
#include "game/meta/GameManager.h"
#include "helpers/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace strat {
namespace {

using HC = Strat_HealthController;
using ToolBox::PoolType;
// One rendered frame in seconds. Frame counts below are times in disguise: 30 frames are 0.5 s, in
// which a shot of speed 10 covers 5 units.
constexpr float kDt = 1.0f / 60.0f;

// Shared scene for the tests: the fixture owns one world, and the helpers build actors, templates
// and shots in it. The raw pointers only borrow from that world, so each of them goes stale when
// Open replaces it.
struct ShotsTest : ::testing::Test {
    std::unique_ptr<World> worldPtr;
    World* world = nullptr;
    ToolBox::PoolManager* pools = nullptr;

    // The default world comes from the constructor and the manager from SetUp. A test that opens
    // another world must therefore call MakeManager again before it uses the pools.
    ShotsTest() { Open({}); }
    void Open(WorldConfig config) {
        // Dropping the old world first matters: plain assignment would build the new world while
        // the old one was still alive, so the two would overlap.
        worldPtr.reset();
        worldPtr = std::make_unique<World>(std::move(config));
        world = worldPtr.get();
    }
    void MakeManager() {
        world->CreateObject("GameManager")->AddComponent<GameManager>();
        // Read straight after AddComponent, with no frame in between, so the manager must already
        // have its instance and pools set by then. The pointer is borrowed from the manager.
        pools = GameManager::Instance()->PoolManager.get();
    }
    void SetUp() override { MakeManager(); }

    // A standing actor: capsule 2 high from the ground.
    HC* Actor(const char* name, int team, Vec3 at, float health = 100) {
        SceneObject* o = world->CreateObject(name);
        o->SetPosition(at);
        auto* col = o->AddComponent<CapsuleCollider>();
        col->Center = {0, 1, 0};
        auto* hc = o->AddComponent<HC>();
        hc->Team = team;
        hc->MaxHealth = health;
        return hc;
    }
    // A straight shot: trigger sphere, projectile, mover.
    SceneObject* BulletTemplate(const char* name, int contacts, float speed, float flight) {
        // Two clocks are in play on a bullet: the mover's Lifetime is set here from flight, while
        // the projectile's own Lifetime goes with destroyByTime and is left alone. Speed times
        // flight gives the reach of a miss: 10 for 0.5 s is 5 units.
        SceneObject* t = world->CreateTemplate(name);
        auto* col = t->AddComponent<SphereCollider>();
        col->IsTrigger = true;
        col->Radius = 0.2f;
        t->AddComponent<Strat_Projectile>()->ContactsUntillDestroyed = contacts;
        auto* mover = t->AddComponent<Strat_ProjPropagator>();
        mover->Velocity = speed;
        mover->Lifetime = flight;
        return t;
    }
    // A blast: a still trigger volume that ends by its lifetime.
    SceneObject* BlastTemplate(const char* name, float radius, float life, float force) {
        // A budget of -1 sets no limit on contacts, so the volume can hit everyone inside and only
        // its lifetime ends it.
        SceneObject* t = world->CreateTemplate(name);
        auto* col = t->AddComponent<SphereCollider>();
        col->IsTrigger = true;
        col->Radius = radius;
        auto* p = t->AddComponent<Strat_Projectile>();
        p->ContactsUntillDestroyed = -1;
        p->destroyByTime = true;
        p->Lifetime = life;
        p->Force = force;
        return t;
    }
    // As a weapon fires: from the Bullets pool, settings of the template, owner and damage.
    Strat_Projectile* Fire(SceneObject* templ, Vec3 at, HC* owner, float damage,
                           Quat rot = Quat(1, 0, 0, 0)) {
        // The copy may have flown before with its budget spent, so the template's settings are
        // written over it before Launch gives it this shot's owner, side and damage.
        auto* p = pools->Spawn<Strat_Projectile>(PoolType::Bullets, templ, at, rot);
        p->CopySettings(*templ->GetComponent<Strat_Projectile>());
        // A shot without an owner flies for side -1, which no actor in these tests belongs to, so
        // it spares nobody.
        p->Launch(owner, owner ? owner->Team : -1, damage);
        return p;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world->Step(kDt);
    }
    ToolBox::Pool& Bullets() { return pools->pools.at(int(PoolType::Bullets)); }
    // Counts the copies waiting in the pool for this template. Together with Copies it tells reuse
    // from growth: equal numbers mean that every copy made is home again.
    size_t Idle(const SceneObject* templ) { return Bullets().cachedObjects[templ->instanceId()].size(); }
    // Copies ever made of this template by the Bullets pool.
    size_t Copies(const SceneObject* templ) {
        size_t n = 0;
        // Copies in flight and idle ones both count, since an entry stays in cachedIds while its
        // copy is in use. The comparison adds 1 for a match and 0 otherwise.
        for (const auto& [copy, t] : Bullets().cachedIds) n += t == templ->instanceId();
        return n;
    }
    static bool Hurt(const HC* hc) { return hc->CurrentHealth < hc->MaxHealth; }
};

// The budget is the number of enemies a shot may hit before it ends. A budget of 0 still hits one,
// just like 1, while -1 with a time limit goes through all four and ends by the clock.
TEST_F(ShotsTest, ContactBudgetsDecideHowManyEnemiesAShotHits) {
    struct Case {
        int budget;
        bool byTime;
        int hurt;        // of the four enemies in a row
        bool outAtHalfS; // still flying at 0.5 s (the first three are passed by then)
    } cases[] = {{1, false, 1, false}, {3, false, 3, false}, {0, false, 1, false}, {-1, true, 4, true}};
    for (const Case& c : cases) {
        // Each case starts in a new world, because the case before leaves its enemies hurt and
        // perhaps pushed out of line.
        Open({});
        MakeManager();
        HC* shooter = Actor("Shooter", 0, {0, 0, -1});
        std::vector<HC*> enemies;
        for (int i = 0; i < 4; ++i) enemies.push_back(Actor("Enemy", 1, {0, 0, 2.0f + 1.5f * float(i)}));
        SceneObject* tmpl = BulletTemplate("Bullet", c.budget, 10, 5);
        auto* tp = tmpl->GetComponent<Strat_Projectile>();
        // Every template gets the 1 s lifetime, but only the last case switches it on. The others
        // must end by their contacts, as their mover would carry them for 5 s and the test watches
        // for only 70 frames.
        tp->destroyByTime = c.byTime;
        tp->Lifetime = 1;
        tp->Force = c.byTime ? 85 : 0;
        Frames(1);
        // No CopySettings: the copy's own budget, as the designer set it, must hold.
        auto* p = pools->Spawn<Strat_Projectile>(PoolType::Bullets, tmpl, {0, 1, 0}, Quat(1, 0, 0, 0));
        p->Launch(shooter, 0, 10);
        Frames(30);
        // By now the shot has had 0.5 s, enough for z = 5. A budget of 3 has been used up on the
        // enemies at 2, 3.5 and 5, while the unlimited shot is still on its way to the one at 6.5.
        EXPECT_EQ(p->object().activeSelf(), c.outAtHalfS) << c.budget;
        Frames(40); // past the blast's lifetime of 1 s
        int hurt = 0;
        for (HC* e : enemies) hurt += Hurt(e);
        EXPECT_EQ(hurt, c.hurt) << c.budget;
        for (HC* e : enemies) {
            if (Hurt(e)) {
                EXPECT_EQ(e->CurrentHealth, 90) << c.budget; // one hit each
            }
        }
        EXPECT_FALSE(p->object().activeSelf()) << c.budget;
        EXPECT_EQ(Idle(tmpl), 1u) << c.budget; // home in its pool
        if (c.byTime) {                        // a push away from the shot, along +Z
            for (int i = 0; i < 4; ++i)
                EXPECT_GT(enemies[size_t(i)]->object().position().z, 2.0f + 1.5f * float(i) + 0.1f)
                    << c.budget;
        }
    }
}

// A friend must neither take damage nor use up the single contact. If it did use it, the shot
// would end at z = 2 and the enemy behind would stay unhurt.
TEST_F(ShotsTest, AFriendlyContactPassesThroughAndKeepsTheBudget) {
    HC* shooter = Actor("Shooter", 0, {0, 0, -1});
    HC* friendly = Actor("Friend", 0, {0, 0, 2});
    HC* enemy = Actor("Enemy", 1, {0, 0, 5});
    SceneObject* tmpl = BulletTemplate("Bullet", 1, 10, 5);
    Frames(1);
    Strat_Projectile* p = Fire(tmpl, {0, 1, 0}, shooter, 25);
    // 21 frames are 0.35 s, which puts the shot at about z = 3.5, between the friend at 2 and the
    // enemy at 5.
    Frames(21); // past the friend, short of the enemy
    EXPECT_TRUE(p->object().activeSelf());
    // Read from the flying copy rather than the template, so it shows what this very shot has
    // left.
    EXPECT_EQ(p->ContactsUntillDestroyed, 1);
    EXPECT_FALSE(Hurt(friendly));
    Frames(30);
    EXPECT_EQ(enemy->CurrentHealth, 75);
    EXPECT_FALSE(p->object().activeSelf());
}

TEST_F(ShotsTest, TwoContactsInOneTickAfterUseUpReachThePoolOnce) {
    HC* left = Actor("Left", 1, {-0.4f, 0, 2});
    HC* right = Actor("Right", 1, {0.4f, 0, 2});
    // Speed 0 keeps the shot where it is spawned, touching both capsules, so the two contacts
    // arrive together and the second finds the budget already spent.
    SceneObject* tmpl = BulletTemplate("Bullet", 1, 0, 5);
    Frames(1);
    Strat_Projectile* p = Fire(tmpl, {0, 1, 2}, nullptr, 10); // inside both at once
    Frames(3);
    // Exactly one of the two is hurt, but which one depends on the order in which contacts are
    // reported, so the test leaves that open.
    EXPECT_EQ(int(Hurt(left)) + int(Hurt(right)), 1);
    EXPECT_EQ(Idle(tmpl), 1u);
    // Queued once: the next two shots are two different objects.
    SceneObject* a = pools->Spawn(PoolType::Bullets, tmpl, {0, 1, 20}, {});
    SceneObject* b = pools->Spawn(PoolType::Bullets, tmpl, {0, 1, 30}, {});
    // The first spawn takes the idle copy, and the second finds none left and gets a new one. Had
    // both contacts returned the shot, the pool would hold it twice and hand out the same object
    // for both.
    EXPECT_EQ(a, &p->object());
    EXPECT_NE(a, b);
}

TEST_F(ShotsTest, MissesGoBackToThePoolAndAReusedShotFliesItsFullTime) {
    SceneObject* tmpl = BulletTemplate("Bullet", 1, 10, 0.5f);
    Frames(1);
    std::vector<Strat_Projectile*> first;
    for (int i = 0; i < 5; ++i) first.push_back(Fire(tmpl, {float(i), 1, 0}, nullptr, 10));
    // 40 frames are 0.67 s, past the flight time of 0.5 s. There is nothing to hit, so all five
    // end as misses and must come home by the mover's clock alone.
    Frames(40);
    EXPECT_EQ(Copies(tmpl), 5u);
    EXPECT_EQ(Idle(tmpl), 5u);
    for (int round = 0; round < 3; ++round) {
        std::vector<Strat_Projectile*> shots;
        for (int i = 0; i < 5; ++i) shots.push_back(Fire(tmpl, {float(i), 1, 0}, nullptr, 10));
        // A reused shot must count its time from zero again. If it kept the 0.5 s of its last
        // flight, it would be gone at once instead of still flying here.
        Frames(27); // 0.45 s: every shot still flies
        for (Strat_Projectile* s : shots) EXPECT_TRUE(s->object().activeSelf()) << round;
        EXPECT_NEAR(shots[0]->object().position().z, 4.5f, 0.2f) << round;
        // That makes 33 frames or 0.55 s, just past the flight time.
        Frames(6);
        for (Strat_Projectile* s : shots) EXPECT_FALSE(s->object().activeSelf()) << round;
        // Still five after each round: every shot was served by a copy from the first volley, and
        // none was made anew.
        EXPECT_EQ(Copies(tmpl), 5u) << round;
        EXPECT_EQ(Idle(tmpl), 5u) << round;
    }
}

// The shot must remember its side from Launch instead of asking its owner on contact. The friend
// stands in front of the enemy and the budget is 1, so a hit on the friend would also keep the
// shot from the enemy.
TEST_F(ShotsTest, AShooterDestroyedMidFlightStillSparesItsOwnSide) {
    HC* shooter = Actor("Shooter", 0, {0, 0, -1});
    HC* friendly = Actor("Friend", 0, {0, 0, 3});
    HC* enemy = Actor("Enemy", 1, {0, 0, 6});
    SceneObject* tmpl = BulletTemplate("Bullet", 1, 10, 5);
    Frames(1);
    Strat_Projectile* p = Fire(tmpl, {0, 1, 0}, shooter, 10);
    world->Destroy(&shooter->object());
    Frames(2);
    // Makes sure the owner really is gone before any contact. Otherwise the checks below would
    // pass without showing anything.
    ASSERT_FALSE(p->Owner);
    Frames(60);
    EXPECT_FALSE(Hurt(friendly));
    EXPECT_TRUE(Hurt(enemy));
}

// A shell: a bullet that leaves a blast where its flight ends.
struct ShellTest : ShotsTest {
    SceneObject* blast = nullptr;
    SceneObject* shell = nullptr;
    // The blast has radius 2, lasts 0.5 s and does not push. Both templates belong to the current
    // world, so call this after Open, never before it.
    void MakeShell(float flight = 5) {
        blast = BlastTemplate("Blast", 2, 0.5f, 0);
        shell = BulletTemplate("Shell", 1, 10, flight);
        shell->AddComponent<Strat_Projectile_Explosion>()->ExplosionTemplate =
            blast->GetComponent<Strat_Projectile>();
    }
    // Copies of the blast ever made.
    int BlastsMade() {
        int n = 0;
        // Counts blast copies, not explosions: a copy used again does not raise the number. Zero
        // therefore proves that no blast ever came out, and one can stand for several in turn.
        for (const auto& [copy, t] : Bullets().cachedIds) n += t == blast->instanceId();
        return n;
    }
    std::vector<SceneObject*> BlastsOut() {
        std::vector<SceneObject*> out;
        // The template bears the name too and has to be skipped. Only the start of the name is
        // compared, so a copy whose name has something added to it is found as well.
        world->ForEachObject([&](SceneObject& o) {
            if (!o.isTemplate() && o.activeInTree() && o.name().rfind("Blast", 0) == 0) out.push_back(&o);
        });
        return out;
    }
};

TEST_F(ShellTest, EveryWayAFlightEndsLeavesOneBlastThere) {
    MakeShell(0.3f);
    Frames(1);
    // The first shell flies level for 0.3 s at speed 10 and so ends 3 units ahead. The second
    // starts 0.2 up and points 60 degrees down, so it crosses the ground after 0.2 / tan 60, about
    // 0.12 units ahead.
    struct Case {
        const char* how;
        Vec3 at;
        Quat rot;
        Vec3 blastNear;
    } cases[] = {
        {"flight time over", {0, 1, 0}, Quat(1, 0, 0, 0), {0, 1, 3}},
        {"below the floor", {5, 0.2f, 0}, math::Euler(60, 0, 0), {5, 0, 0.1f}},
    };
    for (const Case& c : cases) {
        Fire(shell, c.at, nullptr, 10, c.rot);
        // 25 frames are 0.42 s: later than both flight ends, yet early enough that the blast's 0.5
        // s have not run out in either case.
        Frames(25);
        const std::vector<SceneObject*> out = BlastsOut();
        ASSERT_EQ(out.size(), 1u) << c.how;
        EXPECT_NEAR(glm::distance(out[0]->position(), c.blastNear), 0, 0.25f) << c.how;
        EXPECT_GE(out[0]->position().y, 0) << c.how; // on the ground, not under it
        Frames(40);                                  // the blast times out by itself
        EXPECT_TRUE(BlastsOut().empty()) << c.how;
    }
    EXPECT_EQ(BlastsMade(), 1); // the same copy both times
}

// A shell also gets switched off when it is put into the pool unused or when its parent is
// deactivated. Neither is the end of a flight, so neither may leave a blast.
TEST_F(ShellTest, NoBlastWhenThePoolIsFilledOrAParentIsDeactivated) {
    MakeShell();
    Frames(1);
    pools->PopulateWith(PoolType::Bullets, shell, 3);
    Frames(2);
    EXPECT_EQ(BlastsMade(), 0);

    SceneObject* truck = world->CreateObject("Truck");
    // Spawned as a child of the truck, so the shell goes inactive with its parent while its own
    // flight is not over.
    pools->Spawn(PoolType::Bullets, shell, {0, 1, 0}, {}, truck);
    Frames(2);
    truck->SetActive(false);
    Frames(2);
    EXPECT_EQ(BlastsMade(), 0);
    // A used-up shell still leaves one: the count above is not blind.
    HC* enemy = Actor("Enemy", 1, {0, 0, 3});
    Fire(shell, {0, 1, 0}, nullptr, 10);
    Frames(30);
    EXPECT_TRUE(Hurt(enemy));
    EXPECT_EQ(BlastsMade(), 1);
}

TEST_F(ShellTest, NoBlastWhenTheSceneUnloads) {
    testing::TempDir content;
    content.Write("scenes/A.json", R"({ "objects": [] })");
    content.Write("scenes/B.json", R"({ "objects": [] })");
    WorldConfig config;
    config.contentDir = content.path();
    // This replaces the world made by the fixture, and its manager goes with it. The manager and
    // the templates are therefore made anew below.
    Open(config);
    ASSERT_TRUE(world->LoadSceneNow("A"));
    MakeManager();
    MakeShell();
    Frames(1);
    Fire(shell, {0, 1, 0}, nullptr, 10);
    Fire(shell, {2, 1, 0}, nullptr, 10);
    Frames(2);
    // Both shells are still in the air, only two frames into a 5 s flight, so the unload itself is
    // what takes them away. That must not set off blasts.
    ASSERT_TRUE(world->LoadSceneNow("B"));
    Frames(2);
    EXPECT_EQ(BlastsMade(), 0);
}

// The shipped shell, blast and scorch: a shell that dips under the ground leaves a blast
// there that hits each enemy in it once, pushes it, spares the shooter's side, and fades.
TEST(ShotsContentTest, AShellUnderTheGroundLeavesABlastThatHitsEachEnemyOnceAndPushesIt) {
    WorldConfig config;
    config.contentDir = STRAT_SOURCE_DIR "/content";
    World world(config);
    world.CreateObject("GameManager")->AddComponent<GameManager>();
    auto& pools = *GameManager::Instance()->PoolManager;
    SceneObject* shellT = world.Template("Shell");
    SceneObject* explosionT = world.Template("Explosion");
    ASSERT_NE(shellT, nullptr);
    ASSERT_NE(explosionT, nullptr);
    auto actor = [&](const char* name, int team, Vec3 at) {
        SceneObject* o = world.CreateObject(name);
        o->SetPosition(at);
        o->AddComponent<CapsuleCollider>()->Center = {0, 1, 0};
        auto* hc = o->AddComponent<HC>();
        hc->Team = team;
        return hc;
    };
    // The shell comes down near (0, 0, 4). The friend and both enemies stand 1.5 from that point,
    // so only their side decides who is hurt, while Far is 8 away and out of reach.
    HC* shooter = actor("Shooter", 0, {0, 0, -10});
    HC* friendly = actor("Friend", 0, {-1.5f, 0, 4});
    std::vector<HC*> enemies = {actor("A", 1, {1.5f, 0, 4}), actor("B", 1, {0, 0, 5.5f})};
    HC* far = actor("Far", 1, {0, 0, 12});
    std::vector<int> hits(enemies.size());
    // The counter is captured by reference and the index by value, as each handler needs its own
    // index after the loop has moved on.
    for (size_t i = 0; i < enemies.size(); ++i)
        enemies[i]->OnDamage.Add([&hits, i](const Strat_DamageInstance&) { ++hits[i]; });
    world.Step(kDt);

    const Vec3 start[] = {enemies[0]->object().position(), enemies[1]->object().position()};
    // The second pass runs on the pooled shell and blast. It fails if a reused blast still
    // remembers whom it hit, or if its marks or its clock are not reset.
    for (int use = 0; use < 2; ++use) {
        for (size_t i = 0; i < enemies.size(); ++i) {
            enemies[i]->CurrentHealth = enemies[i]->MaxHealth;
            // The first blast pushed the enemies outwards, so they are put back to stand at the
            // same distance from the next one.
            enemies[i]->object().SetPosition(start[i]);
        }
        std::fill(hits.begin(), hits.end(), 0);
        world.Step(kDt);
        // Down at 30 degrees from 1.5 up: into the ground about 2.6 ahead.
        auto* shell =
            pools.Spawn<Strat_Projectile>(PoolType::Bullets, shellT, {0, 1.5f, 1.4f}, math::Euler(30, 0, 0));
        shell->CopySettings(*shellT->GetComponent<Strat_Projectile>());
        shell->Launch(shooter, 0, 30);
        EXPECT_EQ(shell->object().layer(), world.LayerNamed("PlayerBullets"));
        // The slanted path to the ground is 1.5 / sin 30 = 3 units long, and the shell has to
        // cover it within these 20 frames.
        for (int i = 0; i < 20; ++i) world.Step(kDt);
        EXPECT_FALSE(shell->object().activeSelf()) << use;
        Strat_Projectile* blast = nullptr;
        world.ForEachObject([&](SceneObject& o) {
            if (!o.isTemplate() && o.activeInTree() && o.name().rfind("Explosion", 0) == 0)
                blast = o.GetComponent<Strat_Projectile>();
        });
        ASSERT_NE(blast, nullptr) << use;
        EXPECT_NEAR(blast->object().position().y, 0, 1e-4f) << use;
        // The blast takes its side and damage over from the shell that left it: team 0 and 30, as
        // given to Launch.
        EXPECT_EQ(blast->EffectiveTeam(), 0);
        EXPECT_EQ(blast->ContactDamage, 30);
        int decals = 0;
        for (const Ref<SceneObject>& d : blast->GetComponent<ExplosionGroundScorch>()->decals)
            decals += d->activeSelf();
        EXPECT_GE(decals, 1) << use;
        EXPECT_LE(decals, 3) << use;
        // The enemies may stay inside the volume for this further second, and still the count must
        // stop at one hit each.
        for (int i = 0; i < 60; ++i) world.Step(kDt);
        for (size_t i = 0; i < enemies.size(); ++i) {
            EXPECT_EQ(hits[i], 1) << use << " enemy " << i;
            // How far the enemy moved is compared with its direction from the blast, both
            // flattened to the ground. The direction is about 1.5 long, so a product of 0.1 asks
            // for a push of roughly 0.07 straight outwards.
            const Vec3 away = enemies[i]->object().position() - start[i];
            const Vec3 out = start[i] - blast->object().position();
            EXPECT_GT(glm::dot(Vec3(away.x, 0, away.z), Vec3(out.x, 0, out.z)), 0.1f)
                << use << " enemy " << i;
        }
        EXPECT_EQ(friendly->CurrentHealth, friendly->MaxHealth);
        EXPECT_EQ(far->CurrentHealth, far->MaxHealth);
        // The marks fade and the blast goes home, every use.
        for (int i = 0; i < 150 && blast->object().activeSelf(); ++i) world.Step(kDt);
        EXPECT_FALSE(blast->object().activeSelf()) << use;
        EXPECT_EQ(pools.pools.at(int(PoolType::Bullets)).cachedObjects[explosionT->instanceId()].size(), 1u);
    }
}

// Bombs fall under the world's gravity times their modifier, measured after a second.
TEST_F(ShotsTest, ABombFallsUnderItsShareOfGravity) {
    // The expected fall is half of g times t squared: 9.81 / 2 = 4.905 after 1 s, and half of that
    // for a modifier of 0.5.
    struct Case {
        float modifier;
        float fall;
    } cases[] = {{1, 4.905f}, {0.5f, 2.4525f}};
    std::vector<Strat_BombPropagator*> bombs;
    for (const Case& c : cases) {
        SceneObject* t = world->CreateTemplate("Bomb");
        auto* body = t->AddComponent<PhysicsBody>();
        auto* col = t->AddComponent<SphereCollider>();
        col->IsTrigger = true;
        auto* bomb = t->AddComponent<Strat_BombPropagator>();
        bomb->m_Rigidbody = body;
        bomb->projectile = t->AddComponent<Strat_Projectile>();
        bomb->GravityModifier = c.modifier;
        // The bombs start 3 apart, at x = 0 and x = 3, so that they fall side by side without
        // touching, and from a height of 100 they are nowhere near the ground after 1 s.
        bombs.push_back(pools->Spawn<Strat_BombPropagator>(
            PoolType::Bullets, t, {3 * float(bombs.size()), 100, 0}, Quat(1, 0, 0, 0)));
    }
    // The physics tick is made as long as a frame, so that 60 frames give 60 ticks and the
    // measured fall covers one full second.
    world->SetFixedDeltaTime(1.0f / 60);
    Frames(60); // one tick a frame: 1 s of falling
    for (size_t i = 0; i < bombs.size(); ++i) {
        EXPECT_NEAR(100 - bombs[i]->object().position().y, cases[i].fall, 0.05f) << cases[i].modifier;
        const PhysicsBody* body = bombs[i]->m_Rigidbody.get();
        EXPECT_EQ(body->UseGravity, cases[i].modifier == 1); // exactly 1: the body's own gravity
    }
}

TEST_F(ShotsTest, AReusedBombAndAReusedScorchStillGoHome) {
    SceneObject* bt = world->CreateTemplate("Bomb");
    auto* body = bt->AddComponent<PhysicsBody>();
    body->UseGravity = false;
    auto* bomb = bt->AddComponent<Strat_BombPropagator>();
    bomb->m_Rigidbody = body;
    bomb->projectile = bt->AddComponent<Strat_Projectile>();

    SceneObject* st = world->CreateTemplate("Scorch");
    auto* scorch = st->AddComponent<ExplosionGroundScorch>();
    scorch->lifeTime = 0.5f;
    for (int i = 0; i < 3; ++i) {
        // The marks are children of the template and start hidden, so each copy gets marks of its
        // own and shows just the ones its use picks.
        SceneObject* d = world->CreateObject("Decal" + std::to_string(i), st);
        d->SetActive(false);
        d->SetLocalEulerAngles({90, 0, 0});
        scorch->decals.push_back(d);
    }
    Frames(1);
    for (int use = 0; use < 2; ++use) {
        SceneObject* b = pools->Spawn(PoolType::Bullets, bt, {0, 5, 0}, {});
        // 590 frames are 9.83 s, just short of the bomb's end, and the 15 that follow pass it. The
        // second use has to last as long, which it does only if the clock restarts.
        Frames(590);
        EXPECT_TRUE(b->activeSelf()) << use;
        Frames(15); // its 10 s
        EXPECT_FALSE(b->activeSelf()) << use;
        EXPECT_EQ(Copies(bt), 1u);
    }
    std::vector<int> shown;
    for (int use = 0; use < 12; ++use) {
        SceneObject* s = pools->Spawn(PoolType::Bullets, st, {4, 0, 0}, {});
        int n = 0;
        for (SceneObject* d : s->children()) {
            n += d->activeSelf();
            // Whatever else a use changes about a mark, it must keep the 90 degree pitch from the
            // template and lie flat on the ground.
            if (d->activeSelf()) { EXPECT_NEAR(d->localEulerAngles().x, 90, 0.05f); }
        }
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 3);
        shown.push_back(n);
        Frames(100); // 1.67 s: the scorch hid at 0.5 s and is home 1.2 s later
        EXPECT_TRUE(s->activeSelf()) << use;
        Frames(5);
        EXPECT_FALSE(s->activeSelf()) << use;
        EXPECT_EQ(Copies(st), 1u);
    }
    // Each use draws afresh: last use's marks are hidden first, so a use can show fewer.
    bool fewer = false;
    // If old marks stayed visible, the number could only grow or hold from one use to the next, so
    // a single drop is proof that they are cleared.
    for (size_t i = 1; i < shown.size(); ++i) fewer = fewer || shown[i] < shown[i - 1];
    EXPECT_TRUE(fewer);
}

} // namespace
} // namespace strat
