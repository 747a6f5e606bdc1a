// Multicast events: order, and handlers added or removed while the event runs.
#include "engine/core/Event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace strat {
namespace {

TEST(EventTest, HandlersAddedOrRemovedWhileRunningTakeEffectSafely) {
    Event<int> e;
    std::vector<std::string> log;
    Event<int>::Id self = 0, victim = 0;
    e.Add([&](int v) { log.push_back("a" + std::to_string(v)); });
    self = e.Add([&](int v) {
        log.push_back("self" + std::to_string(v));
        e.Remove(self); // removing itself while running
        e.Remove(victim);
        // Enough additions to move any storage the running handler lived in.
        for (int i = 0; i < 64; ++i) e.Add([&log, i](int) { log.push_back("late" + std::to_string(i)); });
        log.push_back("self still alive");
    });
    victim = e.Add([&](int) { log.push_back("victim"); });
    e.Invoke(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "self1", "self still alive"}));
    log.clear();
    e.Invoke(2);
    ASSERT_EQ(log.size(), 65u);
    EXPECT_EQ(log.front(), "a2");
    EXPECT_EQ(log.back(), "late63");
    e.Clear();
    EXPECT_TRUE(e.Empty());
}

TEST(EventTest, AHandlerAddedDuringANestedCallRunsFromTheNextCall) {
    Event<> e;
    int depth = 0, inner = 0;
    e.Add([&] {
        if (++depth == 1) {
            e.Add([&] { ++inner; });
            e.Invoke(); // nested: the new handler is not run yet
            EXPECT_EQ(inner, 0);
            EXPECT_FALSE(e.Empty());
        }
    });
    e.Invoke();
    depth = 5;
    e.Invoke();
    EXPECT_EQ(inner, 1);
}

} // namespace
} // namespace strat
