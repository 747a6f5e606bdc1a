// Target finder on a tiny scene: a hero (team 0) with a sight capsule on a child, and enemies
// moved in and out of it by code. Frames of 0.02 s run one physics tick before the frame tick;
// frames of 0.005 s run none, so what changes then is the pruning's doing, not an exit report.
#include "game/combat/Strat_TargetFinder.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "game/combat/Strat_HealthController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace strat {
namespace {

using HC = Strat_HealthController;
const Vec3 kFar{50, 0, 0};

struct TargetFinderTest : ::testing::Test {
    World world;
    HC* hero = nullptr;
    SceneObject* sightObject = nullptr;
    CapsuleCollider* sight = nullptr;
    Strat_TargetFinder* finder = nullptr;

    TargetFinderTest() {
        SceneObject* h = world.CreateObject("Hero");
        hero = h->AddComponent<HC>();
        h->AddComponent<BoxCollider>(); // the hero's own body overlaps its sight: same side, never listed
        sightObject = world.CreateObject("Sight", h);
        sight = sightObject->AddComponent<CapsuleCollider>();
        sight->IsTrigger = true;
        sight->Radius = 3;
        sight->Height = 6;
        finder = sightObject->AddComponent<Strat_TargetFinder>();
        finder->Cldr = sight;
        finder->Parent = hero;
    }

    HC* Enemy(const char* name, Vec3 at, int team = 1) {
        SceneObject* o = world.CreateObject(name);
        o->SetPosition(at);
        o->AddComponent<BoxCollider>();
        HC* hc = o->AddComponent<HC>();
        hc->Team = team;
        return hc;
    }
    void Frames(int n = 1) {
        for (int i = 0; i < n; ++i) world.Step(0.02f);
    }
    void FrameWithoutPhysics() { world.Step(0.005f); }
    std::vector<std::string> Listed() const {
        std::vector<std::string> names;
        for (const Ref<HC>& t : finder->Targets()) names.push_back(t ? t->object().name() : "<empty>");
        return names;
    }
    using Names = std::vector<std::string>;
};

TEST_F(TargetFinderTest, EachSolidColliderThatEntersListsTheActorOnceAndEachExitUnlistsOnce) {
    HC* tank = Enemy("Tank", {-1, 0, 0});
    // A second collider 3 m to the side: both inside at x = -1, only the first at x = 1.
    auto* turret = tank->object().AddComponent<BoxCollider>();
    turret->Center = {3, 0, 0};
    HC* runner = Enemy("Runner", kFar);
    Frames();
    EXPECT_EQ(Listed(), (Names{"Tank", "Tank"}));

    runner->object().SetPosition({0, 0, 1});
    Frames();
    EXPECT_EQ(Listed(), (Names{"Tank", "Tank", "Runner"})); // in order of entry

    tank->object().SetPosition({1, 0, 0});
    Frames();
    EXPECT_EQ(Listed(), (Names{"Tank", "Runner"}));

    tank->object().SetPosition(kFar);
    runner->object().SetPosition(kFar);
    Frames();
    EXPECT_TRUE(finder->Targets().empty());
}

TEST_F(TargetFinderTest, ColliderlessOrDisabledOrFriendlyOrTriggerActorsAreNeverAdmitted) {
    HC* friendUnit = Enemy("Friend", kFar, 0);
    HC* switchedOff = Enemy("SwitchedOff", kFar);
    switchedOff->SetEnabled(false);
    HC* ghost = Enemy("Ghost", kFar);
    ghost->object().GetComponent<BoxCollider>()->IsTrigger = true;
    SceneObject* wall = world.CreateObject("Wall");
    wall->SetPosition(kFar);
    wall->AddComponent<BoxCollider>();
    Frames();
    for (SceneObject* o : {&friendUnit->object(), &switchedOff->object(), &ghost->object(), wall})
        o->SetPosition({1, 0, 0});
    Frames(3);
    EXPECT_TRUE(finder->Targets().empty());
}

TEST_F(TargetFinderTest, UntargetableActorWaitsOutsideUntilItEntersAgain) {
    HC* sneak = Enemy("Sneak", kFar);
    sneak->Targetable = false;
    Frames();
    sneak->object().SetPosition({1, 0, 0});
    Frames();
    sneak->Targetable = true;
    Frames(3);
    EXPECT_TRUE(finder->Targets().empty());

    sneak->object().SetPosition(kFar);
    Frames();
    sneak->object().SetPosition({1, 0, 0});
    Frames();
    EXPECT_EQ(Listed(), (Names{"Sneak"}));
}

TEST_F(TargetFinderTest, AnActorSwitchedOnWhereItStandsIsListed) {
    // Guards wait in their camp with their controller off; the hero's sight already holds them
    // when they are woken. Placed off, or switched off and on again in place: listed once,
    // and leaving unlists it.
    HC* placedOff = Enemy("PlacedOff", {1, 0, 0});
    placedOff->SetEnabled(false);
    HC* toggled = Enemy("Toggled", {-1, 0, 0});
    Frames();
    EXPECT_EQ(Listed(), (Names{"Toggled"}));
    toggled->SetEnabled(false);
    Frames();
    EXPECT_TRUE(finder->Targets().empty());

    placedOff->SetEnabled(true);
    toggled->SetEnabled(true);
    Frames();
    EXPECT_EQ(Listed(), (Names{"PlacedOff", "Toggled"}));
    Frames(3);
    EXPECT_EQ(Listed(), (Names{"PlacedOff", "Toggled"})) << "each listed once";

    placedOff->object().SetPosition(kFar);
    toggled->object().SetPosition(kFar);
    Frames();
    EXPECT_TRUE(finder->Targets().empty());
}

// Each way an actor stops being a target while it stays inside the volume: gone from the list
// at the next frame tick, before any report could say so. A bystander stays listed.
TEST_F(TargetFinderTest, PruningDropsWhatStoppedBeingATargetInside) {
    struct Case {
        const char* name;
        std::function<void(HC&)> change;
    };
    const Case cases[] = {
        {"killed",
         [](HC& hc) {
             Strat_DamageInstance d;
             d.Damage = 1000;
             hc.DealDamage(d);
         }},
        {"health at 0 without the death steps", [](HC& hc) { hc.CurrentHealth = 0; }},
        {"changed sides", [](HC& hc) { hc.Team = 0; }},
        {"main collider switched off", [](HC& hc) { hc.MainCollider->SetEnabled(false); }},
        {"main collider swapped for one that is off",
         [](HC& hc) {
             auto* spare = hc.object().AddComponent<SphereCollider>();
             spare->SetEnabled(false);
             hc.MainCollider = spare;
         }},
        {"picked up (deactivated)", [](HC& hc) { hc.object().SetActive(false); }},
        {"parent deactivated", [](HC& hc) { hc.object().parent()->SetActive(false); }},
        {"health controller disabled", [](HC& hc) { hc.SetEnabled(false); }},
        {"destroyed", [this](HC& hc) { world.Destroy(&hc.object()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* holder = world.CreateObject("Holder");
        HC* victim = Enemy("Victim", {1, 0, 0});
        victim->object().SetParent(holder);
        HC* bystander = Enemy("Bystander", {0, 0, 1});
        Frames();
        ASSERT_EQ(Listed(), (Names{"Victim", "Bystander"}));

        c.change(*victim);
        FrameWithoutPhysics();
        EXPECT_EQ(Listed(), (Names{"Bystander"}));
        Frames(2); // and the exit that follows finds nothing more to take
        EXPECT_EQ(Listed(), (Names{"Bystander"}));

        world.Destroy(holder);
        world.Destroy(&bystander->object());
        Frames();
        EXPECT_TRUE(finder->Targets().empty());
    }
}

// Entries leave from the front, the middle and the end, by pruning and by exits, in turn: each
// later check must still be made on the entry's own actor.
TEST_F(TargetFinderTest, RemovalsKeepEveryEntryJudgedOnItsOwnActor) {
    HC* a = Enemy("A", {1, 0, 0});
    HC* b = Enemy("B", {0, 0, 1});
    HC* c = Enemy("C", {-1, 0, 0});
    HC* d = Enemy("D", {0, 0, -1});
    Frames();
    ASSERT_EQ(Listed(), (Names{"A", "B", "C", "D"}));

    a->CurrentHealth = 0; // pruned from the front
    FrameWithoutPhysics();
    EXPECT_EQ(Listed(), (Names{"B", "C", "D"}));
    c->object().SetPosition(kFar); // leaves from the middle by its exit
    Frames();
    EXPECT_EQ(Listed(), (Names{"B", "D"}));
    d->Team = 0; // pruned from the end
    FrameWithoutPhysics();
    EXPECT_EQ(Listed(), (Names{"B"}));
    b->object().SetActive(false);
    FrameWithoutPhysics();
    EXPECT_TRUE(finder->Targets().empty());

    // Back in: listed from fresh reads, not from what the leavers left behind.
    b->object().SetActive(true);
    Frames();
    c->object().SetPosition({1, 0, 0});
    Frames();
    EXPECT_EQ(Listed(), (Names{"B", "C"}));
    c->SetEnabled(false);
    FrameWithoutPhysics();
    EXPECT_EQ(Listed(), (Names{"B"}));
}

TEST_F(TargetFinderTest, ActorPlacedBackInsideIsListedAgain) {
    HC* soldier = Enemy("Soldier", {1, 0, 0});
    Frames();
    soldier->object().SetActive(false);
    Frames(2);
    EXPECT_TRUE(finder->Targets().empty());
    soldier->object().SetActive(true);
    Frames();
    EXPECT_EQ(Listed(), (Names{"Soldier"}));
}

TEST_F(TargetFinderTest, FinderSwitchedOffAndOnRebuildsItsListFromWhatIsInside) {
    HC* a = Enemy("A", {1, 0, 0});
    Enemy("B", {0, 0, 1});
    Frames();
    ASSERT_EQ(Listed(), (Names{"A", "B"}));

    for (bool viaObject : {true, false}) {
        SCOPED_TRACE(viaObject ? "object deactivated" : "component disabled");
        if (viaObject)
            sightObject->SetActive(false);
        else
            finder->SetEnabled(false);
        EXPECT_TRUE(finder->Targets().empty());
        a->object().SetPosition(kFar); // leaves unheard while the finder is off
        Frames(2);
        Enemy("C", {-1, 0, 0}); // comes in unheard
        Frames();
        if (viaObject)
            sightObject->SetActive(true);
        else
            finder->SetEnabled(true);
        Frames();
        std::vector<std::string> listed = Listed();
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, (Names{"B", "C"}));
        world.Destroy(world.FindObject("C"));
        a->object().SetPosition({1, 0, 0});
        Frames();
    }
}

TEST_F(TargetFinderTest, WithoutAParentNothingIsAdmittedAndNothingBreaks) {
    finder->Parent = nullptr;
    HC* enemy = Enemy("Enemy", {1, 0, 0});
    Frames(3);
    EXPECT_TRUE(finder->Targets().empty());
    enemy->object().SetPosition(kFar);
    Frames();

    // Once the owner has set it, the next entry counts.
    finder->Parent = hero;
    enemy->object().SetPosition({1, 0, 0});
    Frames();
    EXPECT_EQ(Listed(), (Names{"Enemy"}));

    // The owner gone (at the end of this frame): no side, so no foes left either.
    world.Destroy(hero);
    Frames(2);
    EXPECT_TRUE(finder->Targets().empty());
}

TEST_F(TargetFinderTest, SetRadiusResizesTheSightVolume) {
    Enemy("Distant", {5, 0, 0});
    Frames();
    EXPECT_TRUE(finder->Targets().empty());
    finder->SetRadius(6);
    EXPECT_EQ(sight->Radius, 6);
    Frames();
    EXPECT_EQ(Listed(), (Names{"Distant"}));

    finder->Cldr = nullptr;
    finder->SetRadius(1); // no volume: nothing to change
    EXPECT_EQ(sight->Radius, 6);
}

} // namespace
} // namespace strat
