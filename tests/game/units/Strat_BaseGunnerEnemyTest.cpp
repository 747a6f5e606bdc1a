// Walking enemies on a flat mesh: the attack range from height, walking a path point by point,
// the walk sound's life, a missing path, and the navigation searches a stuck enemy spends.
#include "UnitsScene.h"

namespace strat {
namespace {

using testing::HC;
using testing::UnitsScene;

// Steps walking gunners, a carrier vehicle and the wave health setter through simulated frames in
// a UnitsScene and checks their public state afterwards. Where movement on the mesh matters, the
// ground comes first, then the bake, then the units. The gunner walk is a cycle: pthid picks a
// path point, CachePoint holds the spot drawn near it, and coming within one unit moves on to the
// next. The vehicle is either switched off and steered by hand, or left running to check its
// turrets and its choice of target.
TEST(Strat_BaseGunnerEnemy, AtHeightFourWithHalfAUnitPerUnitItEngagesWithinTwelveFlat) {
    struct Case {
        // The limit is 10 + 4 * 0.5 = 12. At 11.8 flat the straight-line distance is about 12.46,
        // so measuring in 3D would wrongly fail the first case.
        float flat; // horizontal distance to the target
        bool engages;
    };
    for (const Case& c : {Case{11.8f, true}, Case{12.2f, false}}) {
        SCOPED_TRACE(c.flat);
        UnitsScene s;
        // No mesh and no agent: only the range rule is under test.
        auto* g = s.Shooter<Strat_BaseGunnerEnemy>("Gunner", 1, {0, 4, 0});
        g->BaseRadius = 10;
        g->HeightToRadius = 0.5f;
        g->SightRadius = 30;
        g->TargetFinder->Cldr->Height = 12;
        HC* target = s.Actor("Target", 0, {c.flat, 0, 0});
        target->MaxHealth = 1e6f;
        // A target must be chosen before _mv says anything about range; the extra frame then lets
        // the range rule act on it.
        s.Until(1, [&] { return g->Target.get() == target; });
        ASSERT_EQ(g->Target.get(), target);
        s.Frames(1);
        EXPECT_EQ(g->_mv > 0, c.engages) << "facing a target in range holds it still";
    }
}

TEST(Strat_BaseGunnerEnemy, ReachesEachPathPointWithinOneUnitAndDrawsTheNextOnTheMesh) {
    UnitsScene s;
    s.Ground(40);
    s.Bake();
    // The last point lies 2 units beyond the ground's edge: its destination snaps back onto it.
    const std::vector<Vec3> path{{0, 0, 6}, {8, 0, 6}, {8, 0, 22}};
    Strat_BaseGunnerEnemy* g = s.Gunner({0, 0, -6}, path);
    g->RadiusAroundPath = 2;
    int last = 0;
    Vec3 lastCache = g->CachePoint;
    s.Frames(1);
    lastCache = g->CachePoint;
    // The two axes are checked apart because the point is drawn from a square, whose corners lie
    // further than 2 from the path point.
    EXPECT_LE(std::abs(lastCache.x - path[0].x), 2 + 1e-3f);
    EXPECT_LE(std::abs(lastCache.z - path[0].z), 2 + 1e-3f);
    std::vector<float> reachedAt;
    const float t = s.Until(30, [&] {
        if (g->pthid != last) {
            // By the time pthid has changed, CachePoint already holds the next point, so the
            // distance is taken to the one remembered from the frame before.
            reachedAt.push_back(glm::distance(g->object().position(), lastCache));
            last = g->pthid;
            if (g->pthid < int(path.size())) {
                const Vec3 p = path[size_t(g->pthid)];
                const Vec3 c = g->CachePoint;
                Vec3 hit;
                EXPECT_TRUE(s.nav.SamplePosition(c, 0.05f, hit)) << "on the mesh";
                // Within the drawn square, moved at most 3 units to reach the mesh.
                const Vec3 square{std::clamp(c.x, p.x - 2, p.x + 2), p.y, std::clamp(c.z, p.z - 2, p.z + 2)};
                // Clamping gives the nearest spot of the square: for the last point, whose square
                // spans z 20 to 24, a cached z of 19.5 clamps to 20 and counts as moved by 0.5.
                EXPECT_LE(glm::distance(c, square), 3 + 1e-3f);
            }
            lastCache = g->CachePoint;
        }
        return g->pthid >= int(path.size());
    });
    ASSERT_LT(t, 30) << "never reached the end";
    ASSERT_EQ(reachedAt.size(), path.size());
    for (float d : reachedAt) EXPECT_LT(d, 1);
    EXPECT_LE(g->CachePoint.z, 20 + 1e-3f);
    s.Seconds(1); // the last few steps onto the destination
    const Vec3 end = g->object().position();
    s.Seconds(2);
    EXPECT_LT(glm::distance(g->object().position(), end), 0.2f) << "stays at the end";
    EXPECT_EQ(g->pthid, int(path.size()));
}

TEST(Strat_BaseGunnerEnemy, ProbeFallsBackToThePathPointFarFromTheMesh) {
    UnitsScene s;
    s.Ground(20);
    s.Bake();
    Strat_BaseGunnerEnemy* g = s.Gunner({0, 0, 0});
    s.Frames(1);
    struct Case {
        Vec3 around;
        bool snapped; // else kept as given
    };
    for (const Case& c : {Case{{3, 0, 3}, true}, Case{{12, 0, 0}, true}, Case{{30, 0, 0}, false}}) {
        // Radius 0 takes the randomness out. The ground ends at 10, so x = 12 is 2 units off and
        // snaps back within 3, while x = 30 is 20 units off and must come back exactly as given.
        g->ProbeAndCacheRandomPointAround(c.around, 0);
        if (c.snapped) {
            Vec3 hit;
            EXPECT_TRUE(s.nav.SamplePosition(g->CachePoint, 0.05f, hit));
            EXPECT_LE(glm::distance(g->CachePoint, c.around), 3);
        } else {
            EXPECT_EQ(g->CachePoint, c.around);
        }
    }
}

TEST(Strat_BaseGunnerEnemy, WithoutAPathItStandsAndFightsWhereItIs) {
    UnitsScene s;
    s.Ground(40);
    s.Bake();
    Strat_BaseGunnerEnemy* g = s.Gunner({2, 0, 2}, {});
    const Vec3 start = g->object().position();
    s.Seconds(1);
    EXPECT_LT(glm::distance(g->object().position(), start), 0.05f);
    EXPECT_FALSE(g->Anmtr) << "no animator in this fixture";
    HC* target = s.Actor("Target", 0, {2, 0, 8});
    target->MaxHealth = 1e6f;
    s.Seconds(2);
    EXPECT_LT(glm::distance(g->object().position(), start), 0.05f);
    EXPECT_LT(target->CurrentHealth, target->MaxHealth) << "it shot from where it stood";
    // Standing and firing may leave one endless sound listed, but must not pile up more.
    EXPECT_LE(UnitsScene::EndlessSounds(), 1);
}

TEST(Strat_BaseGunnerEnemy, TheWalkEmitterLeavesTheSoundListAtDeathDisableAndDestroy) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*end)(Strat_BaseGunnerEnemy*);
    };
    for (const Case& c :
         {Case{"death", [](Strat_BaseGunnerEnemy* g) { UnitsScene::Kill(g->Owner.get()); }},
          Case{"back to its pool", [](Strat_BaseGunnerEnemy* g) { g->object().SetActive(false); }},
          Case{"component off", [](Strat_BaseGunnerEnemy* g) { g->SetEnabled(false); }},
          Case{"destroyed", [](Strat_BaseGunnerEnemy* g) { g->world().Destroy(&g->object()); }}}) {
        SCOPED_TRACE(c.name);
        UnitsScene s;
        s.Ground(40);
        s.Bake();
        Strat_BaseGunnerEnemy* g = s.Gunner({0, 0, 0}, {{0, 0, 15}});
        s.Seconds(0.4f);
        // The test keeps its own handle to the emitter, since in the last case the enemy no longer
        // exists when the list is checked.
        SoundsManager::EmitterPtr walk = g->walkSound;
        ASSERT_TRUE(UnitsScene::Listed(walk));
        AudioSource* source = walk->AS.get();
        ASSERT_TRUE(source);
        EXPECT_TRUE(source->Loop);
        EXPECT_GT(source->Volume, 0) << "walking";
        c.end(g);
        s.Frames(1); // a destroyed object goes at the end of the frame
        EXPECT_FALSE(UnitsScene::Listed(walk));
        EXPECT_FALSE(walk->GO) << "the emitter object went back idle";
        // Checked again half a second later, so that a walk sound started anew after the end would
        // also show.
        s.Seconds(0.5f);
        EXPECT_EQ(UnitsScene::EndlessSounds(), 0);
    }
}

TEST(Strat_BaseGunnerEnemy, AnEnemyStoppingShortDoesNotSpendThePathSearchesOfEveryFrame) {
    UnitsScene s;
    s.Ground(60);
    s.Bake();
    // More enemies than a frame's searches, each told to stop 1.5 units short of a point that
    // counts as reached only under 1: the same destination is asked for again and again.
    std::vector<Strat_BaseGunnerEnemy*> stuck;
    for (int i = 0; i < 40; ++i) {
        // Rows run from z = -28 to 26.6, inside the ground's edge at 30, and each enemy walks
        // straight along x to its own point.
        const float z = -28 + float(i) * 1.4f;
        stuck.push_back(s.Gunner({0, 0, z}, {{8, 0, z}}));
        stuck.back()->RadiusAroundPath = 0;
        stuck.back()->NMA->StoppingDistance = 1.5f;
    }
    auto* probe = s.world.CreateObject("Probe")->AddComponent<NavAgent>();
    probe->object().SetPosition({-20, 0, 0});
    s.Seconds(4);
    int pending = 0;
    for (int f = 0; f < 60; ++f) {
        s.Frames(1);
        // The goal flips between z = 10 and z = -10, so the probe needs a new search each frame.
        // Pending is read right after the request: it stays true only if no search was left for
        // the probe.
        ASSERT_TRUE(probe->SetDestination({-20, 0, f % 2 ? 10.0f : -10.0f}));
        pending += probe->pathPending();
    }
    EXPECT_EQ(pending, 0) << "the frame's searches went to the same destinations again";
    for (auto* g : stuck) {
        // Still on the first point: 1.5 units away is not under 1, so the enemies were asking for
        // the same destination throughout the count.
        EXPECT_EQ(g->pthid, 0);
        EXPECT_NEAR(glm::distance(g->object().position(), g->CachePoint), 1.5f, 0.2f);
    }
}

TEST(Strat_Automobile_Carier, NinetyDegreesOffItDrivesAtTheWrongWaySpeedAndTurnsFasterTheLongerItIsOff) {
    UnitsScene s;
    s.Ground(60);
    s.Bake();
    Strat_Automobile_Carier* v = s.Vehicle({0, 0, 0}, 0);
    s.Frames(1);
    v->SetEnabled(false); // the test steers it
    const float dt = UnitsScene::kDt;
    float speed = 0, bonus = 0, yaw = 0, offSpeed = 0;
    for (int f = 0; f < 90; ++f) {
        s.Frames(1);
        const Vec3 toRight = math::Rotate(math::Euler(0, 90, 0), {0, 0, 10});
        // Measured before the call, because the vehicle picks its speed limit and turn bonus from
        // the heading it has before it turns.
        const float off = math::Angle(v->object().forward(), toRight);
        v->MoveInDirection(toRight);
        // What the rules give: 2.5 at most while off course, the turn bonus growing by dt.
        float factor = 1;
        if (off <= 50) {
            // Back on course the bonus is 1, not 0, so the turn goes on at the plain rate.
            bonus = 1;
        } else {
            factor = 0.5f;
            bonus += dt;
        }
        speed = math::MoveTowards(speed, factor * 5, 4 * dt);
        // Turning depends on speed: at 2.5 with a bonus of 0.6 it is 2.5 * 60 * 0.6 = 90 degrees a
        // second, and it stops at the wanted heading instead of swinging past.
        yaw = std::min(90.0f, yaw + speed * 60 * bonus * dt);
        ASSERT_NEAR(v->CurrentSpeed, speed, 1e-4f) << f;
        ASSERT_NEAR(v->angBns, bonus, 1e-4f) << f;
        ASSERT_NEAR(math::SignedAngle({0, 0, 1}, v->object().forward(), {0, 1, 0}), yaw, 0.05f) << f;
        if (off > 50) offSpeed = std::max(offSpeed, v->CurrentSpeed);
    }
    EXPECT_FLOAT_EQ(offSpeed, 2.5f) << "the wrong-way top speed was reached while off course";
    EXPECT_GT(v->object().position().x, 1) << "it drove";
    // A steering vector shorter than sqrt(0.3) brakes at Acceleration.
    const float before = v->CurrentSpeed;
    s.Frames(1);
    // Squared length 0.25 + 0.04 = 0.29, just under 0.3.
    v->MoveInDirection({0.5f, 0, 0.2f});
    EXPECT_NEAR(v->CurrentSpeed, std::max(0.0f, before - 4 * dt), 1e-4f);
}

TEST(Strat_Automobile_Carier, SetDamageScalesTheTurretsByTheirDesignDamage) {
    struct Case {
        const char* name;
        float baseDamage;
        bool listed;    // the template lists its turrets (else they are found at start)
        int calls;      // a vehicle reused from a pool is set up again
        // The factor is 10 / BaseDamage, so 5 becomes 5 * 10 / 5 = 10. A second call must start
        // from the design damage again, or it would give 20; a base of zero or less leaves the
        // turrets at 5.
        float expected; // each turret's damage (made with 5)
    };
    for (const Case& c :
         {Case{"listed, doubled", 5, true, 1, 10}, Case{"found at start, kept for it", 5, false, 1, 10},
          Case{"set up twice", 5, true, 2, 10}, Case{"no base damage", 0, true, 1, 5},
          Case{"negative base damage", -3, false, 1, 5}}) {
        SCOPED_TRACE(c.name);
        UnitsScene s;
        Strat_Automobile_Carier* v = s.Vehicle({0, 0, 0}, 2);
        v->BaseDamage = c.baseDamage;
        if (c.listed) {
            std::vector<Strat_CariedTurret*> all;
            v->object().GetComponentsInChildren(all);
            for (auto* t : all) v->MyTurrets.push_back(t);
        }
        for (int i = 0; i < c.calls; ++i) {
            // Called before the first frame, when an unlisted vehicle has not found its turrets
            // yet: the factor has to wait for them.
            v->SetDamage(10);
            s.Frames(1);
        }
        // Still two: turrets listed by the template are not added a second time at start.
        ASSERT_EQ(v->MyTurrets.size(), 2u);
        for (const Ref<Strat_CariedTurret>& t : v->MyTurrets) EXPECT_FLOAT_EQ(t->Weapon->Damage, c.expected);
    }
}

} // namespace
} // namespace strat

namespace strat {
namespace {

TEST(Strat_Automobile_Carier, WithoutAPathItStaysPutSkipsCarriedUnitsAndItsGunStillFights) {
    UnitsScene s;
    s.Ground(40);
    s.Bake();
    Strat_Automobile_Carier* v = s.Vehicle({0, 0, 0}, 1);
    v->SpawnAtPoint({0, 0, 0});
    v->SetPath({});
    HC* carried = s.Actor("Carried", 0, {0, 0, 3});
    HC* target = s.Actor("Target", 0, {2, 0, 6});
    target->MaxHealth = 1e6f;
    carried->object().SetActive(false);
    s.Seconds(3);
    EXPECT_LT(glm::length(v->object().position()), 0.05f);
    EXPECT_EQ(v->CurrentSpeed, 0);
    // The carried unit is nearer, 3 units against about 6.3, but its object is inactive, so it
    // must be passed over.
    EXPECT_EQ(v->NereastTarget({carried, target}), target);
    Strat_CariedTurret* gun = v->MyTurrets.at(0).get();
    EXPECT_EQ(gun->Target.get(), target) << "the mounted gun fights on";
    EXPECT_GT(s.Pools().pools.at(int(ToolBox::PoolType::Bullets)).cachedIds.size(), 0u) << "and fired";
}

} // namespace
} // namespace strat

namespace strat {
namespace {

TEST(IWaveSpawnable, SetHealthTakesTheWaveValueAndNeverLeavesAMemberDeadOnArrival) {
    UnitsScene s;
    s.Ground(20);
    s.Bake();
    std::vector<IWaveSpawnable*> kinds{s.Gunner({0, 0, 0}), s.Vehicle({5, 0, 0}, 1)};
    for (IWaveSpawnable* w : kinds) {
        // IWaveSpawnable is an interface beside Component, so a cross-cast is needed to reach the
        // object's health.
        HC* hc = dynamic_cast<Component*>(w)->GetComponent<HC>();
        // The values go to the same unit in turn, so each call must replace the last. NaN has its
        // own case because it compares false with everything and slips through a simple
        // lower-limit test.
        for (auto [given, expected] : {std::pair{60.0f, 60.0f}, std::pair{0.0f, 1.0f}, std::pair{-5.0f, 1.0f},
                                       std::pair{std::nanf(""), 1.0f}}) {
            w->SetHealth(given);
            EXPECT_EQ(hc->MaxHealth, expected) << given;
            EXPECT_EQ(hc->CurrentHealth, expected) << given;
        }
    }
}

} // namespace
} // namespace strat
