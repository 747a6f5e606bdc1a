// Agents: walking speed, braking and stopping distance, turning, warp, moves along the mesh,
// stop/resume, being disabled, path queries, avoidance of each other and of obstacles, and the
// per-frame path budget.
#include "NavTestScene.h"

#include <gtest/gtest.h>

namespace strat {
namespace {

using testing::NavScene;
using testing::PathLength;

// Walks agents over small baked levels in fixed steps of 1/60 s and checks where they go, how
// fast, and what they report about their path. The level geometry is baked before an agent is
// created, and the agent then gets its destination. Arrival shows as hasPath() turning false,
// which RunUntil waits for. Where a warp, a push or a carved hole can force a new search, the wait
// also asks pathPending(), because an agent without a path may only be waiting for one.
TEST(NavAgent, WalksAStraightPathAtItsSpeedAndStopsWhereAsked) {
    struct Case {
        const char* name;
        float acceleration;
        float stopping;
        float seconds; // expected time to arrive
        float endX;
    };
    // 12 units at 3 u/s; with acceleration 8, speeding up and braking each cost 3 / (2 * 8) s.
    for (const Case& c : {Case{"sharp", 1000, 0, 4.0f, 6}, Case{"stopping short", 1000, 2, 10.0f / 3, 4},
                          Case{"gentle", 8, 0, 4.0f + 3.0f / 8, 6}}) {
        SCOPED_TRACE(c.name);
        NavScene s;
        s.Ground(40);
        s.Bake();
        NavAgent* a = s.Agent({-6, 0, 0}, 3, c.acceleration);
        // With a stopping distance of 2 the agent covers 10 of the 12 units, so it ends at x = 4
        // after 10 / 3 s.
        a->StoppingDistance = c.stopping;
        ASSERT_TRUE(a->SetDestination({6, 0, 0}));
        EXPECT_TRUE(a->hasPath());
        // A lone agent's search fits in the frame's budget, so the path is ready when
        // SetDestination returns, before any step.
        EXPECT_FALSE(a->pathPending());
        EXPECT_NEAR(a->remainingDistance(), 12, 0.01f);
        // The farthest x starts below the agent's own -6, so the first frame replaces it.
        float topSpeed = 0, farthest = -99;
        const float t = s.RunUntil(
            10, [&] { return !a->hasPath(); },
            [&] {
                topSpeed = std::max(topSpeed, glm::length(a->velocity()));
                farthest = std::max(farthest, a->object().position().x);
            });
        EXPECT_NEAR(t, c.seconds, 0.1f);
        EXPECT_NEAR(topSpeed, 3, 0.01f);
        const Vec3 end = a->object().position();
        EXPECT_NEAR(end.x, c.endX, 0.05f);
        // Uses the peak over the whole walk, because an agent that ran past and came back would
        // still pass the check on its end position.
        EXPECT_LE(farthest, c.endX + 0.05f) << "no overshoot";
        EXPECT_NEAR(end.z, 0, 0.01f);
        EXPECT_NEAR(end.y, 0, 0.01f);
        EXPECT_EQ(a->remainingDistance(), 0);
        s.Step(30);
        EXPECT_NEAR(glm::distance(a->object().position(), end), 0, 0.01f) << "stays";
    }
}

TEST(NavAgent, TurnsTowardItsMotionAtItsAngularSpeed) {
    NavScene s;
    s.Ground(40);
    s.Bake();
    NavAgent* a = s.Agent({0, 0, 0}, 3, 1000);
    a->AngularSpeed = 90;
    ASSERT_TRUE(a->SetDestination({10, 0, 0})); // to the right of its facing (+Z)
    // 30 frames are half a second, so 90 degrees a second gives 45.
    s.Step(30);
    EXPECT_NEAR(math::Angle(a->object().forward(), {0, 0, 1}), 45, 2);
    // The plain angle has no sign; this one, taken about the up axis, shows that the turn went
    // toward +X and not away from it.
    EXPECT_NEAR(math::SignedAngle({0, 0, 1}, a->object().forward(), {0, 1, 0}), 45, 2);
    // The total of 1.5 s would allow 135 degrees, so the agent must stop turning at 90. It has
    // walked only about 4.5 of its 10 units and is still moving.
    s.Step(60);
    EXPECT_NEAR(math::Angle(a->object().forward(), {1, 0, 0}), 0, 0.5f);
    a->updateRotation = false;
    // The new goal lies in another direction, so a forward vector that stays on +X shows the flag
    // is obeyed while the agent walks.
    a->SetDestination({10, 0, 10});
    s.Step(30);
    EXPECT_NEAR(math::Angle(a->object().forward(), {1, 0, 0}), 0, 0.01f) << "left alone";
}

TEST(NavAgent, WarpJumpsAtOnceAndWalksOnToItsDestination) {
    NavScene s;
    s.Ground(40);
    s.Bake();
    NavAgent* a = s.Agent({-10, 0, 0});
    ASSERT_TRUE(a->SetDestination({10, 0, 0}));
    s.Step(10);
    // The target is 0.3 above the ground and the agent lands at y = 0, so a warp snaps to the
    // mesh.
    ASSERT_TRUE(a->Warp({5, 0.3f, 5}));
    EXPECT_NEAR(glm::distance(a->object().position(), Vec3{5, 0, 5}), 0, 0.01f);
    EXPECT_EQ(a->velocity(), Vec3{0});
    // No second SetDestination is made: the destination outlives the warp.
    s.RunUntil(5, [&] { return !a->hasPath() && !a->pathPending(); });
    EXPECT_NEAR(glm::distance(a->object().position(), Vec3{10, 0, 0}), 0, 0.05f);

    const Vec3 before = a->object().position();
    // The ground ends at x = 20, far short of 60. A refused warp must leave the agent where it was
    // and still on the mesh.
    EXPECT_FALSE(a->Warp({60, 0, 0})) << "no mesh there";
    EXPECT_EQ(a->object().position(), before);
    EXPECT_TRUE(a->isOnNavMesh());
}

TEST(NavAgent, MovedFromOutsideItCarriesOnFromThere) {
    NavScene s;
    s.Ground(40);
    s.Bake();
    NavAgent* a = s.Agent({-10, 0, 0});
    ASSERT_TRUE(a->SetDestination({10, 0, 0}));
    // Reaching 3.5 u/s at 8 u/s² takes about 0.44 s, so after one second the agent is at full
    // speed.
    s.Step(60);
    // A nudge: it keeps walking at speed.
    a->object().SetPosition(a->object().position() + Vec3{0, 0, 0.3f});
    s.Step();
    EXPECT_NEAR(a->object().position().z, 0.3f, 0.05f);
    // A restart from rest would give only 8 / 60, about 0.13 u/s, after one frame, so 3.4 shows
    // that the speed was kept.
    EXPECT_GT(glm::length(a->velocity()), 3.4f);
    // Carried far off: it goes on from there, not pulled back.
    a->object().SetPosition({0, 0, 8});
    s.Step();
    EXPECT_NEAR(a->object().position().z, 8, 0.2f);
    s.RunUntil(8, [&] { return !a->hasPath() && !a->pathPending(); });
    EXPECT_NEAR(glm::distance(a->object().position(), Vec3{10, 0, 0}), 0, 0.05f);
}

TEST(NavAgent, MoveSlidesAlongTheMeshAndStopsAtWallsAndEdges) {
    NavScene s;
    s.Ground(20);
    s.Box({3, 1, 0}, {1, 2, 6}); // its face at x = 2.5
    s.Bake();
    NavAgent* a = s.Agent({0, 0, 0});
    // Move takes effect within the call: no step is made in this test, and the agent has no
    // destination.
    a->Move({1, 0, 0.5f});
    EXPECT_NEAR(glm::distance(a->object().position(), Vec3{1, 0, 0.5f}), 0, 0.01f);
    a->Move({10, 0, 0});
    EXPECT_NEAR(a->object().position().x, 2.5f - 0.5f, 0.35f) << "held off the wall by the radius";
    // The wall is met head on, so the blocked motion is dropped and z does not drift.
    EXPECT_NEAR(a->object().position().z, 0.5f, 0.01f);
    a->Move({-30, 0, 0});
    EXPECT_NEAR(a->object().position().x, -10 + 0.5f + 0.3f, 0.35f) << "the ground's edge (a ledge cell)";
    EXPECT_NEAR(a->object().position().y, 0, 0.01f);
    EXPECT_NEAR(a->nextPosition().x, a->object().position().x, 1e-5f);
}

TEST(NavAgent, StopHaltsAtOnceAndResumeWalksOn) {
    NavScene s;
    s.Ground(40);
    s.Bake();
    NavAgent* a = s.Agent({-10, 0, 0});
    ASSERT_TRUE(a->SetDestination({10, 0, 0}));
    s.Step(30);
    a->Stop();
    // Read with no step after Stop, so the exact comparison below rules out any braking distance.
    const Vec3 at = a->object().position();
    s.Step(60);
    EXPECT_TRUE(a->isStopped());
    // The path is kept while stopped, which is why Resume needs no new destination.
    EXPECT_TRUE(a->hasPath());
    EXPECT_EQ(a->object().position(), at);
    EXPECT_EQ(a->velocity(), Vec3{0});
    a->Resume();
    s.RunUntil(10, [&] { return !a->hasPath(); });
    EXPECT_NEAR(glm::distance(a->object().position(), Vec3{10, 0, 0}), 0, 0.05f);
    a->SetDestination({0, 0, 0});
    // Drops the destination given on the line before, so the agent must still be at x = 10 half a
    // second later.
    a->ResetPath();
    s.Step(30);
    EXPECT_FALSE(a->hasPath());
    EXPECT_NEAR(glm::distance(a->object().position(), Vec3{10, 0, 0}), 0, 0.05f);
}

TEST(NavAgent, DisabledAgentNeitherMovesNorTurns) {
    NavScene s;
    s.Ground(40);
    s.Bake();
    NavAgent* a = s.Agent({-10, 0, 0});
    ASSERT_TRUE(a->SetDestination({10, 0, 10}));
    s.Step(20);
    a->SetEnabled(false);
    const Vec3 at = a->object().position();
    const Quat facing = a->object().rotation();
    s.Step(60);
    EXPECT_EQ(a->object().position(), at);
    EXPECT_EQ(a->object().rotation(), facing);
    // Disabling takes the agent off the mesh and drops its path; until it is enabled again,
    // SetDestination and Warp return false.
    EXPECT_FALSE(a->hasPath());
    EXPECT_FALSE(a->isOnNavMesh());
    EXPECT_FALSE(a->SetDestination({10, 0, 10}));
    EXPECT_FALSE(a->Warp({0, 0, 0}));

    a->SetEnabled(true);
    // Holds at once, with no step needed after enabling.
    EXPECT_TRUE(a->isOnNavMesh());
    ASSERT_TRUE(a->SetDestination({10, 0, 10}));
    s.Step(10);
    EXPECT_GT(glm::distance(a->object().position(), at), 0.1f);
}

TEST(NavAgent, PathQueriesFollowTheCornersOfItsPath) {
    NavScene s;
    s.Ground(30);
    s.Box({0, 1, 0}, {1, 2, 10});
    s.Bake();
    NavAgent* a = s.Agent({-4, 0, 0}, 0); // plans only, as vehicles do
    const Vec3 start = a->object().position();
    std::vector<Vec3> corners;
    // The system's own query between the same two points supplies the corners that the agent's
    // path is compared with.
    ASSERT_TRUE(s.nav.CalculatePath({-4, 0, 0}, {4, 0, 0}, corners));
    Vec3 sample;
    EXPECT_FALSE(a->SamplePathPosition(3, sample)) << "no path yet";
    // Without a path the steering target is the agent's own position.
    EXPECT_EQ(a->steeringTarget(), a->object().position());
    ASSERT_TRUE(a->SetDestination({4, 0, 0}));
    s.Step(5);
    EXPECT_EQ(a->object().position(), start) << "speed 0 stays put";
    EXPECT_TRUE(a->hasPath());
    EXPECT_NEAR(glm::distance(a->steeringTarget(), corners[1]), 0, 0.01f);
    EXPECT_NEAR(a->remainingDistance(), PathLength(corners), 0.01f);
    EXPECT_NEAR(glm::distance(a->destination(), Vec3{4, 0, 0}), 0, 0.01f);
    ASSERT_TRUE(a->SamplePathPosition(3, sample));
    const Vec3 dir = glm::normalize(corners[1] - corners[0]);
    // The first leg has to get from z = 0 past the wall's end at |z| = 5, so a point 3 units along
    // still lies on it.
    EXPECT_NEAR(glm::distance(sample, corners[0] + dir * 3.0f), 0, 0.01f);
    ASSERT_TRUE(a->SamplePathPosition(100, sample));
    EXPECT_NEAR(glm::distance(sample, corners.back()), 0, 0.01f) << "clamped to the end";
    // Moved by offsets, it keeps the path and its steering target moves on.
    a->Move({0, 0, 3});
    EXPECT_TRUE(a->hasPath());
    EXPECT_LT(a->remainingDistance(), PathLength(corners));
}

TEST(NavAgent, TwoAgentsMeetingHeadOnPassWithoutOverlapping) {
    NavScene s;
    s.Ground(40);
    s.Bake();
    NavAgent* a = s.Agent({-6, 0, 0}, 3);
    NavAgent* b = s.Agent({6, 0, 0}, 3);
    ASSERT_TRUE(a->SetDestination({6, 0, 0}));
    ASSERT_TRUE(b->SetDestination({-6, 0, 0}));
    // Keeps the smallest gap over the frames, since the agents are far apart again by the time
    // both arrive.
    float closest = 99;
    s.RunUntil(
        15, [&] { return !a->hasPath() && !b->hasPath(); },
        [&] { closest = std::min(closest, glm::distance(a->object().position(), b->object().position())); });
    // Touching would be a distance of 1.0, so the bound leaves 0.1 of slack.
    EXPECT_GE(closest, 0.9f) << "radii 0.5 each";
    EXPECT_LT(glm::distance(a->object().position(), Vec3{6, 0, 0}), 0.1f);
    EXPECT_LT(glm::distance(b->object().position(), Vec3{-6, 0, 0}), 0.1f);
}

TEST(NavAgent, AgentsWalkAroundAnUncarvedObstacleAndRerouteWhenOneCarves) {
    // Carve off: avoided on the way as a circle.
    {
        NavScene s;
        s.Ground(40);
        s.Bake();
        NavObstacle* ob = s.Obstacle({0, 1, 0}, {1, 2, 1});
        ob->Shape = NavObstacleShape::Cylinder;
        ob->Radius = 1;
        ob->Carve = false;
        // Obstacle returns it inactive, so shape, radius and carving are settled before it goes
        // live.
        ob->object().SetActive(true);
        NavAgent* a = s.Agent({-6, 0, 0.2f}, 3);
        ASSERT_TRUE(a->SetDestination({6, 0, 0.2f}));
        float closest = 99;
        s.RunUntil(
            15, [&] { return !a->hasPath(); },
            [&] {
                const Vec3 p = a->object().position();
                // Measured in the ground plane, because the obstacle's centre is at height 1; it
                // stands at the origin, so the length is the distance to it.
                closest = std::min(closest, glm::length(Vec2{p.x, p.z}));
            });
        // Obstacle radius 1 plus agent radius 0.5 makes 1.5, less 0.1 of slack.
        EXPECT_GE(closest, 1.4f);
        EXPECT_LT(glm::distance(a->object().position(), Vec3{6, 0, 0.2f}), 0.1f);
    }
    // A carving obstacle shuts the gap the agent was heading for: it goes the long way round.
    {
        NavScene s;
        s.Ground(40);
        // The two walls span |z| from 1.5 to 12, which leaves a gap 3 wide in the middle.
        s.Box({0, 1, -6.75f}, {1, 2, 10.5f});
        s.Box({0, 1, 6.75f}, {1, 2, 10.5f});
        s.Bake();
        NavAgent* a = s.Agent({-5, 0, 0}, 3.5f);
        ASSERT_TRUE(a->SetDestination({5, 0, 0}));
        // Lets the agent set off with a path through the gap before the obstacle appears.
        s.Step(10);
        // Its depth of 3 fills the gap exactly.
        NavObstacle* ob = s.Obstacle({0, 1, 0}, {1, 2, 3});
        ob->object().SetActive(true);
        bool entered = false;
        const float t = s.RunUntil(
            20, [&] { return !a->hasPath() && !a->pathPending(); },
            [&] {
                const Vec3 p = a->object().position();
                // Stays true once set, so even one frame inside the obstacle's footprint fails the
                // test.
                entered = entered || (std::abs(p.x) < 0.5f && std::abs(p.z) < 1.5f);
            });
        EXPECT_FALSE(entered);
        EXPECT_LT(glm::distance(a->object().position(), Vec3{5, 0, 0}), 0.1f);
        // From (5, 0) to a wall end at (0, 12) is 13 units, so the detour is 26 units, about 7.4 s
        // at 3.5 u/s. The bound of about 6.4 s still rules out the direct 10 units, which take
        // about 2.9 s.
        EXPECT_GT(t, 2 * std::sqrt(25.0f + 144.0f) / 3.5f - 1);
    }
}

TEST(NavAgent, SearchesBeyondTheFrameBudgetWaitForTheNextUpdate) {
    NavScene s;
    s.Ground(60);
    s.Bake();
    std::vector<NavAgent*> agents;
    const int n = NavMeshSystem::kPathSearchesPerFrame + 20;
    // Rows 1.1 apart keep agents of radius 0.5 from overlapping at the start.
    for (int i = 0; i < n; ++i) agents.push_back(s.Agent({-20, 0, float(i - n / 2) * 1.1f}));
    // SetDestination returns true even for an agent whose search has to wait, so success here does
    // not mean a path exists yet.
    for (NavAgent* a : agents) ASSERT_TRUE(a->SetDestination(a->object().position() + Vec3{30, 0, 0}));
    int pending = 0;
    for (NavAgent* a : agents) pending += a->pathPending();
    // The first kPathSearchesPerFrame requests are searched at once, which leaves the 20 added on
    // top.
    EXPECT_EQ(pending, 20);
    // One update must clear the rest, which holds only while the budget is at least 20.
    s.Step();
    for (NavAgent* a : agents) EXPECT_TRUE(a->hasPath());
}

} // namespace
} // namespace strat
