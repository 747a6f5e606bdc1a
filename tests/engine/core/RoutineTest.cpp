// Timed routines: waits in game and real time, physics ticks, nesting, and stopping.
#include "engine/core/World.h"

#include <gtest/gtest.h>

namespace strat {
namespace {

// Runs coroutines on a component through whole world frames and checks when they resume, in what
// order, and what ends them. A test calls a Waiter method to get a Routine and hands it to
// StartRoutine, which runs it up to its first wait; Frames then steps the world at 60 frames per
// second. Routines report through events, resumedAt or a counter owned by the test, which must
// outlive them.
class Waiter : public Component {
public:
    std::vector<std::string> events;
    double resumedAt = -1;
    Routine GameWait(float s) {
        co_await WaitSeconds{s};
        resumedAt = world().time().time;
        events.push_back("game");
    }
    Routine RealWait(float s) {
        co_await WaitRealSeconds{s};
        resumedAt = world().time().unscaledTime;
        events.push_back("real");
    }
    Routine Counter(int* n) {
        for (;;) {
            // Waiting before counting means the start itself adds nothing, so the count equals the
            // frames stepped.
            co_await NextFrame{};
            ++*n;
        }
    }
    Routine Inner() {
        events.push_back("inner-begin");
        co_await WaitSeconds{0.1f};
        events.push_back("inner-end");
    }
    Routine Outer() {
        events.push_back("outer-begin");
        // Awaiting Inner runs it at once up to its own wait, so "inner-begin" is recorded before
        // StartRoutine returns.
        co_await Inner();
        events.push_back("outer-end");
    }
    Routine Ticks(int* n) {
        for (;;) {
            co_await WaitPhysicsTick{};
            ++*n;
        }
    }
    Routine SelfDeactivate() {
        co_await NextFrame{};
        object().SetActive(false); // stops this very routine while it runs
        events.push_back("after-deactivate");
        // The stop takes effect at this wait, so nothing below it runs.
        co_await NextFrame{};
        events.push_back("never");
    }
};

struct RoutineTest : ::testing::Test {
    World world;
    Waiter* w = world.CreateObject("w")->AddComponent<Waiter>();
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step(1.0f / 60.0f);
    }
};

TEST_F(RoutineTest, GameWaitsFollowTimeScaleAndRealWaitsDoNot) {
    world.SetTimeScale(0.5f);
    w->StartRoutine(w->GameWait(1.0f));
    Frames(100); // 1.67 real seconds = 0.83 game seconds
    EXPECT_TRUE(w->events.empty());
    // In total 125 frames are 2.08 real seconds, or 1.04 game seconds at half speed, just past the
    // wait.
    Frames(25);
    ASSERT_EQ(w->events, std::vector<std::string>{"game"});
    EXPECT_NEAR(w->resumedAt, 1.0, 1.0 / 60.0);

    // With game time standing still, only real time can end the next wait.
    world.SetTimeScale(0);
    w->events.clear();
    const double start = world.time().unscaledTime;
    w->StartRoutine(w->RealWait(0.5f));
    // 30 frames make 0.5 seconds exactly, where rounding could fall just short, so one more is
    // stepped.
    Frames(31);
    ASSERT_EQ(w->events, std::vector<std::string>{"real"});
    EXPECT_NEAR(w->resumedAt - start, 0.5, 1.0 / 60.0);
}

TEST_F(RoutineTest, NestedRoutineResumesItsParentWhenDone) {
    w->StartRoutine(w->Outer());
    EXPECT_EQ(w->events, (std::vector<std::string>{"outer-begin", "inner-begin"}));
    // Ten frames are 0.167 seconds, enough for the 0.1 second wait inside Inner.
    Frames(10);
    EXPECT_EQ(w->events, (std::vector<std::string>{"outer-begin", "inner-begin", "inner-end", "outer-end"}));
}

TEST_F(RoutineTest, DeactivationStopsRoutinesAndStopByHandleWorks) {
    int frames = 0, ticks = 0;
    const RoutineId counter = w->StartRoutine(w->Counter(&frames));
    w->StartRoutine(w->Ticks(&ticks));
    Frames(60);
    EXPECT_EQ(frames, 60);
    // One second holds about 50 physics ticks, and the tolerance allows for one falling on either
    // side of the end.
    EXPECT_NEAR(ticks, 50, 1);
    w->StopRoutine(counter);
    Frames(5);
    EXPECT_EQ(frames, 60);
    w->object().SetActive(false);
    const int ticksBefore = ticks;
    Frames(10);
    EXPECT_EQ(ticks, ticksBefore);
    // Reactivating does not bring stopped routines back.
    w->object().SetActive(true);
    Frames(10);
    EXPECT_EQ(ticks, ticksBefore);
}

TEST_F(RoutineTest, RoutineThatDeactivatesItsObjectFinishesItsStepThenStops) {
    w->StartRoutine(w->SelfDeactivate());
    Frames(5);
    EXPECT_EQ(w->events, std::vector<std::string>{"after-deactivate"});
}

TEST_F(RoutineTest, DestroyedOwnerTakesItsRoutinesAlong) {
    int frames = 0;
    w->StartRoutine(w->Counter(&frames));
    Frames(2);
    world.Destroy(&w->object());
    // The first of these frames raises the count from 2 to 3 and the other two must add nothing.
    Frames(3);            // ASan would catch a resumed routine of a freed component
    EXPECT_EQ(frames, 3); // the frame of the Destroy call still runs it
}

} // namespace
} // namespace strat
