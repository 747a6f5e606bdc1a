// Death and damage reactions on tiny scenes: drops, released physics pieces, replacement,
// objects switched off at death and on as health falls, dissolve and animator feeds, the unit
// health bar, and the re-arming of all of them when an actor comes back from a pool or a revive.
#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiSlider.h"
#include "game/combat/Strat_DisableOnDeath.h"
#include "game/combat/Strat_DropOnDeath.h"
#include "game/combat/Strat_EnableObjectsOnHealthDrop.h"
#include "game/combat/Strat_FxLifetime.h"
#include "game/combat/Strat_HealthController.h"
#include "game/combat/Strat_MaterialDissolver.h"
#include "game/combat/Strat_PhysOnDeath.h"
#include "game/combat/Strat_ReplaceOnDeath.h"
#include "game/combat/strat_ui_healthbar.h"
#include "game/combat/util_HealthToAnimatorParameter.h"
#include "game/core/PoolManager.h"
#include "game/economy/Strat_Res.h"
#include "game/economy/Strat_ResCollector.h"
#include "game/meta/GameManager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

namespace strat {
namespace {

using HC = Strat_HealthController;
// Every simulated frame has this fixed length, so the times checked below are whole numbers of
// frames and do not depend on the speed of the machine.
constexpr float kDt = 1.0f / 60;

// Base scene for the reaction tests: a GameManager for its pools, and helpers that build actors,
// hurt them and look up what they left behind.
struct Reactions : ::testing::Test {
    World world;
    ToolBox::PoolManager* pools = nullptr;

    Reactions() {
        auto* gm = world.CreateObject("GameManager")->AddComponent<GameManager>();
        pools = gm->PoolManager.get();
        // Without gravity a released body moves only if something pushes it, which lets the blast
        // test expect a piece out of range to stay where it was.
        world.System<PhysicsWorld>().SetGravity({0, 0, 0});
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step(kDt);
    }
    // Rounds to the nearest frame instead of cutting, as the float division may land just below a
    // whole number: 0.6 s has to be 36 frames, not 35.
    void Seconds(float s) { Frames(int(std::lround(s / kDt))); }

    // Sets the maximum health but not the current one. The tests run at least one frame before the
    // first hit so that the controller has started by then.
    HC* Actor(const char* name, Vec3 at = {}, float health = 100, SceneObject* parent = nullptr) {
        SceneObject* o = world.CreateObject(name, parent);
        o->SetPosition(at);
        auto* hc = o->AddComponent<HC>();
        hc->MaxHealth = health;
        return hc;
    }
    static void Hit(HC& hc, float damage) {
        Strat_DamageInstance d;
        d.Damage = damage;
        hc.DealDamage(d);
    }
    // Down to a fraction of full health.
    static void HealthTo(HC& hc, float fraction) { Hit(hc, hc.CurrentHealth - fraction * hc.MaxHealth); }
    int CountNamed(const std::string& name) { return int(Named(name).size()); }
    // Live copies named `name`, or `name` and a pool's "_<n>" after it.
    std::vector<SceneObject*> Named(const std::string& name) {
        std::vector<SceneObject*> out;
        world.ForEachObject([&](SceneObject& o) {
            // rfind with position 0 can match at the very start only, so it works as a prefix
            // test. The underscore keeps a longer name that merely begins with the same letters
            // from matching.
            const std::string& n = o.name();
            const bool match = n == name || (n.rfind(name + "_", 0) == 0);
            // Switched-off objects are skipped, so a copy resting in a pool does not count as
            // live, and neither does one already queued for destruction.
            if (!o.isTemplate() && !o.destroyQueued() && o.activeInTree() && match) out.push_back(&o);
        });
        return out;
    }
};

// ---- drops ----

TEST(DropOnDeathRules, ChanceAndCount) {
    struct {
        float chance, r;
        bool drops;
    } chances[] = {{1, 1, true}, {1, 0, true}, {0.5f, 0.5f, false}, {0.5f, 0.49f, true}, {0, 0, false}};
    // The draw has to be strictly below the chance, so 0.5 against 0.5 fails and a chance of 0
    // fails even for a draw of 0. A chance of 1 is the exception and passes a draw of exactly 1
    // too.
    for (auto c : chances)
        EXPECT_EQ(Strat_DropOnDeath::ChancePasses(c.chance, c.r), c.drops) << c.chance << " " << c.r;
    // Nearest whole number, halves to the even one; nothing below zero.
    struct {
        Vec2 range;
        float r;
        int count;
    } counts[] = {{{2.5f, 2.5f}, 0.3f, 2}, {{3.5f, 3.5f}, 0.7f, 4}, {{2, 2}, 1, 2}, {{0, 1}, 0.49f, 0},
                  {{0, 1}, 0.51f, 1},      {{-3, -1}, 0.5f, 0},     {{4, 2}, 0, 2}};
    // The draw picks a point in the range before rounding: 0.49 in 0..1 gives 0 and 0.51 gives 1.
    // In -3..-1 the middle is -2, which becomes 0. The reversed range {4, 2} gives 2 for a draw of
    // 0, so the draw starts from the lower end whichever way the range is written.
    for (auto c : counts)
        EXPECT_EQ(Strat_DropOnDeath::DrawCount(c.range, c.r), c.count) << c.range.x << ".." << c.range.y;
}

TEST_F(Reactions, ChanceOneDropsExactlyTheCountWithinTheRadiusFacingAway) {
    SceneObject* scrap = world.CreateTemplate("Scrap");
    std::vector<HC*> actors;
    // Actors stand 10 apart and drop within 2, so a copy can be traced to its owner by rounding x
    // / 10. A copy at x = 22 gives 2.2 and belongs to actor 2.
    for (int i = 0; i < 30; ++i) {
        HC* hc = Actor("Enemy", {float(i) * 10, 0, 5});
        auto* drop = hc->object().AddComponent<Strat_DropOnDeath>();
        drop->MyChar = hc;
        drop->DropRad = 2;
        // An entry is the template, the count range and the chance. Equal ends and a chance of 1
        // take the luck out: 30 actors with two copies each make the 60 expected below.
        drop->Drops = {{scrap, {2, 2}, 1}};
        actors.push_back(hc);
    }
    Frames(1);
    for (HC* hc : actors) Hit(*hc, 1000);
    Frames(1);
    std::vector<SceneObject*> copies = Named("Scrap");
    ASSERT_EQ(copies.size(), 60u);
    std::vector<int> perActor(actors.size(), 0);
    for (SceneObject* c : copies) {
        const size_t i = size_t(std::lround(c->position().x / 10));
        ASSERT_LT(i, actors.size());
        ++perActor[i];
        const Vec3 off = c->position() - actors[i]->object().position();
        EXPECT_EQ(off.y, 0);
        // The radius is checked per axis, so the area allowed is a square around the actor and a
        // copy in its corner may be farther away than DropRad.
        EXPECT_LE(std::abs(off.x), 2.0f);
        EXPECT_LE(std::abs(off.z), 2.0f);
        // A copy almost on top of its actor has no usable direction to face away in, and
        // normalising a zero offset would give NaN.
        if (glm::length(off) > 1e-3f) {
            EXPECT_GT(glm::dot(math::Forward(c->rotation()), glm::normalize(off)), 0.999f);
        }
    }
    for (int n : perActor) EXPECT_EQ(n, 2);
}

TEST_F(Reactions, ADropRightOnTheActorKeepsTheTemplatesTurn) {
    SceneObject* scrap = world.CreateTemplate("Scrap");
    scrap->SetLocalRotation(math::Euler(0, 30, 0));
    HC* hc = Actor("Enemy", {3, 0, 4});
    auto* drop = hc->object().AddComponent<Strat_DropOnDeath>();
    drop->MyChar = hc;
    drop->DropRad = 0;
    drop->Drops = {{scrap, {1, 1}, 1}};
    Frames(1);
    // No frame is run between the hit and the lookup, so the drop has to happen inside the damage
    // call itself.
    Hit(*hc, 1000);
    std::vector<SceneObject*> copies = Named("Scrap");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0]->position(), Vec3(3, 0, 4));
    const Quat q = copies[0]->rotation();
    // With a radius of 0 the offset is the zero vector. A facing computed from it would turn into
    // NaN, so the template's own 30 degree turn must be kept instead.
    EXPECT_FALSE(std::isnan(q.w));
    // A quaternion and its negative are the same rotation, hence the absolute value of the dot
    // product.
    EXPECT_GT(std::abs(glm::dot(q, math::Euler(0, 30, 0))), 0.9999f);
}

TEST_F(Reactions, PooledDropsGoBackToThePoolAndPlainOnesAreDestroyedWhenDone) {
    // A coin takes part in pooling; the scrap is a plain copy that ends itself.
    SceneObject* coin = world.CreateTemplate("Coin");
    coin->AddComponent<SphereCollider>()->IsTrigger = true;
    coin->AddComponent<Strat_Res>()->height = 0.1f;
    SceneObject* scrap = world.CreateTemplate("Scrap");
    scrap->AddComponent<Strat_FxLifetime>()->Lifespan = 0.5f;
    // Makes a fresh actor for each call and kills it after one frame. Both kinds of drop have an
    // exact count of one, so the lookups can expect a single copy.
    auto kill = [&](Vec3 at) {
        HC* hc = Actor("Enemy", at);
        auto* drop = hc->object().AddComponent<Strat_DropOnDeath>();
        drop->MyChar = hc;
        drop->Drops = {{coin, {1, 1}, 1}, {scrap, {1, 1}, 1}};
        Frames(1);
        Hit(*hc, 1000);
    };
    kill({0, 0, 0});
    std::vector<SceneObject*> coins = Named("Coin");
    ASSERT_EQ(coins.size(), 1u);
    ToolBox::PoolType key{};
    EXPECT_TRUE(pools->KeyOf(*coins[0], key));
    EXPECT_EQ(key, ToolBox::PoolType::Entities);
    // A Ref reads as null once its object is destroyed, so it can be asked later whether the scrap
    // is gone. A raw pointer would dangle by then.
    Ref<SceneObject> scrapCopy = Named("Scrap").at(0);
    EXPECT_FALSE(pools->KeyOf(*scrapCopy, key));

    Seconds(0.6f);
    EXPECT_EQ(scrapCopy.get(), nullptr); // destroyed, not left switched off
    pools->Despawn(coins[0]);            // taken away (spent, collected for good)
    kill({20, 0, 0});
    std::vector<SceneObject*> again = Named("Coin");
    // The second death must yield one live coin. Comparing its address with the first shows that
    // the pool handed back the same object and did not build another.
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0], coins[0]); // the same copy, fresh
    EXPECT_FALSE(again[0]->GetComponent<Strat_Res>()->picked);
}

TEST_F(Reactions, ADroppedCoinFliesIntoANearbyCollectorsStack) {
    SceneObject* coin = world.CreateTemplate("Coin");
    auto* trigger = coin->AddComponent<SphereCollider>();
    trigger->IsTrigger = true;
    // With the collector's 0.4 this gives a reach of 1.7 between centres, so a coin lying right at
    // the actor, 1.5 away, already overlaps the collector.
    trigger->Radius = 1.3f;
    coin->AddComponent<Strat_Res>()->height = 0.1f;

    SceneObject* c = world.CreateObject("Collector");
    c->SetPosition({1.5f, 0, 0});
    c->AddComponent<SphereCollider>()->Radius = 0.4f;
    SceneObject* base = world.CreateObject("Stack", c);
    base->SetLocalPosition({0, 1, -0.5f});
    auto* collector = c->AddComponent<Strat_ResCollector>();
    collector->ResourcesPar = base;

    HC* hc = Actor("Enemy");
    auto* drop = hc->object().AddComponent<Strat_DropOnDeath>();
    drop->MyChar = hc;
    drop->DropRad = 0.5f;
    drop->Drops = {{coin, {3, 3}, 1}};
    Frames(1);
    Hit(*hc, 1000);
    Seconds(2);
    // The kind of resource is not set on the coin template, so counting under gold relies on the
    // default of Strat_Res.
    EXPECT_EQ(collector->ResCount(Strat_ResEnum::gold), 3);
}

// ---- health drop ----

TEST(EnableOnHealthDropRules, StepsOfMissingHealth) {
    // The state is the number of whole steps in the missing health: at 0.45 with steps of 0.1,
    // 0.55 / 0.1 = 5.5 gives 5. Exact steps must survive float error, since 1 - 0.6f is slightly
    // under 0.4 and still has to count as 4. Health below 0 or above 1 is treated as 0 or 1.
    struct {
        float health, step;
        int state;
    } cases[] = {{0.45f, 0.1f, 5}, {0.6f, 0.1f, 4}, {0.8f, 0.1f, 2},   {1, 0.1f, 0},     {0.7f, 0.1f, 3},
                 {0.9f, 0.1f, 1},  {0, 0.1f, 10},   {-0.5f, 0.1f, 10}, {0.5f, 0.25f, 2}, {1.5f, 0.1f, 0}};
    for (auto c : cases)
        EXPECT_EQ(Strat_EnableObjectsOnHealthDrop::StateFor(c.health, c.step), c.state) << c.health;
    // A step of 0 (or below) divides nothing: every object shows at the first loss.
    EXPECT_EQ(Strat_EnableObjectsOnHealthDrop::StateFor(1, 0), 0);
    // Checked as a lower bound, because the exact number does not matter as long as it covers the
    // objects in use.
    EXPECT_GE(Strat_EnableObjectsOnHealthDrop::StateFor(0.99f, 0), 10);
    EXPECT_GE(Strat_EnableObjectsOnHealthDrop::StateFor(0.99f, -1), 10);
}

TEST_F(Reactions, ObjectsShowAsHealthFallsAndStayAfterHealing) {
    HC* hc = Actor("Vehicle");
    auto* drop = hc->object().AddComponent<Strat_EnableObjectsOnHealthDrop>();
    drop->HC = hc;
    std::vector<SceneObject*> smoke;
    // Eight objects are fewer than the ten steps that death reaches with the default step, so the
    // last hit also tests that the state is limited to the length of the list. The objects start
    // switched off.
    for (int i = 0; i < 8; ++i) {
        smoke.push_back(world.CreateObject("Smoke" + std::to_string(i), &hc->object()));
        smoke.back()->SetActive(false);
        drop->Objects.push_back(smoke.back());
    }
    auto shown = [&] {
        int n = 0;
        for (SceneObject* s : smoke) n += s->activeSelf();
        return n;
    };
    Frames(1);
    struct {
        float health;
        int shown;
    } steps[] = {{0.8f, 2}, {0.6f, 4}, {0.45f, 5}};
    for (auto s : steps) {
        HealthTo(*hc, s.health);
        Frames(1);
        EXPECT_EQ(shown(), s.shown) << s.health;
        for (int i = 0; i < s.shown; ++i) EXPECT_TRUE(smoke[size_t(i)]->activeSelf()); // the first ones
    }
    // Full health would mean state 0 by the step rule, but what has been shown stays shown:
    // healing does not switch anything off.
    hc->DealHeal(100);
    Frames(1);
    EXPECT_EQ(shown(), 5);
    Hit(*hc, 1000);
    Frames(1);
    EXPECT_EQ(shown(), 8); // all there are, never past the list
}

// ---- replacement ----

TEST_F(Reactions, TheReplacementComesOnceAfterTheDelayInTheActorsPlace) {
    SceneObject* wreck = world.CreateTemplate("Wreck");
    SceneObject* parent = world.CreateObject("Convoy");
    // The parent's scale tells local and world size apart: 1.5 under a parent of 2 is a world
    // scale of 3. A wreck given the world scale as its local one would come out at 6.
    parent->SetLocalScale(Vec3(2));
    HC* hc = Actor("Car", {}, 100, parent);
    SceneObject& car = hc->object();
    car.SetPosition({4, 0, 6});
    car.SetRotation(math::Euler(0, 40, 0));
    car.SetLocalScale(Vec3(1.5f));
    auto* repl = car.AddComponent<Strat_ReplaceOnDeath>();
    repl->Owner = hc;
    repl->ReplTemplate = wreck;
    Ref<SceneObject> carRef(&car);
    Frames(1);
    Hit(*hc, 1000);
    // The two waits bracket the default delay: nothing at 1.9 s, and the wreck in place with the
    // car gone at 2.1 s.
    Seconds(1.9f);
    EXPECT_EQ(CountNamed("Wreck"), 0);
    EXPECT_NE(carRef.get(), nullptr);
    Seconds(0.2f);
    std::vector<SceneObject*> wrecks = Named("Wreck");
    ASSERT_EQ(wrecks.size(), 1u);
    EXPECT_EQ(carRef.get(), nullptr); // not pooled: destroyed
    SceneObject* w = wrecks[0];
    EXPECT_EQ(w->parent(), parent);
    EXPECT_NEAR(glm::distance(w->position(), Vec3(4, 0, 6)), 0, 1e-4f);
    EXPECT_GT(std::abs(glm::dot(w->rotation(), math::Euler(0, 40, 0))), 0.9999f);
    EXPECT_NEAR(w->worldScale().x, 3, 1e-4f); // the car's own size under the scaled parent
    // A longer wait, so that a replacement repeating itself would show up as a second wreck.
    Seconds(3);
    EXPECT_EQ(CountNamed("Wreck"), 1);
}

// ---- released pieces ----

TEST_F(Reactions, PiecesFlyFromTheBlastAndBodiesBeyondItsRadiusStay) {
    HC* hc = Actor("Tank", {0, 0, 0});
    SceneObject& tank = hc->object();
    tank.SetRotation(math::Euler(0, 90, 0)); // forward is +X
    auto* phys = tank.AddComponent<Strat_PhysOnDeath>();
    phys->HC = hc;
    phys->ExplForce = 500;
    // The shift is in the tank's own space. The 90 degree turn carries its forward (0, 0, 1) to
    // world +X, which BlastCentre() confirms before the hit.
    phys->ForceShift = {0, 0, 1}; // the blast 1 ahead: at (1, 0, 0)
    struct Piece {
        const char* name;
        Vec3 at; // world
        // From the blast at (1, 0, 0), Hatch is 1.5 away and Wheel about 2.83, while Far is 12.
        // The default radius has to lie between the last two.
        bool flies;
    } pieces[] = {{"Hatch", {1, 1.5f, 0}, true}, {"Wheel", {-1, 0, 2}, true}, {"Far", {1, 0, 12}, false}};
    std::vector<PhysicsBody*> bodies;
    for (const Piece& p : pieces) {
        SceneObject* o = world.CreateObject(p.name, &tank);
        o->SetPosition(p.at);
        o->AddComponent<SphereCollider>()->Radius = 0.3f;
        auto* b = o->AddComponent<PhysicsBody>();
        // Kinematic bodies hold their place on the tank until the death releases them.
        b->IsKinematic = true;
        bodies.push_back(b);
        phys->Bodies.push_back(b);
    }
    Frames(2);
    EXPECT_NEAR(glm::distance(phys->BlastCentre(), Vec3(1, 0, 0)), 0, 1e-4f);
    Hit(*hc, 1000);
    Seconds(0.5f);
    for (size_t i = 0; i < bodies.size(); ++i) {
        const Piece& p = pieces[i];
        const Vec3 moved = bodies[i]->object().position() - p.at;
        // Expected of all three pieces: Far is released like the others and stays put just because
        // the blast does not reach it.
        EXPECT_FALSE(bodies[i]->IsKinematic) << p.name;
        if (p.flies) {
            EXPECT_GT(glm::length(moved), 0.5f) << p.name;
            // A cosine above 0.99 allows about 8 degrees between the path of the piece and the
            // straight line away from the blast centre.
            EXPECT_GT(glm::dot(glm::normalize(moved), glm::normalize(p.at - Vec3(1, 0, 0))), 0.99f) << p.name;
        } else {
            EXPECT_LT(glm::length(moved), 1e-4f) << p.name;
        }
    }
}

// ---- dissolve and animator ----

TEST_F(Reactions, DissolveFollowsHealthFromMinToMaxAndTheAnimatorGetsTheFraction) {
    HC* hc = Actor("Walker");
    SceneObject& o = hc->object();
    auto* mesh = o.AddComponent<MeshRenderer>();
    auto* dis = o.AddComponent<Strat_MaterialDissolver>();
    dis->Owner = hc;
    dis->mRenderer = mesh;
    dis->minDissolve = 0.1f;
    dis->maxDissolve = 0.7f;
    std::vector<LoadError> errors;
    // The smallest controller that will do: one float parameter to receive the health and one
    // empty state.
    world.System<AnimationSystem>().AddController("Hurt",
                                                  Json::parse(R"({ "parameters": { "Health": "float" },
                                 "layers": [ { "name": "Base", "states": { "idle": {} } } ] })"),
                                                  errors);
    ASSERT_TRUE(errors.empty());
    auto* anim = o.AddComponent<Animator>();
    anim->SetController("Hurt");
    auto* feed = o.AddComponent<util_HealthToAnimatorParameter>();
    feed->Owner = hc;
    feed->Anmtr = anim;
    feed->Parameter = "Health";

    // The amount goes from the minimum at full health to the maximum at none: 0.1 + (1 - health) *
    // 0.6, so a health of 0.25 gives 0.1 + 0.45 = 0.55. The first row deals no damage and checks
    // the value written at the start.
    struct {
        float health, amount;
    } steps[] = {{1, 0.1f}, {0.5f, 0.4f}, {0.25f, 0.55f}, {0, 0.7f}};
    Frames(1);
    for (auto s : steps) {
        HealthTo(*hc, s.health);
        Frames(1);
        // The fallback of -1 lies outside the tested amounts, so a property that was never written
        // fails the check.
        EXPECT_NEAR(mesh->GetFloat("_DissolveAmount", -1), s.amount, 1e-5f) << s.health;
        EXPECT_NEAR(anim->GetFloat("Health"), s.health, 1e-5f);
    }
    // Written only when health changes: a value set by something else stays.
    mesh->SetFloat("_DissolveAmount", 0.33f);
    Frames(2);
    EXPECT_EQ(mesh->GetFloat("_DissolveAmount"), 0.33f);
}

// ---- health bar ----

struct BarScene : Reactions {
    HC* hc = Actor("Soldier");
    SceneObject* barObj = world.CreateObject("HealthBar", &hc->object());
    // The bar component sits on the parent of this object. Hiding `visible` therefore leaves the
    // component running and able to show it again, while death switches off the parent as a whole.
    SceneObject* visible = world.CreateObject("Bar", barObj);
    UiImage* fill = world.CreateObject("Fill", visible)->AddComponent<UiImage>();
    UiSlider* slider = visible->AddComponent<UiSlider>();
    strat_ui_healthbar* bar = barObj->AddComponent<strat_ui_healthbar>();

    BarScene() {
        slider->Fill = fill;
        slider->Value = 1;
        bar->Owner = hc;
        bar->Sldr = slider;
        bar->BarPar = visible;
        bar->ColorableImg = fill;
        // Red at empty and green at full, so the red channel of the fill is 1 minus the shown
        // value.
        bar->ColorGrad.Keys = {{0, {1, 0, 0, 1}}, {1, {0, 1, 0, 1}}};
    }
};

TEST_F(BarScene, HidesAfterFullForAWhileFallsAtThreeAndRisesAtOne) {
    Seconds(1.1f);
    EXPECT_TRUE(visible->activeSelf());
    Seconds(0.2f);
    EXPECT_FALSE(visible->activeSelf()); // 1.2 s at full
    EXPECT_EQ(fill->Color, Color(0, 1, 0, 1));

    // The frame of the hit still counts as full (the value before its move): shown the next.
    HealthTo(*hc, 0.4f);
    Frames(1);
    EXPECT_FALSE(visible->activeSelf());
    Frames(1);
    EXPECT_TRUE(visible->activeSelf());
    Seconds(0.1f);
    // The hit was 2 frames plus 0.1 s ago, and the bar has moved in all of them, even while
    // hidden: 3 * (0.1 + 2/60) = 0.4, which leaves 0.6.
    EXPECT_NEAR(slider->Value, 1 - 3 * (0.1f + 2 * kDt), 1e-3f);
    Seconds(0.2f);
    // Another 0.2 s at that speed would reach 0, so this shows the slide stopping at the target.
    EXPECT_NEAR(slider->Value, 0.4f, 1e-5f); // landed, not past
    EXPECT_NEAR(fill->Color.r, 0.6f, 0.02f);

    hc->DealHeal(60);
    Seconds(0.3f);
    // Rising runs at 1 per second, so 0.3 s adds 0.3. The next 0.4 s would overshoot to 1.1 and
    // must end at exactly 1.
    EXPECT_NEAR(slider->Value, 0.4f + 0.3f, 1e-3f);
    Seconds(0.4f);
    EXPECT_EQ(slider->Value, 1);
    // The bar has been full for just about 0.1 s here, so the wait before hiding starts anew on
    // arrival and does not count the time spent rising.
    EXPECT_TRUE(visible->activeSelf());
    Seconds(1.3f);
    EXPECT_FALSE(visible->activeSelf());

    // Dead: the whole bar goes.
    Hit(*hc, 1000);
    Frames(1);
    EXPECT_FALSE(barObj->activeSelf());
}

TEST_F(BarScene, WithoutHidingItStaysUntilTheOwnerDies) {
    // Both hiding rules are off, and the 3 s waits are longer than either of their delays, so
    // nothing but the owner's death can remove the bar.
    bar->HideIfFull = false;
    bar->HideIfInactive = false;
    Seconds(3); // started: the hit below counts
    EXPECT_TRUE(visible->activeSelf());
    HealthTo(*hc, 0.5f);
    Seconds(3);
    EXPECT_TRUE(visible->activeSelf());
    Hit(*hc, 1000);
    Frames(1);
    EXPECT_FALSE(barObj->activeSelf());
}

TEST_F(BarScene, StillForTwoSecondsHides) {
    bar->HideIfFull = false;
    Frames(1);
    HealthTo(*hc, 0.5f);
    // The fall from 1 to 0.5 takes about 0.17 s, so the bar has been still for some 0.83 s at this
    // point. With the next 1.9 s that grows to about 2.7 s, past the limit of two.
    Seconds(1);
    ASSERT_NEAR(slider->Value, 0.5f, 1e-5f);
    EXPECT_TRUE(visible->activeSelf());
    Seconds(1.9f);
    EXPECT_FALSE(visible->activeSelf());
    Hit(*hc, 10); // a change shows it again
    // Two frames, because the bar looks at its value before moving it: the first frame moves the
    // value and the second one shows the bar.
    Frames(2);
    EXPECT_TRUE(visible->activeSelf());
}

// ---- re-arming ----

// One actor with every reaction, as a template for the Enemies pool.
struct Rearm : Reactions {
    SceneObject* templ = world.CreateTemplate("Unit");
    SceneObject* wreck = world.CreateTemplate("Wreck");

    Rearm() {
        auto* hc = templ->AddComponent<HC>();
        SceneObject* gun = world.CreateObject("Gun", templ);
        auto* off = templ->AddComponent<Strat_DisableOnDeath>();
        off->Owner = hc;
        off->ToDisable = {gun};
        auto* smoke = world.CreateObject("Smoke", templ);
        smoke->SetActive(false);
        auto* drop = templ->AddComponent<Strat_EnableObjectsOnHealthDrop>();
        drop->HC = hc;
        // The references point into the template. The checks look the children up by name in the
        // spawned copy, so they pass only if the copy's components act on its own children.
        drop->Objects = {smoke};
        SceneObject* plate = world.CreateObject("Plate", templ);
        plate->SetLocalPosition({0, 1, 0.5f});
        plate->AddComponent<BoxCollider>()->Size = Vec3(0.3f);
        auto* body = plate->AddComponent<PhysicsBody>();
        body->IsKinematic = true;
        SceneObject* chunk = world.CreateObject("Chunk", templ); // hidden until the death
        chunk->SetLocalPosition({0, 1, -0.5f});
        chunk->AddComponent<BoxCollider>()->Size = Vec3(0.3f);
        auto* chunkBody = chunk->AddComponent<PhysicsBody>();
        chunkBody->IsKinematic = true;
        chunk->SetActive(false);
        auto* phys = templ->AddComponent<Strat_PhysOnDeath>();
        phys->HC = hc;
        // One body is active from the start and the other sits on a switched-off object, so
        // release and reset are both tested for the two situations.
        phys->Bodies = {body, chunkBody};
        phys->ExplForce = 300;
        SceneObject* barObj = world.CreateObject("HealthBar", templ);
        SceneObject* visible = world.CreateObject("Bar", barObj);
        auto* slider = visible->AddComponent<UiSlider>();
        slider->Value = 1;
        auto* bar = barObj->AddComponent<strat_ui_healthbar>();
        bar->Owner = hc;
        bar->Sldr = slider;
        bar->BarPar = visible;
        auto* repl = templ->AddComponent<Strat_ReplaceOnDeath>();
        repl->Owner = hc;
        repl->ReplTemplate = wreck;
    }
    SceneObject* Spawn() {
        SceneObject* o = pools->Spawn(ToolBox::PoolType::Enemies, templ, {0, 0, 0}, Quat(1, 0, 0, 0));
        HC* hc = o->GetComponent<HC>();
        // A copy reused by the pool has started before and needs the reset. A newly made one has
        // not started yet and begins from its template values.
        if (hc->started()) hc->ResetForReuse(); // as the wave system does
        return o;
    }
    // Describes a unit ready for its first death. It is run on new and returning units alike, so a
    // reaction that fails to undo its work shows up here.
    static void ExpectArmed(SceneObject& u) {
        EXPECT_TRUE(u.Find("Gun")->activeSelf());
        EXPECT_TRUE(u.GetComponent<Strat_DisableOnDeath>()->enabled());
        EXPECT_FALSE(u.Find("Smoke")->activeSelf());
        EXPECT_TRUE(u.Find("HealthBar")->activeSelf());
        EXPECT_EQ(u.Find("HealthBar/Bar")->GetComponent<UiSlider>()->Value, 1); // at full again, not rising
        SceneObject* plate = u.Find("Plate");
        EXPECT_TRUE(plate->GetComponent<PhysicsBody>()->IsKinematic);
        // Compared in local space: the plate was thrown away from the unit and has to be back at
        // its mount, whose numbers repeat those of the constructor.
        EXPECT_NEAR(glm::distance(plate->localPosition(), Vec3(0, 1, 0.5f)), 0, 1e-5f);
        SceneObject* chunk = u.Find("Chunk");
        EXPECT_FALSE(chunk->activeSelf());
        EXPECT_TRUE(chunk->GetComponent<PhysicsBody>()->IsKinematic);
        EXPECT_NEAR(glm::distance(chunk->localPosition(), Vec3(0, 1, -0.5f)), 0, 1e-5f);
    }
    void KillAndCheckReacted(SceneObject& u) {
        Hit(*u.GetComponent<HC>(), 1000);
        // Long enough for the pieces to travel, yet well short of the replacement delay, so the
        // unit is still there for the lookups below.
        Seconds(0.5f);
        EXPECT_FALSE(u.Find("Gun")->activeSelf());
        EXPECT_TRUE(u.Find("Smoke")->activeSelf());
        EXPECT_FALSE(u.Find("HealthBar")->activeSelf());
        SceneObject* plate = u.Find("Plate");
        EXPECT_GT(glm::distance(plate->localPosition(), Vec3(0, 1, 0.5f)), 0.1f);
        SceneObject* chunk = u.Find("Chunk");
        EXPECT_TRUE(chunk->activeSelf()); // shown as it is thrown
        EXPECT_GT(glm::distance(chunk->localPosition(), Vec3(0, 1, -0.5f)), 0.1f);
    }
};

TEST_F(Rearm, AnActorBackFromThePoolHasEveryReactionReadyAgain) {
    SceneObject* u = Spawn();
    Frames(1);
    ExpectArmed(*u);
    KillAndCheckReacted(*u);
    // With the 0.5 s spent in the check above this makes 2.2 s since the death, just past the
    // replacement delay.
    Seconds(1.7f);
    EXPECT_EQ(CountNamed("Wreck"), 1);
    EXPECT_FALSE(u->activeSelf()); // back in the pool, not destroyed

    SceneObject* again = Spawn();
    // Has to be the very same object, as a new copy would be armed anyway and would prove nothing
    // about the reset.
    ASSERT_EQ(again, u);
    Frames(1);
    ExpectArmed(*u);
    KillAndCheckReacted(*u);
    Seconds(1.7f);
    // The first wreck is still standing, so the total is two. One would mean the second death was
    // not answered, and three that a death was answered twice.
    EXPECT_EQ(CountNamed("Wreck"), 2); // a wreck for each death, one each
}

TEST_F(Rearm, ARevivedActorHasEveryReactionReadyAgain) {
    // Placed in the scene (no pool): brought back the way a revive does it.
    SceneObject* u = world.Instantiate(*templ);
    // Left on, this would remove the unit about two seconds after its death, and it has no pool to
    // return to.
    u->GetComponent<Strat_ReplaceOnDeath>()->SetEnabled(false); // stays to be revived
    Frames(1);
    KillAndCheckReacted(*u);
    HC* hc = u->GetComponent<HC>();
    // The revive is just these two field writes, with no call to ResetForReuse. The reactions have
    // to pick it up from the health controller's state during the frames that follow.
    hc->Alive = true;
    hc->CurrentHealth = hc->MaxHealth;
    Frames(2);
    ExpectArmed(*u);
    // Dying again shows that the reactions not only look reset but respond to a second death.
    KillAndCheckReacted(*u);
}

} // namespace
} // namespace strat
