// Pick and place on the range scene, played through the HUD: the candidate, picking up into the
// carried list and the panel, putting down in front of the character, vehicles.
#include "game/player/Strat_Pickable.h"

#include "engine/nav/NavObstacle.h"
#include "engine/physics/Collider.h"
#include "engine/render/Outline.h"
#include "game/level/Strat_LevelManager.h"
#include "game/player/HighlightOutlineController.h"

#include "PickRange.h"

#include "helpers/ShippedContent.h"

#include <gtest/gtest.h>

namespace strat {
namespace {

using test::PickRange;

// Opens the range scene for each test and gives the tests short ways to ask who the candidate is
// and whether a unit is outlined. A test walks the character, taps buttons and lets frames pass,
// then reads the units, the player's carried list and the panel. Some tests call Place or Pickup
// directly to hit a moment that taps would miss. The world is declared first because the range and
// the hud reference are built from it. Note the two huds: this one holds the candidate, while
// range.hud is the component that owns the buttons.
struct PickTest : ::testing::Test {
    World world{test::ShippedContent()};
    PickRange range{world};
    Strat_Player* player = nullptr;
    PickPlaceHud& hud = PickPlaceHud::Of(world);

    void SetUp() override {
        // A failure here ends the set-up and the test body does not run, so tests may use the
        // player and the range's two soldiers without checking them.
        ASSERT_TRUE(range.Open());
        player = range.player;
    }
    Strat_Pickable* Candidate() { return hud.LastPickable(); }
    bool Outlined(const Strat_Pickable* p) {
        // Both halves must agree: the controller's own flag and the outline component it drives.
        // The unit needs a highlight and an Outline, or this dereferences null.
        return p->highlight->highlighted() && p->GetComponent<Outline>()->enabled();
    }
    // Walks onto the pickable and presses the pick-up button.
    void PickUp(Strat_Pickable* p) {
        // The first unit touched keeps the candidacy, so nothing else pickable may be in reach on
        // arrival, or the candidate check below fails. These asserts leave this helper only; the
        // calling test carries on after a failure.
        ASSERT_TRUE(range.WalkTo(p->object().position(), 0.6f));
        // Time for the candidate to be noticed and for the button, which is switched in a tick, to
        // appear before it is tapped.
        range.Frames(2);
        ASSERT_EQ(Candidate(), p);
        range.TapPickup();
    }
};

TEST_F(PickTest, TheFirstUnitTouchedStaysTheCandidateUntilPickedUp) {
    Strat_Pickable* a = range.soldiers[0];
    // The units stand 0.8 apart and the character stops near the middle, about 0.4 from both.
    // Which volume it enters first is left open, so the test accepts either as the first.
    Strat_Pickable* b = range.Soldier(a->object().position() + Vec3(0.8f, 0, 0));
    EXPECT_FALSE(range.hud->PickupButton->object().activeSelf()) << "no candidate, no button";
    ASSERT_TRUE(range.WalkTo(a->object().position() + Vec3(0.4f, 0, 0), 0.2f));
    range.Frames(3);
    Strat_Pickable* first = Candidate();
    ASSERT_TRUE(first == a || first == b) << "standing in both volumes";
    Strat_Pickable* other = first == a ? b : a;
    // Half a second inside both volumes: the candidacy must not swap back and forth between them.
    range.Frames(30);
    EXPECT_EQ(Candidate(), first);
    EXPECT_TRUE(Outlined(first));
    EXPECT_FALSE(Outlined(other));
    EXPECT_TRUE(range.hud->PickupButton->object().activeSelf());

    range.TapPickup();
    EXPECT_TRUE(first->Picked);
    // The outline goes at the press, while the unit is still shrinking; the object itself is
    // switched off later, when the animation is over.
    EXPECT_FALSE(Outlined(first));
    range.Frames(2);
    EXPECT_EQ(Candidate(), other) << "the next one only once the first is gone";
    EXPECT_TRUE(Outlined(other));
    range.Seconds(0.4f);
    EXPECT_FALSE(first->object().activeSelf()) << "hidden in the carried list";
    EXPECT_EQ(player->CountOfPickable("soldier"), 1);
}

TEST_F(PickTest, ACandidateThatGoesAwayForAnyReasonLetsTheNextOneIn) {
    // Four ways out that share one expectation. The world is passed in because destroying an
    // object goes through it, and the lambdas capture nothing so that they fit a plain function
    // pointer.
    struct Case {
        const char* name;
        void (*leave)(World&, Strat_Pickable&);
    } cases[] = {
        {"deactivated", [](World&, Strat_Pickable& p) { p.object().SetActive(false); }},
        {"disabled", [](World&, Strat_Pickable& p) { p.SetEnabled(false); }},
        {"killed",
         [](World&, Strat_Pickable& p) {
             Strat_DamageInstance kill;
             kill.Damage = 1000;
             p.MyTurret->Owner->DealDamage(kill);
         }},
        {"destroyed", [](World& w, Strat_Pickable& p) { w.Destroy(&p.object()); }},
    };
    // Copied out of the loop's reach: the first soldier is switched off after the first case, yet
    // later cases still place their units here.
    Vec3 spot = range.soldiers[0]->object().position();
    ASSERT_TRUE(range.WalkTo(spot, 0.2f));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Held as a Ref because the last case destroys the object; the raw pointer is not used
        // once the unit has left.
        Ref<Strat_Pickable> goneRef = range.Soldier(spot);
        Strat_Pickable* gone = goneRef.get();
        Strat_Pickable* next = range.Soldier(spot + Vec3(0.3f, 0, 0));
        // Whichever of the three stands as candidate: make it the one that leaves.
        range.Frames(2);
        Strat_Pickable* cand = Candidate();
        ASSERT_NE(cand, nullptr);
        if (cand != gone) {
            // In the first case the range's own soldier can hold the candidacy, since the
            // character walked up to it before the copies existed. Handing the place to this unit
            // makes its leaving the thing under test.
            hud.LastPickable(gone);
            range.Frames(1);
        }
        ASSERT_EQ(Candidate(), gone);
        c.leave(world, *gone);
        range.Frames(3);
        EXPECT_NE(Candidate(), goneRef.get());
        // The second copy stands 0.3 away, still in reach, so an empty candidacy would mean the
        // departed unit had blocked the next one.
        EXPECT_NE(Candidate(), nullptr) << "another unit here can be picked";
        // Clear the spot for the next case.
        for (Strat_Pickable* p : {next, range.soldiers[0]})
            if (p && p->object().activeSelf()) p->object().SetActive(false);
        if (goneRef) world.Destroy(&goneRef->object());
        range.Frames(2);
    }
}

TEST_F(PickTest, CarriedKindsGetOneButtonEachWithTheirCountsAndThePanelFollows) {
    Strat_Pickable* s1 = range.soldiers[0];
    Strat_Pickable* s2 = range.soldiers[1];
    Strat_Pickable* s3 = range.Soldier({0, 0, -6});
    Strat_Pickable* medic = range.Soldier({-3, 0, -6}, "medic");
    // The medic goes in before the last soldier, so that soldier must find the existing button of
    // its kind even though another kind was added in between.
    for (Strat_Pickable* p : {s1, s2, medic, s3}) PickUp(p);
    range.Seconds(0.6f); // the last icon lands
    EXPECT_EQ(range.panel->flyingIcons(), 0);
    EXPECT_EQ(range.CountText("soldier"), "3");
    EXPECT_EQ(range.CountText("medic"), "1");
    EXPECT_EQ(range.panel->buttons.size(), 2u);
    // A button takes 70 of height: two kinds give 140, one kind 70, and an empty panel 0. The
    // count of units makes no difference.
    EXPECT_FLOAT_EQ(range.panel->buttonsContainer->size().y, 140);
    EXPECT_EQ(player->GetAllPickables().size(), 4u);

    for (int i = 0; i < 3; ++i) {
        // The button is looked up anew for every press and must survive until the third, when the
        // last soldier leaves. About 0.13 s separates the presses, so placements may overlap.
        range.Tap(range.panel->ButtonOf("soldier")->object());
        range.Seconds(0.1f);
    }
    range.Seconds(0.6f);
    EXPECT_EQ(range.panel->ButtonOf("soldier"), nullptr);
    EXPECT_EQ(range.CountText("medic"), "1");
    EXPECT_FLOAT_EQ(range.panel->buttonsContainer->size().y, 70);
    EXPECT_EQ(player->CountOfPickable("soldier"), 0);
    EXPECT_EQ(player->storedPickables.count("soldier"), 0u) << "no entry for a kind with none left";
    // A flying copy ignores presses.
    Strat_PickupButton* medicButton = range.panel->ButtonOf("medic");
    medicButton->disabled = true;
    range.Tap(medicButton->object());
    EXPECT_EQ(player->CountOfPickable("medic"), 1);
}

TEST_F(PickTest, TheUnitCarriedLongestIsPutDownAheadFacingForwardAndSettlesOnce) {
    Strat_Pickable* first = range.soldiers[0];
    Strat_Pickable* second = range.soldiers[1];
    auto* spy = first->object().AddComponent<test::SettleCounter>();
    // The counter takes the turret's place to see the settle call. It needs the same Owner,
    // because a unit's health is reached through its turret.
    spy->Owner = first->MyTurret->Owner;
    first->MyTurret = spy;
    PickUp(first);
    PickUp(second);
    range.Seconds(0.6f);
    ASSERT_TRUE(range.WalkTo({0, 0, 4}));
    range.Tap(range.panel->ButtonOf("soldier")->object());
    // Both units are of one kind, so the press names no particular one; the order of picking up
    // decides.
    EXPECT_TRUE(first->object().activeSelf()) << "the first picked comes back";
    EXPECT_FALSE(second->object().activeSelf());
    range.Seconds(0.6f);
    const Vec3 fwd = player->object().forward();
    const Vec3 spot = player->object().position() + fwd * 1.6f;
    // The unit may land up to 0.1 from the point 1.6 ahead, and the extra 1e-4 absorbs float
    // rounding. The character has stood still since the press, so the point can be worked out
    // afterwards.
    EXPECT_LE(glm::distance(first->object().position(), spot), 0.1f + 1e-4f);
    // A dot product above 0.999 allows about 2.5 degrees between the two facings.
    EXPECT_GT(glm::dot(first->object().forward(), fwd), 0.999f);
    EXPECT_FLOAT_EQ(first->object().localScale().x, Strat_Pickable::kPlacedScale);
    EXPECT_EQ(spy->settles, 1);
    EXPECT_FALSE(first->Picked);
    EXPECT_EQ(player->CountOfPickable("soldier"), 1);
    EXPECT_EQ(range.CountText("soldier"), "1");
}

TEST_F(PickTest, AUnitPickedAgainWhileBeingPlacedShrinksAwayAndNeverSettles) {
    Strat_Pickable* unit = range.soldiers[0];
    auto* spy = unit->object().AddComponent<test::SettleCounter>();
    unit->MyTurret = spy;
    spy->Owner = unit->GetComponent<Strat_HealthController>();
    PickUp(unit);
    range.Seconds(0.6f);
    player->Place("soldier");
    range.Frames(6); // growing, out of sight
    // A non-zero handle shows that the placement is still running after 0.1 s. Without this check
    // the test could pass by picking up a unit already placed, which is a different case.
    ASSERT_NE(unit->PlaceCor, 0u);
    unit->Pickup();
    EXPECT_EQ(unit->PlaceCor, 0u);
    // Long enough for an uninterrupted placement to have settled, as the test above shows, so a
    // placement left running would be caught by the counter.
    range.Seconds(0.6f);
    EXPECT_FALSE(unit->object().activeSelf());
    EXPECT_EQ(spy->settles, 0);
    // The unit went out and came back, so it must be listed once: neither lost by the broken-off
    // placement nor counted twice.
    EXPECT_EQ(player->CountOfPickable("soldier"), 1);
    EXPECT_EQ(range.CountText("soldier"), "1");
}

TEST_F(PickTest, ThePickAnimationNeverGoesBelowZero) {
    Strat_Pickable* unit = range.soldiers[0];
    PickUp(unit);
    // The scale is read after every frame, since a brief dip below zero would show the model
    // mirrored and be gone by the end. The limit of 30 frames, half a second, keeps a unit that
    // never hides from looping forever; the check after the loop then fails.
    for (int f = 0; f < 30 && unit->object().activeSelf(); ++f) {
        EXPECT_GE(unit->object().localScale().x, 0) << "frame " << f;
        range.Frames(1);
    }
    EXPECT_FALSE(unit->object().activeSelf());
}

TEST_F(PickTest, AKindPutDownBeforeItsIconLandsLeavesNoButtonAndGoneUnitsAreSkipped) {
    Strat_Pickable* a = range.soldiers[0];
    Strat_Pickable* b = range.soldiers[1];
    PickUp(a);
    // The count drops to zero before the icon arrives, so the landing icon must not bring a button
    // for a kind no longer carried.
    player->Place("soldier"); // its icon is still on the way in
    range.Seconds(0.8f);
    EXPECT_EQ(range.panel->ButtonOf("soldier"), nullptr);
    EXPECT_EQ(range.panel->buttonsContainer->size().y, 0);

    // Two carried, the first one destroyed meanwhile: the second is the one put down.
    PickUp(a);
    PickUp(b);
    range.Seconds(0.6f);
    // Destroyed while hidden in the carried list. The list must pass over it, or the next press
    // would be spent on a unit that is gone.
    world.Destroy(&a->object());
    range.Frames(1);
    EXPECT_EQ(player->GetAllPickables().size(), 1u);
    range.Tap(range.panel->ButtonOf("soldier")->object());
    EXPECT_TRUE(b->object().activeSelf());
    EXPECT_FALSE(b->Picked);
    EXPECT_EQ(player->CountOfPickable("soldier"), 0);
    range.Seconds(0.6f);
    EXPECT_EQ(range.panel->ButtonOf("soldier"), nullptr);
    // Called directly, because with the button gone there is nothing left to tap.
    player->Place("soldier"); // nothing of the kind left: nothing happens
    EXPECT_TRUE(player->pickedItems.empty());
}

// Adds one drivable to the range, so the vehicle tests use the same walking and tapping as those
// for carried units. The base set-up has to run first, since the car is made from the opened
// scene. With its turret cleared, the car's health is given by the seat, and the seat also counts
// how often the player gets in and out.
struct VehicleTest : PickTest {
    Strat_Pickable* car = nullptr;
    test::VehicleStandIn* seat = nullptr;
    void SetUp() override {
        PickTest::SetUp();
        // A soldier made into a drivable: same volume, its own health.
        car = range.Soldier({0, 0, 5}, "car");
        car->isVehicle = true;
        car->MyTurret = nullptr;
        seat = car->object().AddComponent<test::VehicleStandIn>();
        seat->Owner = car->GetComponent<Strat_HealthController>();
        car->MyVehicle = seat;
    }
};

TEST_F(VehicleTest, ThePickupButtonGetsInAndThePlaceButtonGetsOut) {
    PickUp(car);
    EXPECT_TRUE(car->Picked);
    EXPECT_EQ(player->CurrentPicked.get(), car);
    EXPECT_EQ(seat->entered, 1);
    EXPECT_TRUE(car->object().activeSelf()) << "a vehicle is driven, not carried";
    range.Frames(1);
    EXPECT_FALSE(range.hud->PickupButton->object().activeSelf());
    ASSERT_TRUE(range.hud->PlaceButton->object().activeSelf());
    // The probe far from anything: the way out works wherever it is.
    player->LastPlaceProbePoint = {100, 0, 100};
    range.TapPlace();
    EXPECT_FALSE(car->Picked);
    EXPECT_EQ(player->CurrentPicked.get(), nullptr);
    EXPECT_EQ(seat->exited, 1);
    range.Frames(1);
    EXPECT_FALSE(range.hud->PlaceButton->object().activeSelf());
}

TEST_F(VehicleTest, PuttingAUnitDownWhileDrivingKeepsTheWayOut) {
    PickUp(range.soldiers[0]);
    range.Seconds(0.6f);
    PickUp(car);
    // Putting a carried unit down and leaving a vehicle are separate actions: the panel's button
    // must release the soldier without clearing the vehicle being driven.
    range.Tap(range.panel->ButtonOf("soldier")->object());
    EXPECT_FALSE(range.soldiers[0]->Picked);
    EXPECT_EQ(player->CurrentPicked.get(), car) << "still driving";
    range.Frames(1);
    ASSERT_TRUE(range.hud->PlaceButton->object().activeSelf());
    range.TapPlace();
    EXPECT_EQ(seat->exited, 1);
}

TEST_F(VehicleTest, AVehicleLeftWhilePickedIsNoCandidateAnyMore) {
    PickUp(car);
    ASSERT_EQ(Candidate(), car) << "driving keeps it the candidate";
    // The character is carried off by its seat while inside: the exit comes while picked.
    player->NMA->SetEnabled(false);
    // More than 16 away from the car at (0, 0, 5), well out of its volume. Being picked must not
    // shield the car from losing the candidacy.
    player->object().SetPosition({10, 0, -8});
    range.Frames(3);
    EXPECT_EQ(Candidate(), nullptr);
    // The wreck: released, and not a candidate when the character comes back.
    Strat_DamageInstance kill;
    kill.Damage = 1000;
    seat->Owner->DealDamage(kill);
    // Killed first, then released: the release has to free the character's hold even though the
    // car is already dead.
    car->ReleaseVehicle();
    EXPECT_EQ(player->CurrentPicked.get(), nullptr);
    // Back inside the volume, with the agent on again. Touch alone would make a live unit the
    // candidate here, so the empty result comes from the car being a wreck.
    player->object().SetPosition(car->object().position());
    player->NMA->SetEnabled(true);
    range.Frames(3);
    EXPECT_EQ(Candidate(), nullptr);
}

TEST_F(PickTest, PlayedThroughTheHudAlone) {
    // Walk to a soldier by the joystick, press pick up, walk on, press the panel's button: the
    // soldier stands where it was put down. Nothing but fingers on the screen.
    Strat_Pickable* unit = range.soldiers[1];
    ASSERT_TRUE(range.JoystickWalkTo(unit->object().position(), 0.5f));
    range.Frames(2);
    ASSERT_TRUE(range.hud->PickupButton->object().activeSelf());
    range.TapPickup();
    range.Seconds(0.6f);
    ASSERT_NE(range.panel->ButtonOf("soldier"), nullptr);
    ASSERT_TRUE(range.JoystickWalkTo({-2, 0, 6}));
    range.Tap(range.panel->ButtonOf("soldier")->object());
    // Taken just after the press, with the finger off the joystick, and compared a second later:
    // the unit must stay where it was put.
    const Vec3 spot = player->object().position() + player->object().forward() * 1.6f;
    range.Seconds(1);
    EXPECT_TRUE(unit->object().activeInTree());
    EXPECT_LE(glm::distance(unit->object().position(), spot), 0.1f + 1e-4f);
    EXPECT_EQ(range.panel->buttons.size(), 0u);
}

} // namespace
} // namespace strat

namespace strat {
namespace {

// With the level's own manager in the scene: it keeps the candidate and shows the pick-up
// button exactly while there is one; while the level is being won the panel stays as it is.
TEST_F(PickTest, TheLevelManagerShowsThePickupButtonExactlyWithACandidate) {
    range.hud->SetEnabled(false);
    auto* manager = world.CreateObject("Level")->AddComponent<Strat_LevelManager>();
    manager->PickupButton = range.hud->PickupButton;
    manager->PlaceButton = range.hud->PlaceButton;
    manager->PickUpUI = range.panel;
    SceneObject& button = range.hud->PickupButton->object();
    Strat_Pickable* unit = range.soldiers[0];
    const Vec3 away = player->object().position();
    // The second round shows that leaving the volume resets everything, so the same unit can
    // become the candidate again.
    for (int round = 0; round < 2; ++round) {
        range.Frames(2);
        EXPECT_EQ(manager->LastPickable(), nullptr);
        EXPECT_FALSE(button.activeSelf());
        ASSERT_TRUE(range.WalkTo(unit->object().position(), 0.5f));
        range.Frames(2);
        EXPECT_EQ(manager->LastPickable(), static_cast<IPickCandidate*>(unit));
        EXPECT_TRUE(Outlined(unit));
        EXPECT_TRUE(button.activeSelf());
        ASSERT_TRUE(range.WalkTo(away));
        range.Frames(2);
        EXPECT_FALSE(button.activeSelf());
        EXPECT_FALSE(Outlined(unit));
    }
    ASSERT_TRUE(range.WalkTo(unit->object().position(), 0.5f));
    range.Frames(2);
    range.Tap(button); // bound by the manager
    EXPECT_TRUE(unit->Picked);
    range.Seconds(0.6f);
    ASSERT_NE(range.panel->ButtonOf("soldier"), nullptr);
    // In spite of the name, the unit can still be put down with this set: it is released below,
    // and only the panel keeps its button.
    manager->DisablePlacing = true;
    range.Tap(range.panel->ButtonOf("soldier")->object());
    range.Seconds(0.6f);
    EXPECT_FALSE(unit->Picked);
    EXPECT_NE(range.panel->ButtonOf("soldier"), nullptr) << "the panel is left as it was";
}

} // namespace
} // namespace strat

namespace strat {
namespace {

// The shipped turret is carriable too: outlined as the candidate, out of the navigation while
// carried, back in it where it is put down.
TEST_F(PickTest, TheShippedTurretIsCarriedAndStepsOutOfTheNavigationMeanwhile) {
    SceneObject* stored = world.Template("Turret");
    ASSERT_NE(stored, nullptr);
    Strat_Pickable* turret =
        world.Instantiate(*stored, Vec3(-3, 0, -3), Quat(1, 0, 0, 0))->GetComponent<Strat_Pickable>();
    ASSERT_NE(turret, nullptr);
    auto* obstacle = turret->GetComponent<NavObstacle>();
    ASSERT_NE(obstacle, nullptr);
    range.Frames(2);
    EXPECT_TRUE(obstacle->enabled());
    // Stops 1.2 short of the turret's centre instead of using PickUp, which walks to within 0.6 of
    // it: the turret is an obstacle to navigation while it stands.
    ASSERT_TRUE(range.WalkTo({-3, 0, -4.2f}, 0.3f));
    range.Frames(2);
    ASSERT_EQ(Candidate(), turret);
    EXPECT_TRUE(Outlined(turret));
    range.TapPickup();
    range.Seconds(0.6f);
    EXPECT_TRUE(turret->Picked);
    // Left on, the hidden turret would still block paths at the place it was taken from.
    EXPECT_FALSE(obstacle->enabled());
    ASSERT_TRUE(range.WalkTo({2, 0, -2}));
    range.Tap(range.panel->ButtonOf("turret")->object());
    range.Seconds(0.6f);
    EXPECT_FALSE(turret->Picked);
    EXPECT_TRUE(turret->object().activeInTree());
    // Back on once the turret stands again, so that paths lead around its new place.
    EXPECT_TRUE(obstacle->enabled());
}

} // namespace
} // namespace strat
