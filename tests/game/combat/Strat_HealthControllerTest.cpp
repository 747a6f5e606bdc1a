// Health controller: the order of a hit's effects, death steps, healing, corpses and explosions,
// on small scenes with the game manager's pools.
#include "game/combat/Strat_HealthController.h"
#include "engine/core/Action.h"
#include "engine/core/Content.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavObstacle.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/render/ParticleEffect.h"
#include "game/core/PoolManager.h"
#include "game/meta/GameManager.h"
#include "helpers/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace strat {
namespace {

using HC = Strat_HealthController;
// One frame at 60 Hz, so frame counts read as time: Frames(30) is half a second and Frames(240) is
// 4 s.
constexpr float kDt = 1.0f / 60.0f;

// Shared scene for the actor tests. Spark and Boom are templates, so the copies an actor makes
// when hit or killed can be recognised by name among its children. The GameManager has to be in
// the world before an actor is hit, because its pools are what the tests reach through Instance().
struct HealthTest : ::testing::Test {
    World world;
    SceneObject* spark = world.CreateTemplate("Spark");
    SceneObject* boom = world.CreateTemplate("Boom");
    // One entry per grant, in order, so comparing the whole vector checks both the amounts and
    // that no death paid twice.
    std::vector<int> xp;

    HealthTest() {
        world.CreateObject("GameManager")->AddComponent<GameManager>();
        HC::OnEnemyKilledXp(world) = [this](int n) { xp.push_back(n); };
    }

    // Only MaxHealth is set here; CurrentHealth is filled when the component starts. Run Frames(1)
    // after this call and before the first hit. The default team 1 is one whose deaths grant
    // experience, while tests pass 0 for the player's side.
    HC* Actor(const char* name, float health, int team = 1, Vec3 at = {}) {
        SceneObject* o = world.CreateObject(name);
        o->SetPosition(at);
        auto* hc = o->AddComponent<HC>();
        hc->MaxHealth = health;
        hc->Team = team;
        hc->HitFX = {spark};
        hc->DeathFX = {boom};
        return hc;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step(kDt);
    }
    // The velocity runs along +Z and the contact point lies off the actor's origin, so a test can
    // tell an effect placed and turned by the hit from one left at the defaults.
    static Strat_DamageInstance Hit(float damage) {
        Strat_DamageInstance d;
        d.Damage = damage;
        d.Velocity = {0, 0, 3};
        d.ContactPoint = {0.5f, 1, 0};
        return d;
    }
    // Counts direct children only. rfind with position 0 can match only at the start of the name,
    // so this is a prefix test, and a copy whose name carries a suffix still counts.
    static int ChildrenNamed(const SceneObject& o, const std::string& prefix) {
        int n = 0;
        for (SceneObject* c : o.children()) n += c->name().rfind(prefix, 0) == 0;
        return n;
    }
};

TEST_F(HealthTest, KillingHitRunsDamageListenersThenDeathListenersThenTheDeathSteps) {
    HC* hc = Actor("Enemy", 20);
    SceneObject& o = hc->object();
    o.AddComponent<BoxCollider>();
    SceneObject* weapon = world.CreateObject("Weapon", &o);
    SceneObject* ragdoll = world.CreateObject("Ragdoll", &o);
    ragdoll->SetActive(false);
    // The weapon starts active and the ragdoll inactive, so each has to change state for the
    // checks after the hit to pass.
    hc->disableOnDeath = {weapon};
    hc->enableOnDeath = {ragdoll};
    Frames(1); // start: health filled

    // Each entry stores health and the Alive flag as the listener sees them. Both listeners should
    // find health already at 0 but Alive still true, which means the flag is cleared only after
    // the death listeners have run.
    std::vector<std::string> log;
    hc->OnDamage.Add([&](const Strat_DamageInstance& d) {
        log.push_back("damage " + std::to_string(int(hc->CurrentHealth)) + (hc->Alive ? " alive" : " dead"));
        // Listeners get the damage as it was dealt, 30, not the 20 that the actor had left to
        // lose.
        EXPECT_EQ(d.Damage, 30);
    });
    hc->OnDeath.Add([&](const Strat_DamageInstance&) {
        log.push_back("death " + std::to_string(int(hc->CurrentHealth)) + (hc->Alive ? " alive" : " dead"));
        // The death steps and the hit effect come after the listeners.
        EXPECT_TRUE(weapon->activeSelf());
        EXPECT_EQ(ChildrenNamed(o, "Spark") + ChildrenNamed(o, "Boom"), 0);
        EXPECT_TRUE(xp.empty());
    });

    // The result is capped by the health there was: 30 damage against 20 health returns 20.
    EXPECT_EQ(hc->DealDamage(Hit(30)), 20);
    EXPECT_EQ(log, (std::vector<std::string>{"damage 0 alive", "death 0 alive"}));
    EXPECT_FALSE(hc->Alive);
    EXPECT_EQ(hc->CurrentHealth, 0);
    EXPECT_LE(hc->PercentHealth(), 0);
    EXPECT_EQ(xp, std::vector<int>{1});
    EXPECT_FALSE(weapon->activeSelf());
    EXPECT_TRUE(ragdoll->activeSelf());
    EXPECT_EQ(ChildrenNamed(o, "Boom"), 1);
    // The killing hit shows its effect too, at the contact point, facing along the hit.
    ASSERT_EQ(ChildrenNamed(o, "Spark"), 1);
    for (SceneObject* c : o.children())
        if (c->name().rfind("Spark", 0) == 0) {
            EXPECT_NEAR(glm::distance(c->position(), Vec3(0.5f, 1, 0)), 0, 1e-4);
            EXPECT_NEAR(glm::distance(c->forward(), Vec3(0, 0, 1)), 0, 1e-4);
        }
    // The own collider is switched off, not destroyed: a revive or a pool turns it back on.
    ASSERT_NE(o.GetComponent<Collider>(), nullptr);
    EXPECT_FALSE(o.GetComponent<Collider>()->enabled());

    // A second hit after death, same frame or later, is ignored entirely.
    EXPECT_EQ(hc->DealDamage(Hit(5)), 0);
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(ChildrenNamed(o, "Spark"), 1);
}

// The floor changes the health that is stored, not the amount returned. From 50, a hit of 40 would
// leave 10, which is raised to 30, and 40 is returned. From 30, a hit of 1000 returns 30, all the
// health there was, and health stays at 30. Both hits still reach the damage listeners.
TEST_F(HealthTest, MinimumHealthKeepsTheActorAlive) {
    HC* hc = Actor("Boss", 50);
    hc->EnforceMinimumHP = 30;
    Frames(1);
    int damages = 0, deaths = 0;
    hc->OnDamage.Add([&](const Strat_DamageInstance&) { ++damages; });
    hc->OnDeath.Add([&](const Strat_DamageInstance&) { ++deaths; });
    EXPECT_EQ(hc->DealDamage(Hit(40)), 40); // the amount before the clamp
    EXPECT_EQ(hc->CurrentHealth, 30);
    EXPECT_EQ(hc->DealDamage(Hit(1000)), 30);
    EXPECT_EQ(hc->CurrentHealth, 30);
    EXPECT_EQ(damages, 2);
    EXPECT_EQ(deaths, 0);
    EXPECT_TRUE(hc->Alive);
}

TEST_F(HealthTest, IgnoredHitsFireNothingAndShowNothing) {
    struct Case {
        const char* what;
        float damage;
        bool disabled;
    } cases[] = {{"zero", 0, false}, {"negative", -5, false}, {"disabled component", 10, true}};
    for (const Case& c : cases) {
        HC* hc = Actor("Soldier", 100, 0);
        Frames(1);
        int events = 0;
        hc->OnDamage.Add([&](const Strat_DamageInstance&) { ++events; });
        // Switched off only after the first frame, so the start has already filled health to 100
        // and the disabled flag alone decides the third case.
        hc->SetEnabled(!c.disabled);
        EXPECT_EQ(hc->DealDamage(Hit(c.damage)), 0) << c.what;
        EXPECT_EQ(hc->CurrentHealth, 100) << c.what;
        EXPECT_EQ(events, 0) << c.what;
        // Effects are attached as children of the actor, so an empty list shows that no hit effect
        // was made.
        EXPECT_TRUE(hc->object().children().empty()) << c.what;
    }
    // A player-side death grants no experience.
    HC* friendly = Actor("Friend", 10, 0);
    Frames(1);
    friendly->DealDamage(Hit(10));
    EXPECT_FALSE(friendly->Alive);
    EXPECT_TRUE(xp.empty());
}

// The outer hit takes 20 to 15 and calls the listener, which deals 100 and kills the actor inside
// that call. When control returns to the outer hit, it must notice that the death has already
// happened, or the death listeners, the experience and the Boom effect would all come twice.
TEST_F(HealthTest, ADamageListenerThatKillsDoesNotRunTheDeathTwice) {
    HC* hc = Actor("Enemy", 20);
    Frames(1);
    int deaths = 0;
    hc->OnDeath.Add([&](const Strat_DamageInstance&) { ++deaths; });
    bool struck = false; // a thorns-like reaction: one hit back into the same actor
    hc->OnDamage.Add([&](const Strat_DamageInstance&) {
        // exchange sets the flag before the nested hit is dealt. The nested hit calls this same
        // listener again, finds the flag set and stops there instead of recursing.
        if (!std::exchange(struck, true)) hc->DealDamage(Hit(100));
    });
    hc->DealDamage(Hit(5));
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(xp, std::vector<int>{1});
    EXPECT_EQ(ChildrenNamed(hc->object(), "Boom"), 1);
}

TEST_F(HealthTest, HealingAddsUpToTheMaximumAndThePlaysTheEffectForASecond) {
    HC* hc = Actor("Soldier", 100, 0);
    SceneObject* fxObject = world.CreateObject("HealFx", &hc->object());
    auto* fx = fxObject->AddComponent<ParticleEffect>();
    // Without this the effect could be emitting from its own start, and the check after the heal
    // would prove nothing.
    fx->PlayOnStart = false;
    hc->HealFX = fx;
    Frames(1);
    // Written directly so that no hit runs: health is 10 short of the maximum, and a heal of 50
    // can add only 10.
    hc->CurrentHealth = 90;
    EXPECT_EQ(hc->DealHeal(50), 10);
    EXPECT_EQ(hc->CurrentHealth, 100);
    EXPECT_TRUE(fx->isEmitting());
    Frames(30);
    // This heal comes 30 frames after the first and restarts the second of play. After 55 more
    // frames, 85 since the first heal, the effect still runs; after another 10, 65 since this
    // heal, it has stopped.
    EXPECT_EQ(hc->DealHeal(5), 0); // at full health: nothing added, the effect goes on
    Frames(55);
    EXPECT_TRUE(fx->isEmitting());
    Frames(10); // a second after the last heal
    EXPECT_FALSE(fx->isEmitting());

    // Above a lowered maximum a heal adds nothing instead of draining.
    hc->MaxHealth = 80;
    // The room left is 80 - 100 = -20. Used as it is, that would lower health to 80, so it has to
    // count as zero.
    EXPECT_EQ(hc->DealHeal(10), 0);
    EXPECT_EQ(hc->CurrentHealth, 100);

    hc->DealDamage(Hit(1000));
    Frames(1);
    EXPECT_EQ(hc->DealHeal(50), 0);
    EXPECT_EQ(hc->CurrentHealth, 0);
    EXPECT_FALSE(fx->isEmitting());
}

// The corpse sinks one unit per second once 5 s have passed. From a height of 2 it is at 1 after 6
// s, at 2 - 8.8 = -6.8 after 13.8 s, and at -7 when it is put away at 14 s.
TEST_F(HealthTest, ACorpseSinksFromFiveSecondsAndIsBackInItsPoolAtFourteen) {
    SceneObject* tmpl = world.CreateTemplate("Zombie");
    auto* t = tmpl->AddComponent<HC>();
    t->MaxHealth = 10;
    t->Team = 1;
    t->SunkOnDeath = t->RemoveOnDeath = true;
    // A limb with a physics body shows the switch to kinematic: it stays under simulation while
    // the corpse lies on the ground and is taken out of it for the sinking.
    world.CreateObject("Limb", tmpl)->AddComponent<PhysicsBody>();
    auto& pools = *GameManager::Instance()->PoolManager;
    SceneObject* o = pools.Spawn(ToolBox::PoolType::Enemies, tmpl, {0, 2, 0}, {});
    HC* hc = o->GetComponent<HC>();
    PhysicsBody* limb = o->children()[0]->GetComponent<PhysicsBody>();
    Frames(1);
    hc->DealDamage(Hit(10));

    // Adding 0.5 rounds to the nearest frame. Plain truncation could lose a frame whenever the
    // float product falls just below a whole number. The steps below add up to 294, 360, 828 and
    // 846 frames.
    auto seconds = [&](float s) { Frames(int(s * 60 + 0.5f)); };
    seconds(4.9f);
    EXPECT_FLOAT_EQ(o->position().y, 2);
    EXPECT_FALSE(limb->IsKinematic);
    seconds(1.1f); // 6 s
    EXPECT_TRUE(limb->IsKinematic);
    EXPECT_NEAR(o->position().y, 1, 0.05);
    seconds(7.8f); // 13.8 s
    EXPECT_TRUE(o->activeSelf());
    EXPECT_NEAR(o->position().y, 2 - 8.8f, 0.05);
    seconds(0.3f); // 14.1 s
    EXPECT_FALSE(o->activeSelf());
    EXPECT_NEAR(o->position().y, 2 - 9, 0.05);
    EXPECT_EQ(o->parent(), world.FindObject("[POOLS]/Pool:Enemies"));
    // Getting the same object back from Spawn shows that the pool holds it as free, which its
    // place under the holder alone would not prove.
    EXPECT_EQ(pools.Spawn(ToolBox::PoolType::Enemies, tmpl, {}, {}), o);
}

// Eight seconds after the death, a corpse that had not been held would be about 3 units down. This
// one is still at 0, because the hold at 4 s starts the 5 s wait again. Two seconds later it is 6
// s past the hold and about 1 unit down.
TEST_F(HealthTest, HoldDecayRestartsTheCorpseClocks) {
    HC* hc = Actor("Enemy", 10);
    hc->SunkOnDeath = true;
    Frames(1);
    hc->DealDamage(Hit(10));
    Frames(240); // 4 s
    hc->HoldDecay();
    Frames(240); // 4 s since the hold: still above ground
    EXPECT_FLOAT_EQ(hc->object().position().y, 0);
    Frames(120);
    EXPECT_LT(hc->object().position().y, -0.5f);
}

TEST_F(HealthTest, StartFillsTheDefaultsAndSpawnWakesNavigation) {
    HC* hc = Actor("Turret", 40);
    SceneObject& o = hc->object();
    auto* box = o.AddComponent<BoxCollider>();
    auto* agent = o.AddComponent<NavAgent>();
    auto* obstacle = o.AddComponent<NavObstacle>();
    // A value set before the start does not survive it: the first frame overwrites this 1 with
    // MaxHealth.
    hc->CurrentHealth = 1;
    Frames(1);
    EXPECT_EQ(hc->CurrentHealth, 40);
    EXPECT_EQ(hc->BulletTargets.size(), 1u);
    EXPECT_EQ(hc->BulletTargets[0].get(), &o);
    EXPECT_EQ(hc->MainCollider.get(), box);
    hc->DealDamage(Hit(40));
    EXPECT_FALSE(agent->enabled());
    EXPECT_FALSE(obstacle->enabled());
    // OnSpawn alone is not a revive, since the actor stays dead after it. ResetForReuse is the
    // call that restores health, collider and Alive.
    hc->OnSpawn(); // health is the owner's business; navigation comes back
    EXPECT_TRUE(agent->enabled());
    EXPECT_TRUE(obstacle->enabled());
    EXPECT_FALSE(hc->Alive);
}

// Alive is still true while death listeners run, so testing that flag alone would let the nested
// hits through and the two listeners would call each other without end. The controller has to know
// that a death is in progress.
TEST_F(HealthTest, ADeathListenerStrikingBackIsIgnoredWhileTheDeathRuns) {
    // A turret whose owner is its vehicle: the vehicle's death hits the turret, whose death hits
    // the vehicle again. Neither recurses; each dies once.
    HC* vehicle = Actor("Vehicle", 50);
    HC* turret = Actor("Turret", 20);
    Frames(1);
    int vehicleDeaths = 0, turretDeaths = 0;
    vehicle->OnDeath.Add([&](const Strat_DamageInstance&) {
        ++vehicleDeaths;
        EXPECT_EQ(vehicle->DealDamage(Hit(1000)), 0); // the dying actor takes nothing more
        // This runs the turret's whole death inside the vehicle's. The turret's listener then
        // strikes a vehicle that is still halfway through its own death steps.
        turret->DealDamage(Hit(1000));
    });
    turret->OnDeath.Add([&](const Strat_DamageInstance&) {
        ++turretDeaths;
        EXPECT_EQ(vehicle->DealDamage(Hit(1000)), 0);
    });
    EXPECT_EQ(vehicle->DealDamage(Hit(60)), 50);
    EXPECT_EQ(vehicleDeaths, 1);
    EXPECT_EQ(turretDeaths, 1);
    EXPECT_FALSE(vehicle->Alive);
    EXPECT_FALSE(turret->Alive);
    // One entry for each actor; a death that ran twice would add a third.
    EXPECT_EQ(xp, (std::vector<int>{1, 1}));
    EXPECT_EQ(ChildrenNamed(vehicle->object(), "Boom"), 1);
}

TEST_F(HealthTest, BrokenNumbersNeverMakeHealthNaN) {
    HC* hc = Actor("Enemy", 100);
    Frames(1);
    int damages = 0;
    hc->OnDamage.Add([&](const Strat_DamageInstance&) { ++damages; });
    // NaN compares false with everything, so a check such as damage <= 0 does not catch it. Once
    // subtracted, it would leave health NaN, which no later hit could bring down to zero.
    for (float bad : {NAN, INFINITY, -INFINITY}) {
        EXPECT_EQ(hc->DealDamage(Hit(bad)), 0) << bad;
        EXPECT_EQ(hc->CurrentHealth, 100) << bad;
    }
    EXPECT_EQ(damages, 0);
    EXPECT_TRUE(hc->object().children().empty()); // no hit effect either
    EXPECT_EQ(hc->DealDamage(Hit(100)), 100);     // and it can still die
    EXPECT_FALSE(hc->Alive);

    // PercentHealth of a broken maximum reads 0, never NaN; SetHealth keeps at least 1.
    const struct {
        float max, current, percent;
    } percents[] = {{0, 0, 0}, {0, 5, 0}, {-10, 5, 0}, {NAN, 5, 0}, {50, 25, 0.5f}};
    // The actor is dead by now, which does not matter here: the fields are written directly and
    // PercentHealth follows from them. A maximum of 0, below 0 or NaN has to be caught before the
    // division.
    for (const auto& c : percents) {
        hc->MaxHealth = c.max;
        hc->CurrentHealth = c.current;
        EXPECT_EQ(hc->PercentHealth(), c.percent) << c.max << " " << c.current;
    }
    // SetHealth writes the same value to the maximum and to current health. Anything below 1, and
    // NaN, becomes 1, while infinity is cut to the largest finite float so that later arithmetic
    // stays finite.
    const struct {
        float in, out;
    } sets[] = {{250, 250}, {1, 1}, {0.5f, 1}, {0, 1}, {-40, 1}, {NAN, 1}, {INFINITY, FLT_MAX}};
    for (const auto& c : sets) {
        hc->SetHealth(c.in);
        EXPECT_EQ(hc->MaxHealth, c.out) << c.in;
        EXPECT_EQ(hc->CurrentHealth, c.out) << c.in;
    }
}

TEST_F(HealthTest, APooledCorpseResetBringsBackAUnitThatCanBeHitAndDiesAgain) {
    SceneObject* tmpl = world.CreateTemplate("Zombie");
    auto* t = tmpl->AddComponent<HC>();
    t->MaxHealth = 10;
    t->Team = 1;
    t->SunkOnDeath = t->RemoveOnDeath = true;
    tmpl->AddComponent<BoxCollider>();
    world.CreateObject("Limb", tmpl)->AddComponent<PhysicsBody>();
    auto& pools = *GameManager::Instance()->PoolManager;
    SceneObject* o = pools.Spawn(ToolBox::PoolType::Enemies, tmpl, {0, 2, 0}, {});
    HC* hc = o->GetComponent<HC>();
    auto* box = o->GetComponent<BoxCollider>();
    PhysicsBody* limb = o->children()[0]->GetComponent<PhysicsBody>();
    Frames(1);
    // The start found this collider by itself. It is the one that death switches off and the reset
    // has to switch on again.
    ASSERT_EQ(hc->MainCollider.get(), box);
    hc->DealDamage(Hit(10));
    EXPECT_FALSE(box->enabled());
    // Just past the 14 s at which a corpse is put away.
    Frames(int(14.2f * 60));
    ASSERT_FALSE(o->activeSelf()); // back in its pool

    // The spawner takes it out again and resets it: full health, collider on, alive.
    ASSERT_EQ(pools.Spawn(ToolBox::PoolType::Enemies, tmpl, {5, 0, 0}, {}), o);
    // Called after Spawn, since taking the object out of the pool is not relied on to revive it.
    hc->ResetForReuse();
    // The first sinking left the limb kinematic. Clearing it here means that the check near the
    // end can only be met by the second corpse starting to sink.
    limb->IsKinematic = false;
    EXPECT_TRUE(hc->Alive);
    EXPECT_EQ(hc->CurrentHealth, 10);
    EXPECT_EQ(hc->PercentHealth(), 1);
    EXPECT_TRUE(box->enabled());
    Frames(1);
    // The two hits, 4 and 6, use up exactly the 10 health that was restored; any damage left over
    // from the first life would make the second return less than 6.
    EXPECT_EQ(hc->DealDamage(Hit(4)), 4);
    EXPECT_EQ(hc->DealDamage(Hit(6)), 6);
    EXPECT_FALSE(hc->Alive);
    EXPECT_EQ(xp, (std::vector<int>{1, 1}));

    // Its second corpse has clocks of its own: not gone after a frame, sinking from 5 s again.
    Frames(2);
    EXPECT_TRUE(o->activeSelf());
    // With the two frames before, this is about 5.5 s after the second death, so the corpse should
    // be roughly half a unit below the 0 it was spawned at.
    Frames(int(5.5f * 60));
    EXPECT_TRUE(limb->IsKinematic);
    EXPECT_LT(o->position().y, -0.2f);
    EXPECT_TRUE(o->activeSelf());
}

// Ghost itself is valid with 40. The fault in the scene comes from the override, so it must be
// reported against the scene's object and not against the template. Husk is faulty on its own, and
// Fine shows that good values pass.
TEST(HealthContentTest, AHealthOfZeroOrLessIsAContentFault) {
    testing::TempDir content;
    content.Write("templates/Ghost.json", R"({ "name": "Ghost", "components": [
        { "type": "Strat_HealthController", "MaxHealth": 40 } ] })");
    content.Write("templates/Husk.json", R"({ "name": "Husk", "components": [
        { "type": "Strat_HealthController", "MaxHealth": 0 } ] })");
    content.Write("scenes/Field.json", R"({ "objects": [
        { "name": "Fine", "components": [ { "type": "Strat_HealthController", "MaxHealth": 30 } ] },
        { "name": "Drained", "template": "Ghost", "override": { "Strat_HealthController": { "MaxHealth": -5 } } } ] })");
    WorldConfig config;
    config.contentDir = content.path();
    World world(config);
    std::vector<std::string> faults;
    // Each fault becomes "file path component.field", with the directory cut off because the
    // temporary folder differs from run to run.
    for (const LoadError& e : world.content().CheckAll())
        faults.push_back(e.file.substr(e.file.rfind('/') + 1) + " " + e.objectPath + " " + e.component + "." +
                         e.field);
    // Sorted so that the test does not depend on the order in which the files are checked.
    std::sort(faults.begin(), faults.end());
    EXPECT_EQ(faults, (std::vector<std::string>{"Field.json /Drained Strat_HealthController.MaxHealth",
                                                "Husk.json /Husk Strat_HealthController.MaxHealth"}));
}

// A blast at the origin; actors around it.
TEST_F(HealthTest, ExplosionsPushTheLivingAndSpinTheDead) {
    // The actors stand on different sides of the origin, so each push has its own axis: +X for the
    // living one and +Z for the dead one. The steady one on -X must not move at all.
    HC* living = Actor("Living", 100, 1, {3, 0, 0});
    HC* dead = Actor("Dead", 100, 1, {0, 0, 3});
    HC* steady = Actor("Steady", 100, 1, {-3, 0, 0});
    steady->IgnoreBlows = true;
    Frames(1);
    dead->DealDamage(Hit(1000));
    int explosions = 0;
    living->OnExplosion.Listeners.Add([&] { ++explosions; });
    dead->OnExplosion.Listeners.Add([&] { ++explosions; });
    // The blast is 5 units above the actors, yet the later checks want y to stay at 0: only the
    // horizontal direction counts for the push.
    for (HC* a : {living, dead, steady}) a->BlowUp({0, 5, 0}, 170);

    Frames(2);
    EXPECT_EQ(living->object().position(), Vec3(3, 0, 0)); // three frame ends first
    Frames(1);
    EXPECT_EQ(explosions, 1); // only the living actor reacts
    Vec3 prev = living->object().position();
    const float firstStep = prev.x - 3;
    EXPECT_NEAR(firstStep / kDt, 2, 0.01); // 170 / 85 units per second at first
    // DeltaAngle gives the signed turn from 0, so a small turn to either side reads as a small
    // number, even if the Euler angle is reported near 360.
    const float firstYaw = math::DeltaAngle(0, dead->object().eulerAngles().y);
    EXPECT_GT(std::fabs(firstYaw), 0);
    EXPECT_LE(std::fabs(firstYaw) / kDt, 170 + 1e-3f); // up to 170 degrees per second
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        const Vec3 p = living->object().position();
        EXPECT_GT(p.x, prev.x);
        EXPECT_LT(p.x - prev.x, firstStep + 1e-6f); // slowing
        EXPECT_EQ(p.y, 0);
        EXPECT_EQ(p.z, 0);
        prev = p;
    }
    // Even at the full 170 degrees per second, 61 frames turn the body by about 173 degrees. That
    // stays under the 180 at which DeltaAngle would wrap and make this comparison meaningless.
    EXPECT_GT(std::fabs(math::DeltaAngle(0, dead->object().eulerAngles().y)), std::fabs(firstYaw) * 10);
    EXPECT_GT(dead->object().position().z, 3); // pushed along +Z too
    // The living actor is pushed without being turned; only the dead one spins.
    EXPECT_LT(math::QuatAngle(living->object().rotation(), Quat(1, 0, 0, 0)), 1e-3f);
    Frames(60); // past 1.5 s: everything rests
    const Vec3 rest = living->object().position();
    const Quat restSpin = dead->object().rotation();
    Frames(30);
    EXPECT_EQ(living->object().position(), rest);
    EXPECT_EQ(dead->object().rotation(), restSpin);
    // At a constant 2 units per second for 1.5 s the actor would travel 3 units, so ending short
    // of that shows the push fades.
    EXPECT_LT(rest.x - 3, 3); // less than the undamped 2 u/s over 1.5 s
    EXPECT_EQ(steady->object().position(), Vec3(-3, 0, 0));
}

// Scene-wired reactions are read from content and copied with templates.
class HealthExplosionSpy : public Component {
public:
    void Hit() { ++hits; }
    int hits = 0;
};
// Registration is what lets the JSON below name this component as a type and its Hit as a method.
STRAT_REGISTER_COMPONENT(HealthExplosionSpy)
STRAT_REGISTER_ACTION(HealthExplosionSpy, Hit)

TEST(HealthContentTest, WiredExplosionCallsLoadAndFollowTemplateCopies) {
    testing::TempDir content;
    content.Write("templates/Grunt.json", R"({ "name": "Grunt", "components": [
        { "type": "HealthExplosionSpy" },
        { "type": "Strat_HealthController", "Team": 1, "MaxHealth": 60,
          "OnExplosion": [ { "Target": ".", "Method": "HealthExplosionSpy.Hit" } ] } ] })");
    content.Write("scenes/Field.json", R"({ "objects": [ { "name": "A", "template": "Grunt" } ] })");
    WorldConfig config;
    config.contentDir = content.path();
    World world(config);
    ASSERT_TRUE(world.LoadSceneNow("Field"));
    SceneObject* a = world.FindObject("A");
    // The copy is made from the object in the scene. Its wired call has to point at its own spy:
    // if it still pointed at the first object, the counts would be 2 and 0 instead of 1 and 1.
    SceneObject* b = world.Instantiate(*a);
    world.Step(kDt);
    for (SceneObject* o : {a, b}) o->GetComponent<HC>()->BlowUp({0, 0, -1}, 85);
    // The reaction waits three frame ends after BlowUp, so four frames are enough for it to have
    // fired.
    for (int i = 0; i < 4; ++i) world.Step(kDt);
    EXPECT_EQ(a->GetComponent<HealthExplosionSpy>()->hits, 1);
    EXPECT_EQ(b->GetComponent<HealthExplosionSpy>()->hits, 1);
    EXPECT_EQ(b->GetComponent<HC>()->MaxHealth, 60);
}

} // namespace
} // namespace strat

namespace strat {
namespace {

// Returns the first direct child whose name begins with the prefix, or null if there is none. The
// test keeps the pointer to follow that one object into its pool and back.
SceneObject* ChildStartingWith(const SceneObject& o, std::string_view prefix) {
    for (SceneObject* c : o.children())
        if (c->name().rfind(prefix, 0) == 0) return c;
    return nullptr;
}

// The shipped effect templates: hit effects go back to the Fx pool when their burst is over and
// are reused; death effects are plain copies and are removed.
TEST(HealthShippedFxTest, HitEffectsReturnToTheirPoolAndDeathEffectsAreRemoved) {
    WorldConfig config;
    config.contentDir = STRAT_SOURCE_DIR "/content";
    World world(config);
    LogCapture logs;
    world.CreateObject("GameManager")->AddComponent<GameManager>();
    // Checked first, so that a missing template fails by name here instead of showing up later as
    // an effect that never appears. HealFx is only looked up, not played.
    for (const char* name : {"HitSpark", "HitBlood", "DeathBurst", "HealFx"})
        ASSERT_NE(world.Template(name), nullptr) << name;
    HC* hc = world.CreateObject("Target")->AddComponent<HC>();
    hc->MaxHealth = 20;
    hc->HitFX = {world.Template("HitSpark")};
    hc->DeathFX = {world.Template("DeathBurst")};
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) world.Step(kDt);
    };
    frames(1);
    Strat_DamageInstance d;
    d.Damage = 5;
    d.Velocity = {0, 0, 1};
    d.ContactPoint = {0, 1, -0.5f};
    hc->DealDamage(d);
    SceneObject* spark = ChildStartingWith(hc->object(), "HitSpark");
    ASSERT_NE(spark, nullptr);
    frames(3);
    EXPECT_GT(spark->GetComponent<ParticleEffect>()->particleCount(), 0);
    // While it plays, the spark is a child of the target; once finished it is inactive and sits
    // under the holder of the Fx pool.
    frames(60);
    EXPECT_FALSE(spark->activeSelf());
    EXPECT_EQ(spark->parent(), world.FindObject("[POOLS]/Pool:Fx"));

    hc->DealDamage(d);
    EXPECT_EQ(ChildStartingWith(hc->object(), "HitSpark"), spark); // reused, nothing new made
    frames(3);
    EXPECT_GT(spark->GetComponent<ParticleEffect>()->particleCount(), 0);

    // An effect switched off with its actor (a corpse back in its pool) does not replay when the
    // actor comes back: it goes home on its first tick.
    hc->object().SetActive(false);
    hc->object().SetActive(true);
    frames(1);
    EXPECT_FALSE(spark->activeSelf());
    EXPECT_EQ(spark->parent(), world.FindObject("[POOLS]/Pool:Fx"));

    // Two hits of 5 have left 10 of the 20 health, so this one kills.
    d.Damage = 100;
    hc->DealDamage(d);
    // Held by Ref and not by a plain pointer because the burst is destroyed: the Ref then tests
    // false, where a raw pointer would dangle.
    const Ref<SceneObject> burst = ChildStartingWith(hc->object(), "DeathBurst");
    ASSERT_TRUE(burst);
    frames(3);
    // The particles belong to a child named Flash, so the count is read there and not on the root
    // of the burst.
    EXPECT_GT(burst->Find("Flash")->GetComponent<ParticleEffect>()->particleCount(), 0);
    frames(180);
    EXPECT_FALSE(burst);
    EXPECT_EQ(logs.Count(LogLevel::Error), 0);
}

} // namespace
} // namespace strat
