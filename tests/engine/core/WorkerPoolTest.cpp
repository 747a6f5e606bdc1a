// The worker pool runs every part exactly once per run, whatever the thread count, and can be
// resized between runs.
#include "engine/core/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace strat {
namespace {

// Checks the pool by what its parts leave behind in atomic counters, since parts may run on
// several threads at once. The counters are read straight after Run with no other wait, so the
// tests rely on Run returning only when its parts are done. One pool is reused for many runs, and
// resizing happens only between them.
TEST(WorkerPool, EveryPartRunsOnceForAnyThreadCount) {
    struct Case {
        int threads, parts;
    };
    for (const Case c : {Case{1, 5}, Case{2, 1}, Case{4, 3}, Case{4, 64}, Case{8, 200}}) {
        WorkerPool pool(c.threads);
        // One counter for each part exposes a skipped part that a doubled one would hide in a
        // plain total.
        std::vector<std::atomic<int>> hits(size_t(c.parts));
        for (int run = 0; run < 50; ++run) pool.Run(c.parts, [&](int k) { hits[size_t(k)]++; });
        for (int k = 0; k < c.parts; ++k)
            EXPECT_EQ(hits[size_t(k)].load(), 50)
                << c.threads << " threads, " << c.parts << " parts, part " << k;
    }
}

TEST(WorkerPool, ResizedBetweenRunsAndNothingForNoPartsOrAWake) {
    WorkerPool pool(4);
    std::atomic<long> sum{0};
    pool.Run(100, [&](int k) { sum += k; });
    pool.SetThreads(2);
    pool.Wake(); // a wake with no run behind it changes nothing
    pool.Run(100, [&](int k) { sum += k; });
    pool.SetThreads(1);
    pool.Run(100, [&](int k) { sum += k; });
    pool.Run(0, [&](int) { sum += 1000000; });
    // Parts 0 to 99 add up to 4950 in a run, and a single call from the empty run would add
    // 1000000.
    EXPECT_EQ(sum.load(), 3 * 4950);
    EXPECT_GE(WorkerPool::DefaultThreads(), 1);
    EXPECT_LE(WorkerPool::DefaultThreads(), 8);
}

TEST(WorkerPool, PartsPastOneRoundComeInWholeRoundsUpToTheCap) {
    struct Case {
        int threads;
        size_t wanted, perThread, parts;
    };
    // With 8 threads, 5 wanted stays 5, but 9 needs a second round and becomes 16. 62 would round
    // to 64, yet 4 a thread caps it at 32.
    for (const Case c : {Case{1, 50, 4, 1}, Case{8, 0, 4, 1}, Case{8, 1, 4, 1}, Case{8, 5, 4, 5},
                         Case{8, 8, 4, 8}, Case{8, 9, 4, 16}, Case{8, 13, 4, 16}, Case{8, 17, 4, 24},
                         Case{8, 62, 4, 32}, Case{8, 62, 2, 16}, Case{3, 4, 4, 6}}) {
        WorkerPool pool(c.threads);
        EXPECT_EQ(pool.PartsFor(c.wanted, c.perThread), c.parts)
            << c.threads << " threads, " << c.wanted << " wanted, " << c.perThread << " a thread";
    }
}

} // namespace
} // namespace strat
