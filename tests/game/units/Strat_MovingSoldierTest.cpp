// The walking soldier on a small nav ground: straight walks from its first point to its facing
// at the end, turning on the spot, settling onto the mesh, agent walks, retargeting, fire on
// outside command, death and revive; and carried by the character on the range.
#include "game/units/Strat_MovingSoldier.h"

#include "UnitsScene.h"

#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/nav/NavObstacle.h"
#include "game/player/PickPlaceHud.h"
#include "game/player/Strat_Pickable.h"
#include "game/player/Strat_Player.h"
#include "helpers/ShippedContent.h"

#include <cmath>

namespace strat {
namespace {

using testing::HC;
using testing::UnitsScene;

// Drives a soldier by its public calls, MoveOnPath, the external steering fields,
// TryAttackExternal and Revive, then steps frames and reads its path state, navigation components,
// animator flags and weapon records. SoldierScene supplies a baked ground and a soldier wired by
// hand; the last test uses the shipped scene and prefab instead. Much of it rests on one handover:
// a standing soldier can be an obstacle that carves the mesh, a walking or settled one an agent,
// and the agent comes on a frame after the obstacle goes off. Frame counts assume 60 steps a
// second.
constexpr float kDt = UnitsScene::kDt;

// Catches the NaN that normalising a zero-length direction gives, as when a soldier already stands
// on its waypoint.
bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const Quat& q) { return std::isfinite(q.w) && Finite(Vec3(q.x, q.y, q.z)); }
// Height is left out, so (0, 0.5, 3) and (0, 0, 3) are no distance apart.
float FlatDistance(Vec3 a, Vec3 b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

struct SoldierScene : UnitsScene {
    // The controller is registered before a soldier asks for it by name, and the ground exists
    // before the bake. The states are empty because the tests read only the parameters; Alive
    // starts true so that a new soldier does not count as dead.
    SoldierScene() {
        std::vector<LoadError> errors;
        world.System<AnimationSystem>().AddController("SoldierUnderTest", Json::parse(R"({
          "parameters": { "Ready": "bool", "Run": "bool", "Alive": { "type": "bool", "default": true },
                          "hit_reaction": "trigger", "shoot": "trigger" },
          "layers": [ { "name": "Base", "states": { "idle": {}, "ready": {}, "death": {}, "shoot": {} } } ] })"),
                                                      errors);
        // EXPECT, as the ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(errors.empty());
        Ground(40);
        Bake();
    }
    // The default quaternion has w first and is the identity, so the soldier faces +Z. No frame is
    // stepped here, which lets a test change fields before the soldier first runs.
    Strat_MovingSoldier* Soldier(Vec3 at, Quat rotation = Quat(1, 0, 0, 0)) {
        auto* s = Shooter<Strat_MovingSoldier>("Soldier", 0, at);
        SceneObject& o = s->object();
        o.SetRotation(rotation);
        s->NMA = o.AddComponent<NavAgent>();
        auto* obstacle = o.AddComponent<NavObstacle>();
        obstacle->Shape = NavObstacleShape::Cylinder;
        obstacle->Radius = 0.4f;
        s->NMO = obstacle;
        auto* a = o.AddComponent<Animator>();
        a->SetController("SoldierUnderTest");
        s->Anmtr = a;
        s->MoveSpeed = 3;
        return s;
    }
    // Reads the animator's flag, not the health controller's, so it shows whether the soldier
    // passed its death or revival on to the animation.
    static bool Alive(const Strat_MovingSoldier* s) { return s->Anmtr->GetBool("Alive"); }
};

TEST(Strat_MovingSoldier, FromItsFirstPointItWalksOnAtOnceAndEndsFacingTheGivenWay) {
    struct Case {
        const char* name;
        Vec3 first;  // the soldier stands at the origin
        Vec3 facing; // on arrival
        Vec3 expectedForward;
        float within; // degrees
    };
    for (const Case& k : {
             Case{"on its first point", {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, 1},
             // Nothing to face: the heading of the last leg is kept (it cut the corner a bit).
             Case{"right below its first point, no facing on arrival",
                  {0, 0.5f, 0},
                  {0, 4, 0},
                  {-1, 0, 0},
                  15},
         }) {
        SCOPED_TRACE(k.name);
        SoldierScene s;
        // A start turned by 30 degrees tells a kept rotation from one reset to the identity.
        const Quat start = math::Euler(0, 30, 0);
        Strat_MovingSoldier* soldier = s.Soldier({0, 0, 0}, start);
        soldier->MoveOnPath({k.first, {0, 0, 4}, {-3, 0, 4}}, false, k.facing);
        s.Frames(1);
        // The first point is passed within one frame, being level with the soldier or only half a
        // unit above it.
        EXPECT_EQ(soldier->_pid, 1);
        EXPECT_TRUE(Finite(soldier->object().rotation()));
        EXPECT_LT(math::QuatAngle(soldier->object().rotation(), start), 0.01f)
            << "no way to face: it keeps its rotation";
        bool finite = true;
        s.Until(6, [&] {
            // Gathered over all frames, since a bad value in mid-walk might be overwritten before
            // the end.
            finite = finite && Finite(soldier->object().rotation()) && Finite(soldier->object().position());
            return !soldier->MovingAlongPath;
        });
        EXPECT_TRUE(finite);
        EXPECT_TRUE(soldier->CompletedMove);
        EXPECT_FALSE(soldier->MovingAlongPath);
        EXPECT_LT(FlatDistance(soldier->object().position(), {-3, 0, 4}),
                  Strat_MovingSoldier::kStraightPassDistance);
        EXPECT_LT(math::Angle(soldier->object().forward(), k.expectedForward), k.within);
    }
}

TEST(Strat_MovingSoldier, AWaypointToTheSideIsTurnedToOnTheSpotAndWalkedToUnder15Degrees) {
    SoldierScene s;
    Strat_MovingSoldier* soldier = s.Soldier({0, 0, 0}); // facing +Z
    // At 90 degrees a second a frame turns it by at most 1.5 degrees; a bigger change would mean
    // it snapped round.
    soldier->AngularSpeed = 90;
    soldier->MoveOnPath({{6, 0, 0}}, false);
    const Vec3 start = soldier->object().position();
    float before = 90;
    int firstStep = -1;
    for (int f = 0; f < 120 && firstStep < 0; ++f) {
        s.Frames(1);
        const float left = math::Angle(soldier->object().forward(), {1, 0, 0});
        EXPECT_LE(before - left, 90 * kDt + 0.01f) << "frame " << f;
        if (FlatDistance(soldier->object().position(), start) > 1e-4f) {
            firstStep = f;
            // The first step must come in the very frame the angle drops below 15: still at least
            // 15 the frame before, less now.
            EXPECT_LT(left, 15.0f);
            EXPECT_GE(before, 15.0f);
        }
        before = left;
    }
    // 75 degrees at 90 degrees a second.
    EXPECT_NEAR(firstStep, 50, 1);
}

TEST(Strat_MovingSoldier, APathEndSettlesOnTheMeshAndTheAgentComesOnAFrameLater) {
    struct Case {
        const char* name;
        Vec3 start;
        std::vector<Vec3> path;
        bool onItsOwnHole; // stood long enough to have carved the mesh under it
        Vec3 endsNear;
    };
    for (const Case& k : {
             Case{"a path ending above the ground", {0, 0, 0}, {{0, 0, 0}, {0, 0.5f, 3}}, false, {0, 0, 3}},
             // Its own hole must not push it aside when it settles.
             Case{"a path ending on the spot it has stood on", {2, 0, 2}, {{2, 0, 2}}, true, {2, 0, 2}},
         }) {
        SCOPED_TRACE(k.name);
        SoldierScene s;
        Strat_MovingSoldier* soldier = s.Soldier(k.start);
        NavAgent* agent = soldier->NMA.get();
        NavObstacle* obstacle = soldier->NMO.get();
        if (k.onItsOwnHole) {
            // The hole appears only after the soldier has stood a while, so the test waits for it;
            // otherwise the second case would test nothing.
            s.Until(2, [&] { return obstacle->carving(); });
            ASSERT_TRUE(obstacle->carving());
        }
        soldier->MoveOnPath(k.path, false, {0, 0, 1});
        s.Until(3, [&] { return !soldier->MovingAlongPath; });
        ASSERT_FALSE(soldier->MovingAlongPath);
        // On the arrival frame both are off and the agent is only scheduled. Switched on at once,
        // it would still find the soldier's own hole in the mesh and be moved out of it.
        EXPECT_FALSE(agent->enabled());
        EXPECT_FALSE(obstacle->enabled());
        EXPECT_TRUE(soldier->NMAscheduled);
        s.Frames(1);
        EXPECT_TRUE(agent->enabled());
        EXPECT_FALSE(soldier->NMAscheduled);
        s.Frames(30);
        const Vec3 at = soldier->object().position();
        Vec3 onMesh;
        ASSERT_TRUE(s.nav.SamplePosition(at, 3, onMesh));
        EXPECT_LT(glm::distance(at, onMesh), 0.02f) << "stands on the mesh";
        // The hole has a radius of 0.4, so a push to its rim would break the 0.05 limit. The
        // walked path gets 0.6 because a straight walk may end a little short of its point.
        EXPECT_LT(FlatDistance(at, k.endsNear), k.onItsOwnHole ? 0.05f : 0.6f);
        EXPECT_LT(math::Angle(soldier->object().forward(), {0, 0, 1}), 1.0f);
    }
}

TEST(Strat_MovingSoldier, AnAgentWalkEndsOnArrivalMeasuredFlatOrWhenTheAgentHasNowhereToGo) {
    struct Case {
        const char* name;
        Vec3 point;
        Vec3 endsNear; // flat
        float within;
        float seconds; // at most
    };
    for (const Case& k : {
             // Measured in 3D, this point would stay at least a metre away and never count as
             // reached. The flat walk is about 5.7 units, some 1.9 seconds at speed 3.
             Case{"a point a metre above the mesh", {4, 1, 4}, {4, 0, 4}, 0.25f, 4},
             // No path can be had: it stops at once instead of running on the spot.
             Case{"a point far off the mesh", {0, 0, 60}, {0, 0, 0}, 0.1f, 0.2f},
         }) {
        SCOPED_TRACE(k.name);
        SoldierScene s;
        Strat_MovingSoldier* soldier = s.Soldier({0, 0, 0});
        soldier->MoveOnPath({k.point}, true);
        int frame = 0, firstNear = -1;
        const float took = s.Until(12, [&] {
            if (firstNear < 0 && FlatDistance(soldier->object().position(), k.point) < 0.2f)
                firstNear = frame;
            ++frame;
            return !soldier->MovingAlongPath;
        });
        EXPECT_FALSE(soldier->MovingAlongPath);
        // Stays -1 when the point is out of reach, and then there is no arrival to time.
        if (firstNear >= 0) {
            EXPECT_LE(frame - firstNear, 2) << "it is there as soon as it is 0.2 off, flat";
        }
        EXPECT_LE(took, k.seconds);
        EXPECT_TRUE(soldier->CompletedMove);
        // The point counts as done even when it could not be reached, so the path does not stay
        // open.
        EXPECT_EQ(soldier->_pid, 1);
        EXPECT_LT(FlatDistance(soldier->object().position(), k.endsNear), k.within);
        EXPECT_TRUE(soldier->NMA->enabled());
        s.Frames(2);
        EXPECT_FALSE(soldier->Anmtr->GetBool("Run"));
    }
}

TEST(Strat_MovingSoldier, ATargetThatStaysAliveIsChosenAgainEverySecond) {
    SoldierScene s;
    Strat_MovingSoldier* soldier = s.Soldier({0, 0, 0});
    HC* enemy = s.Actor("Enemy", 1, {0, 0, 5});
    // Enough health to outlast the soldier's fire, so that only the timer can make it drop the
    // target.
    enemy->MaxHealth = enemy->CurrentHealth = 1e6f;
    s.Until(1, [&] { return soldier->Target.get() == enemy; });
    ASSERT_EQ(soldier->Target.get(), enemy);
    for (int round = 0; round < 2; ++round) {
        int held = 0;
        // Counts frames up to and including the one that drops the target, about 60 for a second;
        // 120 ends the loop if it is never dropped. The second round shows that the timer starts
        // again.
        while (soldier->Target.get() == enemy && held < 120) {
            s.Frames(1);
            ++held;
        }
        EXPECT_NEAR(held, 60, 1);
        EXPECT_EQ(soldier->Target.get(), nullptr);
        s.Frames(1);
        EXPECT_EQ(soldier->Target.get(), enemy);
    }
}

// Scheduled shots over the frames stepped (each shot is one record for a few frames).
int ShotsOver(UnitsScene& s, Strat_BaseWeapon& w, float seconds) {
    int shots = 0;
    size_t before = w.TSH.size();
    for (int f = 0; f < int(seconds * 60); ++f) {
        s.Frames(1);
        // Records also leave the list, so only growth counts and before follows the size down:
        // sizes 0, 1, 1, 0, 1 make two shots. Records already there at the call are not counted.
        if (w.TSH.size() > before) shots += int(w.TSH.size() - before);
        before = w.TSH.size();
    }
    return shots;
}

TEST(Strat_MovingSoldier, WithoutAutoshootItAimsButOnlyFinishesBurstsStartedFromOutside) {
    for (bool autoshoot : {true, false}) {
        SCOPED_TRACE(autoshoot ? "Autoshoot" : "no Autoshoot");
        SoldierScene s;
        Strat_MovingSoldier* soldier = s.Soldier({0, 0, 0});
        soldier->Autoshoot = autoshoot;
        Strat_BaseWeapon& gun = *soldier->Weapon;
        gun.BurstShotCount = 3;
        gun.ShootInterval = 0.1f;
        gun.BurstInterval = 0.5f;
        // About 18 degrees to the right of the soldier's first heading, so it has to turn to aim.
        HC* enemy = s.Actor("Enemy", 1, {2, 0, 6});
        enemy->MaxHealth = enemy->CurrentHealth = 1e6f;
        const int onItsOwn = ShotsOver(s, gun, 1.5f);
        EXPECT_NE(soldier->Target.get(), nullptr);
        EXPECT_TRUE(soldier->Anmtr->GetBool("Ready"));
        EXPECT_LT(math::Angle(soldier->object().forward(), enemy->object().position()), gun.MaxAngleToShoot);
        if (autoshoot) {
            // Two full bursts of three fit into 1.5 seconds: about 0.2 for the shots of each and
            // 0.5 between them.
            EXPECT_GE(onItsOwn, 6);
            continue;
        }
        EXPECT_EQ(onItsOwn, 0);
        gun.TryShoot(); // the squad's order to fire
        // The first shot is scheduled inside the call, so the count below starts after it and
        // finds the other two of the three.
        EXPECT_EQ(gun.TSH.size(), 1u);
        EXPECT_EQ(ShotsOver(s, gun, 1.5f), 2) << "the rest of that one burst";
    }
}

TEST(Strat_MovingSoldier, ADeadSoldierDoesNothingAndRevivesAsAUnitThatCanBeSeenAndHit) {
    SoldierScene s;
    Strat_MovingSoldier* soldier = s.Soldier({0, 0, 0});
    Strat_SoldierTurret* enemy = s.Turret({6, 0, 0}, 1);
    enemy->Owner->MaxHealth = enemy->Owner->CurrentHealth = 1e6f;
    HC* me = soldier->Owner.get();
    auto seen = [&] {
        for (const Ref<HC>& t : enemy->TargetFinder->Targets())
            if (t.get() == me) return true;
        return false;
    };
    s.Frames(3);
    ASSERT_TRUE(seen());
    UnitsScene::Kill(me);
    // Taken after the kill, because the living soldier may already have begun to turn to the
    // turret in the first frames.
    const Quat facing = soldier->object().rotation();
    for (int f = 0; f < 90; ++f) {
        s.Frames(1);
        // Checked in each frame, so that a flag set back to true for a moment is caught as well.
        ASSERT_FALSE(SoldierScene::Alive(soldier)) << "frame " << f;
    }
    EXPECT_LT(math::QuatAngle(soldier->object().rotation(), facing), 0.01f) << "it did not turn to the enemy";
    EXPECT_TRUE(soldier->Weapon->TSH.empty());
    EXPECT_FALSE(seen());
    EXPECT_FALSE(soldier->NMA->enabled());

    soldier->Revive();
    EXPECT_FLOAT_EQ(me->PercentHealth(), 1);
    EXPECT_TRUE(me->Alive);
    EXPECT_TRUE(me->MainCollider->enabled());
    EXPECT_TRUE(SoldierScene::Alive(soldier));
    // Health, collider and animator flag are back as soon as Revive returns; the agent and the
    // enemy's list of targets need frames to follow.
    s.Frames(2);
    EXPECT_TRUE(soldier->NMA->enabled());
    EXPECT_TRUE(seen());
    Strat_DamageInstance hit;
    hit.Damage = 1;
    EXPECT_GT(me->DealDamage(hit), 0);
}

TEST(Strat_MovingSoldier, SteeredFromOutsideItWalksAsAnAgentAndFightsOnlyWhenTold) {
    SoldierScene s;
    Strat_MovingSoldier* soldier = s.Soldier({0, 0, 0});
    HC* enemy = s.Actor("Enemy", 1, {-6, 0, 0}); // behind its left shoulder once it walks +X
    enemy->MaxHealth = enemy->CurrentHealth = 1e6f;
    s.Frames(1);
    soldier->ExternalMoveControll = true;
    soldier->ExternalMoveVector = {2, 0, 0}; // not normalised
    s.Frames(1);
    EXPECT_FALSE(soldier->NMO->enabled());
    EXPECT_FALSE(soldier->NMA->enabled()) << "the agent waits a frame for the hole to close";
    s.Frames(1);
    EXPECT_TRUE(soldier->NMA->enabled());
    const Vec3 from = soldier->object().position();
    s.Seconds(1);
    // The vector gives only the direction: with length 2 it still covers about 3 units in the
    // second, not 6.
    EXPECT_NEAR(soldier->object().position().x - from.x, soldier->MoveSpeed, 0.15f);
    EXPECT_LT(math::Angle(soldier->object().forward(), {1, 0, 0}), 1.0f);
    EXPECT_TRUE(soldier->Anmtr->GetBool("Run"));
    EXPECT_EQ(soldier->Target.get(), nullptr) << "no target is chosen in this mode";

    soldier->ExternalMoveVector = Vec3(0);
    // Set by hand, as the soldier chooses no target while steered from outside.
    soldier->Target = enemy;
    const Vec3 stoppedAt = soldier->object().position();
    const Vec3 before = soldier->object().forward();
    s.Frames(1);
    soldier->TryAttackExternal();
    EXPECT_FALSE(soldier->Anmtr->GetBool("Run"));
    // One step and one call turn it by 3 degrees in all, so only one of the two does the turning.
    EXPECT_NEAR(math::Angle(before, soldier->object().forward()), 180 * kDt, 0.05f);
    int shots = 0;
    // The enemy is about 180 degrees behind, which takes some 60 calls at 3 degrees each and
    // leaves around 30 frames to fire.
    for (int f = 0; f < 90; ++f) {
        s.Frames(1);
        // Read between the step and the call, so only shots the call itself starts are counted.
        const size_t scheduled = soldier->Weapon->TSH.size();
        soldier->TryAttackExternal();
        shots += soldier->Weapon->TSH.size() > scheduled;
    }
    EXPECT_LT(math::Angle(soldier->object().forward(), enemy->object().position() - stoppedAt), 1.0f);
    EXPECT_GT(shots, 0) << "it fires once the enemy is in its cone";
    EXPECT_LT(FlatDistance(soldier->object().position(), stoppedAt), 0.1f);
}

// The shipped soldier on the character's range: it walks by, the character steps into it and the
// pick-up button takes it; put down again, it stands where it was put and walks no more.
TEST(Strat_MovingSoldier, PickedUpItStopsWalkingAndPutDownItStandsWhereItWasPut) {
    World world(test::ShippedContent());
    world.System<Screen>().SetSize(540, 960);
    ASSERT_TRUE(world.LoadSceneNow("CharacterRange"));
    for (SceneObject* d : world.FindByPath("/Targets")->children()) d->SetActive(false);
    Strat_Player* player = Strat_Player::Instance(world);
    ASSERT_NE(player, nullptr);
    SceneObject* copy = world.Instantiate(*world.Template("Soldier"), {-4, 0, 3}, Quat(1, 0, 0, 0));
    auto* soldier = copy->GetComponent<Strat_MovingSoldier>();
    auto* pickable = copy->GetComponent<Strat_Pickable>();
    ASSERT_TRUE(soldier && pickable);
    // Slow on purpose: the 8 units take at least 8 seconds, so the soldier is still on its way
    // when the character reaches it.
    soldier->MoveSpeed = 1;
    soldier->MoveOnPath({{-4, 0, 3}, {4, 0, 3}}, false);
    PickPlaceHud& hud = PickPlaceHud::Of(world);
    Input& in = world.input();
    for (int f = 0; f < 600 && hud.LastPickable() != pickable; ++f) {
        Vec3 d = copy->position() - player->object().position();
        d.y = 0;
        // Full push from afar, a weaker one within 0.3, which eases the character in and avoids
        // normalising a zero vector.
        if (glm::length(d) > 0.3f) d = glm::normalize(d);
        in.SetDeviceAxis("Horizontal", d.x);
        in.SetDeviceAxis("Vertical", d.z);
        world.Step(kDt);
    }
    // A device axis keeps its value until it is set again, so without this the character would
    // walk on.
    in.SetDeviceAxis("Horizontal", 0);
    in.SetDeviceAxis("Vertical", 0);
    ASSERT_EQ(hud.LastPickable(), pickable);
    ASSERT_TRUE(soldier->MovingAlongPath);
    hud.PickupClick();
    world.Step(kDt);
    // Being picked up ends the walk for good: the path is emptied, so nothing is left to resume
    // after placing, and neither agent nor obstacle stays on the mesh.
    EXPECT_FALSE(soldier->MovingAlongPath);
    EXPECT_TRUE(soldier->CompletedMove);
    EXPECT_TRUE(soldier->MovePath.empty());
    EXPECT_FALSE(soldier->NMA->enabled());
    EXPECT_FALSE(soldier->NMO->enabled());
    for (int f = 0; f < 30; ++f) world.Step(kDt);
    EXPECT_FALSE(copy->activeSelf()) << "carried";

    player->Place("soldier");
    // Read right after Place, before any step, to compare the chosen spot with where the soldier
    // comes to rest.
    const Vec3 spot = pickable->placeTarget();
    for (int f = 0; f < 90; ++f) world.Step(kDt);
    EXPECT_TRUE(copy->activeInTree());
    EXPECT_FALSE(soldier->MovingAlongPath);
    EXPECT_TRUE(soldier->NMA->enabled()) << "settled";
    EXPECT_LT(FlatDistance(copy->position(), spot), 0.05f);
}

} // namespace
} // namespace strat
