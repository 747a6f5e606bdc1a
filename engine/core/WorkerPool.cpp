#include "engine/core/WorkerPool.h"

#include <algorithm>
#include <chrono>

#if defined(__linux__)
#include <sched.h>
#endif

namespace strat {

namespace {
// How long a worker polls after a run or a wake, at least: enough to catch the next run of the
// same step. When runs keep coming a little further apart than that (frames run back to back,
// as in a loaded game or a benchmark), workers poll for the gap instead: a worker put to sleep
// each time costs the next run a wake-up on every core, which in a virtual machine can take
// longer than the run. Gaps as long as a displayed frame still let them sleep.
constexpr auto kPollFor = std::chrono::microseconds(300);
constexpr auto kPollForAtMost = std::chrono::microseconds(2000);
// The caller waits for parts already taken by polling this many times, then yields.
constexpr int kSpins = 2000;

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}
} // namespace

int WorkerPool::DefaultThreads() {
    int n = 0;
#if defined(__linux__)
    // Respects the process's CPU mask (taskset, containers), which hardware_concurrency ignores.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0) n = CPU_COUNT(&set);
#endif
    if (n <= 0) n = int(std::thread::hardware_concurrency());
    return std::clamp(n, 1, 8);
}

WorkerPool::WorkerPool(int count) : threads_(std::max(1, count)) {}

WorkerPool::~WorkerPool() { Stop(); }

void WorkerPool::SetThreads(int count) {
    count = std::max(1, count);
    if (count == threads_) return;
    Stop();
    threads_ = count;
}

void WorkerPool::Start() {
    stop_.store(false, std::memory_order_relaxed);
    lastEnd_ = std::chrono::steady_clock::now();
    workers_.reserve(size_t(threads_ - 1));
    for (int k = 1; k < threads_; ++k) workers_.emplace_back([this] { WorkerLoop(); });
}

void WorkerPool::Stop() {
    if (workers_.empty()) return;
    stop_.store(true, std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
}

bool WorkerPool::RunOnePart() {
    uint64_t v = claim_.load(std::memory_order_acquire);
    for (;;) {
        if (uint32_t(v) == 0) return false;
        if (claim_.compare_exchange_weak(v, v - 1, std::memory_order_acq_rel, std::memory_order_acquire))
            break;
    }
    // The run cannot end before this part is done, so its job is still the one published.
    call_(job_, int(uint32_t(v) - 1));
    done_.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

void WorkerPool::AdaptPoll() {
    // The longest recent gap from the end of one run to the start of the next, decaying by a
    // sixteenth a run; polled for with a margin while it stays short.
    const auto now = std::chrono::steady_clock::now();
    const int64_t gap = std::chrono::duration_cast<std::chrono::nanoseconds>(now - lastEnd_).count();
    recentGap_ = std::max(gap, recentGap_ - recentGap_ / 16);
    const int64_t poll = recentGap_ + recentGap_ / 4;
    pollNs_.store(poll <= std::chrono::nanoseconds(kPollForAtMost).count()
                      ? std::max<int64_t>(poll, std::chrono::nanoseconds(kPollFor).count())
                      : std::chrono::nanoseconds(kPollFor).count(),
                  std::memory_order_relaxed);
}

void WorkerPool::RunErased(int parts, Trampoline call, void* job) {
    if (workers_.empty()) Start();
    AdaptPoll();
    call_ = call;
    job_ = job;
    done_.store(0, std::memory_order_relaxed);
    ++run_;
    claim_.store((uint64_t(run_) << 32) | uint32_t(parts), std::memory_order_release);
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
    while (RunOnePart()) {}
    for (int spin = 0;; ++spin) {
        const int finished = done_.load(std::memory_order_acquire);
        if (finished == parts) break;
        if (spin < kSpins)
            Pause();
        else
            std::this_thread::yield();
    }
    lastEnd_ = std::chrono::steady_clock::now();
}

void WorkerPool::Wake() {
    if (threads_ <= 1) return;
    if (workers_.empty()) Start();
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
}

void WorkerPool::WorkerLoop() {
    for (;;) {
        const uint32_t seen = generation_.load(std::memory_order_acquire);
        if (stop_.load(std::memory_order_relaxed)) return;
        while (RunOnePart()) {}
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::nanoseconds(pollNs_.load(std::memory_order_relaxed));
        for (int spin = 1; generation_.load(std::memory_order_acquire) == seen; ++spin) {
            if (spin % 256 != 0 || std::chrono::steady_clock::now() < until)
                Pause();
            else
                generation_.wait(seen, std::memory_order_acquire);
        }
    }
}

} // namespace strat
