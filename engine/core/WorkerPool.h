#pragma once
// A small fixed pool of worker threads for work cut in fixed parts. Run(parts, job) calls
// job(part) once for every part in [0, parts) and returns when all have finished. The caller
// decides what a part is and merges the parts' results in part order, so results depend only
// on the cut, never on which thread ran what or when. Threads take parts as they come: the
// caller works too, so a worker that the system keeps waiting only holds up the part it took.
// Workers start at the first Run that needs them, poll briefly after a run (the next run of
// the same frame usually follows at once), then sleep.
// Run is not re-entrant and is called from one thread at a time.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <type_traits>
#include <vector>

namespace strat {

class WorkerPool {
public:
    // The default count: CPUs this process may run on, at most 8.
    static int DefaultThreads();

    explicit WorkerPool(int count = DefaultThreads());
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Threads that run parts, the caller's included.
    int threads() const { return threads_; }
    // 1 runs everything on the caller. Running workers are stopped first.
    void SetThreads(int count);

    // How many parts to cut work worth `wanted` parts into, at most `perThread` a thread. Past
    // one round of all threads it is rounded up to whole rounds: a few parts more than the
    // threads would take two part times, where whole rounds of smaller parts take about one
    // and a bit, and still let the others cover for a thread that is held up.
    size_t PartsFor(size_t wanted, size_t perThread = 4) const {
        const size_t t = size_t(threads_);
        if (t <= 1 || wanted <= 1) return 1;
        if (wanted <= t) return wanted;
        return t * std::min((wanted + t - 1) / t, perThread);
    }

    // Wakes sleeping workers ahead of a Run that is about to come, so that it does not wait for
    // them to be scheduled; they poll for a short while, then sleep again.
    void Wake();

    template <class F>
    void Run(int parts, F&& job) {
        if (parts <= 0) return;
        if (threads_ <= 1 || parts == 1) {
            for (int k = 0; k < parts; ++k) job(k);
            return;
        }
        using Fn = std::remove_reference_t<F>;
        RunErased(
            parts, [](void* f, int k) { (*static_cast<Fn*>(f))(k); },
            const_cast<void*>(static_cast<const void*>(&job)));
    }

private:
    using Trampoline = void (*)(void*, int);
    void RunErased(int parts, Trampoline call, void* job);
    void AdaptPoll();  // sets how long workers poll after this run, from the recent gaps
    bool RunOnePart(); // false when no part is left to take
    void Start();
    void Stop();
    void WorkerLoop();

    int threads_ = 1;
    std::vector<std::thread> workers_;
    // Each on lines of its own, by who writes it: a line that every idle worker polls and
    // another thread writes for each part costs every taker a transfer.
    // Run number (high half) and parts not yet taken (low half): a part is taken by lowering
    // the count, so a worker late for a finished run can never take a part of the next one.
    alignas(64) std::atomic<uint64_t> claim_{0};
    alignas(64) std::atomic<int> done_{0}; // parts finished in the current run
    // Bumped to wake sleeping workers (or to stop them); what idle workers poll.
    alignas(64) std::atomic<uint32_t> generation_{0};
    std::atomic<bool> stop_{false};
    // Written by the caller once a run, read by the workers.
    alignas(64) Trampoline call_ = nullptr;
    void* job_ = nullptr;
    std::atomic<int64_t> pollNs_{300000}; // how long workers poll after a run
    // The caller's own.
    alignas(64) uint32_t run_ = 0;
    std::chrono::steady_clock::time_point lastEnd_{}; // when the last run ended
    int64_t recentGap_ = 0;                           // ns
};

} // namespace strat
