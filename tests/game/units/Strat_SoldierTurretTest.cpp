// Standing and vehicle-mounted turrets: choosing the nearest target, dropping it, the sight
// radius from height, turning before firing, dying with the vehicle and the vision sector.
#include "UnitsScene.h"

#include <cmath>

namespace strat {
namespace {

using testing::HC;
using testing::UnitsScene;

// The lists are handed in directly, so the result depends on list order and distance, not on what
// the turret's finder has seen. Swapping A and B, both 3 away, shows that a later target must be
// strictly nearer to replace an earlier one.
TEST(Strat_SoldierTurret, NereastTargetTakesTheNearestInPlayAndTheEarlierOnATie) {
    UnitsScene s;
    Strat_SoldierTurret* t = s.Turret({0, 0, 0});
    HC* a = s.Actor("A", 1, {3, 0, 0});
    HC* b = s.Actor("B", 1, {0, 0, 3}); // as near as A
    HC* c = s.Actor("C", 1, {0, 0, 2}); // nearer, but dead / carried / gone below
    HC* far = s.Actor("Far", 1, {0, 0, 9});
    s.Frames(1);
    using List = TargetList;
    EXPECT_EQ(t->NereastTarget(List{a, b}), a);
    EXPECT_EQ(t->NereastTarget(List{b, a}), b);
    EXPECT_EQ(t->NereastTarget(List{far, c, a}), c);
    EXPECT_EQ(t->NereastTarget(List{}), nullptr);
    struct Case {
        const char* name;
        void (*out)(HC*);
    };
    // Each case puts the nearest target out of play in its own way.
    for (const Case& k : {Case{"dead", [](HC* h) { h->CurrentHealth = 0; }},
                          Case{"carried (switched off)", [](HC* h) { h->object().SetActive(false); }},
                          Case{"destroyed", [](HC* h) { h->world().Destroy(&h->object()); }}}) {
        SCOPED_TRACE(k.name);
        HC* victim = s.Actor("Victim", 1, {0, 0, 1});
        k.out(victim);
        // Checked before any frame is stepped, so even a target just passed to Destroy must
        // already be refused. The far one, at 9, wins although the victim stands at 1.
        EXPECT_EQ(t->NereastTarget(List{victim, far}), far);
        s.Frames(1);
    }
}

TEST(Strat_SoldierTurret, ATargetThatDiesIsDroppedNextFrameAndTheNextNearestTakenAfter) {
    UnitsScene s;
    Strat_SoldierTurret* t = s.Turret({0, 0, 0});
    HC* near = s.Actor("Near", 1, {0, 0, 4});
    HC* far = s.Actor("Far", 1, {0, 0, 7});
    near->MaxHealth = far->MaxHealth = 1e6f;
    s.Until(1, [&] { return t->Target.get() == near; });
    ASSERT_EQ(t->Target.get(), near);
    UnitsScene::Kill(near);
    s.Frames(1);
    // Dropping and choosing take separate frames: the first only clears the dead target, the
    // second picks again, so the turret has no target for one frame in between.
    EXPECT_EQ(t->Target.get(), nullptr);
    s.Frames(1);
    EXPECT_EQ(t->Target.get(), far);
}

TEST(Strat_SoldierTurret, ATurretThreeUpWithHeightToRadiusTwoSeesSixteen) {
    UnitsScene s;
    Strat_SoldierTurret* t = s.Turret({0, 3, 0});
    // The radius is the base plus height times the factor: 10 + 3 · 2 = 16. The actor at 15 falls
    // inside and the one at 17 outside, while the base radius alone would see neither.
    t->BaseRadius = 10;
    t->HeightToRadius = 2;
    HC* in = s.Actor("In", 1, {15, 0, 0});
    s.Actor("Out", 1, {0, 0, 17}); // nearer in 3D terms than nothing, but outside the volume
    s.Frames(3);
    EXPECT_FLOAT_EQ(t->TargetFinder->Cldr->Radius, 16);
    EXPECT_FLOAT_EQ(t->RadiusAtHeight(), 16);
    EXPECT_EQ(t->Target.get(), in);
    ASSERT_EQ(t->TargetFinder->Targets().size(), 1u);
}

TEST(Strat_SoldierTurret, TurnsTowardATargetBehindAndFiresOnlyOnceInsideTheCone) {
    UnitsScene s;
    Strat_SoldierTurret* t = s.Turret({0, 0, 0});
    HC* behind = s.Actor("Behind", 1, {0, 0, -8});
    behind->MaxHealth = 1e6f;
    float firstShotAngle = -1, firstShotTime = -1, maxStep = 0;
    Vec3 last = t->object().forward();
    // Steps up to three seconds and stops at the first sign of firing. The largest turn in one
    // frame is kept along the way, to show that the turret never snaps round.
    for (int f = 0; f < 180 && firstShotTime < 0; ++f) {
        s.Frames(1);
        const Vec3 fwd = t->object().forward();
        maxStep = std::max(maxStep, math::Angle(last, fwd));
        last = fwd;
        // A shot in the weapon's list or an active weapon counts as firing, whichever shows first.
        if (!t->Weapon->TSH.empty() || t->Weapon->WeaponActive()) {
            // The target is along -Z, so this is how far off the aim still was when it fired.
            firstShotAngle = math::Angle(fwd, {0, 0, -1});
            // Frame f has already been stepped here, hence f + 1.
            firstShotTime = float(f + 1) * UnitsScene::kDt;
        }
    }
    ASSERT_GE(firstShotTime, 0) << "never fired";
    EXPECT_LT(firstShotAngle, 10);
    // 170 degrees at 90 per second, plus the frame of the first choice and the two frames of the
    // re-choice after a second, in which it does not turn.
    EXPECT_GE(firstShotTime, 170.0f / 90);
    // The target starts 180 degrees off and the cone is 10, so 170 / 90 = 1.89 seconds of turning
    // come first; five frames of slack raise the upper limit to about 1.97.
    EXPECT_LE(firstShotTime, 170.0f / 90 + 5 * UnitsScene::kDt);
    // At 90 degrees a second one frame may turn 1.5 degrees at most.
    EXPECT_LE(maxStep, 90 * UnitsScene::kDt + 1e-3f);
}

TEST(Strat_SoldierTurret, ATargetStraightAboveTurnsNothingAndNeverGivesNaN) {
    UnitsScene s;
    Strat_SoldierTurret* t = s.Turret({0, 0, 0});
    // A yaw other than zero tells "kept its heading" from "was reset to no rotation". Straight
    // above, the flat direction to the target has no length, and normalising it would give NaN.
    t->object().SetRotation(math::Euler(0, 30, 0));
    HC* above = s.Actor("Above", 1, {0, 6, 0});
    above->MaxHealth = 1e6f;
    s.Frames(30);
    ASSERT_EQ(t->Target.get(), above);
    const Quat q = t->object().rotation();
    EXPECT_FALSE(std::isnan(q.w) || std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z));
    EXPECT_NEAR(math::QuatAngle(q, math::Euler(0, 30, 0)), 0, 1e-3f);
}

TEST(Strat_SoldierTurret, AUnitThePlayerPicksUpIsDroppedAndNotChosenWhileCarried) {
    UnitsScene s;
    Strat_SoldierTurret* t = s.Turret({0, 0, 0}, 1);
    HC* carried = s.Actor("Carried", 0, {0, 0, 3});
    HC* other = s.Actor("Other", 0, {0, 0, 8});
    s.Until(1, [&] { return t->Target.get() == carried; });
    ASSERT_EQ(t->Target.get(), carried);
    carried->object().SetActive(false); // in the player's carried list
    // 90 frames run past the re-choice made after a second, so the carried unit must be refused
    // then too, not just dropped once.
    for (int f = 0; f < 90; ++f) {
        s.Frames(1);
        ASSERT_NE(t->Target.get(), carried) << "frame " << f;
    }
    EXPECT_EQ(t->Target.get(), other);
    carried->object().SetActive(true); // put down again: fair game
    // The other target is still valid, so the turret goes back to the nearer one only at its next
    // re-choice; 1.5 seconds is long enough to contain one.
    s.Seconds(1.5f);
    EXPECT_EQ(t->Target.get(), carried);
}

TEST(Strat_CariedTurret, AVehicleThatDiesTakesItsTurretsWithItByItsKillersHand) {
    UnitsScene s;
    Strat_Automobile_Carier* v = s.Vehicle({0, 0, 0}, 2);
    HC* killer = s.Actor("Killer", 0, {0, 0, 30});
    s.Frames(2);
    ASSERT_EQ(v->MyTurrets.size(), 2u);
    std::vector<std::pair<float, HC*>> hits;
    // The listeners go on before the kill and note the damage and its owner for each turret, so
    // the two hits expected below are one for each.
    for (const Ref<Strat_CariedTurret>& t : v->MyTurrets) {
        EXPECT_EQ(t->CarOwner.get(), v->Owner.get());
        t->Owner->OnDamage.Add([&](const Strat_DamageInstance& d) {
            hits.push_back({d.Damage, d.Owner.get()});
        });
    }
    UnitsScene::Kill(v->Owner.get(), killer);
    ASSERT_EQ(hits.size(), 2u);
    for (const auto& [damage, owner] : hits) {
        EXPECT_EQ(damage, 9999);
        EXPECT_EQ(owner, killer);
    }
    for (const Ref<Strat_CariedTurret>& t : v->MyTurrets) {
        EXPECT_LE(t->Owner->PercentHealth(), 0);
        Animator* a = t->Anmtr.get();
        // The animator may still be blending into the death state, so the state it is heading for
        // counts as well.
        EXPECT_TRUE(a->IsInState("death") || a->NextStateName() == "death");
    }
    EXPECT_TRUE(v->Anmtr->IsInState("death") || v->Anmtr->NextStateName() == "death");
}

TEST(Strat_CariedTurret, ATurretSharingTheVehiclesControllerDiesOnceWithoutRecursion) {
    UnitsScene s;
    Strat_Automobile_Carier* v = s.Vehicle({0, 0, 0}, 1);
    Strat_CariedTurret* t = v->MyTurrets.empty() ? nullptr : v->MyTurrets[0].get();
    // The turret list may still be empty before the first frame; after one, at() throws if nothing
    // was mounted.
    if (!t) {
        s.Frames(1);
        t = v->MyTurrets.at(0).get();
    }
    // The vehicle's death passes damage on to its turrets' controllers, which here is the very
    // controller that is dying. That second hit must raise neither event again, so both counts
    // stay at 1.
    t->Owner = v->Owner; // one controller for car and gun
    s.Frames(2);
    int deaths = 0, damages = 0;
    v->Owner->OnDeath.Add([&](const Strat_DamageInstance&) { ++deaths; });
    v->Owner->OnDamage.Add([&](const Strat_DamageInstance&) { ++damages; });
    UnitsScene::Kill(v->Owner.get());
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(damages, 1);
    EXPECT_FALSE(v->Owner->Alive);
}

TEST(Strat_CariedTurret, NereastTargetInVisionLooksStrictlyInsideItsSector) {
    UnitsScene s;
    Strat_Automobile_Carier* v = s.Vehicle({0, 0, 0}, 1);
    s.Frames(1);
    Strat_CariedTurret* t = v->MyTurrets.at(0).get();
    t->MinMaxAngle = {-45, 45};
    const Vec3 me = t->object().position();
    struct Case {
        const char* name;
        Vec3 offset; // from the turret, level with it; the car faces +Z
        bool seen;
    };
    // The edges are left out: an offset of 6 to the side and 6 ahead is exactly 45 degrees and is
    // not seen, while 5.79 to 6 is just under 44 and is.
    for (const Case& c : {Case{"ahead", {0, 0, 6}, true}, Case{"44 right", {5.79f, 0, 6}, true},
                          Case{"44 left", {-5.79f, 0, 6}, true}, Case{"45 right", {6, 0, 6}, false},
                          Case{"45 left", {-6, 0, 6}, false}, Case{"right", {6, 0, 0}, false},
                          Case{"behind", {0, 0, -6}, false}}) {
        SCOPED_TRACE(c.name);
        HC* e = s.Actor("E", 0, me + c.offset);
        EXPECT_EQ(t->NereastTargetInVision({e}) == e, c.seen);
        // Removed before the next case, so that one enemy at a time stands in the scene.
        s.world.Destroy(&e->object());
        s.Frames(1);
    }
    // The sector turns with the car.
    v->object().SetRotation(math::Euler(0, 90, 0));
    // With the car turned by 90 degrees, ahead is +X. The turret's position is read again because
    // it is mounted on the car, and no frame is stepped, so the sector has to follow the car's
    // present rotation.
    HC* e = s.Actor("E", 0, t->object().position() + Vec3(6, 0, 0));
    EXPECT_EQ(t->NereastTargetInVision({e}), e);
}

} // namespace
} // namespace strat
