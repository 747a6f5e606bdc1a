#pragma once
// Heap allocations of the whole process, for the benchmarks' allocs-per-frame rows and the
// steady-play allocation test. Every form of the global operator new and delete (plain, array,
// sized, aligned, nothrow) is replaced in AllocCounter.cpp and goes through malloc and free, so
// the counts are complete and a sanitized build sees no new/delete mismatch.
#include <cstdint>

namespace strat::bench {

// Allocations counted so far (operator new of any form, plus those added by hand).
uint64_t AllocationCount();
// For allocators that bypass operator new (a physics library's own hooks).
void CountAllocation();

// Allocations made between construction and Count().
class AllocationScope {
public:
    AllocationScope() : start_(AllocationCount()) {}
    uint64_t Count() const { return AllocationCount() - start_; }

private:
    uint64_t start_;
};

} // namespace strat::bench
