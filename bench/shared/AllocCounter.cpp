/*
 * Counts heap allocations for the whole process by replacing the global operator new and delete.
 * Each form of new goes through one of two helpers, plain or aligned, that bump one shared atomic
 * counter and then take memory from the C heap; the throwing forms add a null check on top.
 * Deletes release the memory and leave the counter alone, so it is a running total, not the number
 * of live blocks.
 */
#include "shared/AllocCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace strat::bench {
namespace {
// Constant-initialised, so allocations made by static constructors before main are counted too.
// Relaxed order is enough because no other data is published through it.
std::atomic<uint64_t> g_allocations{0};

void* Allocate(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which AllocateOrThrow would take for exhaustion, so an empty
    // request asks for one byte.
    return std::malloc(n ? n : 1);
}
void* AllocateOrThrow(std::size_t n) {
    if (void* p = Allocate(n)) return p;
    throw std::bad_alloc();
}
void* AllocateAligned(std::size_t n, std::align_val_t align) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t a = static_cast<std::size_t>(align);
    // With n = 100 and a = 64: 163 / 64 * 64 = 128. With n = 0 it gives 64.
    const std::size_t rounded = ((n ? n : 1) + a - 1) / a * a; // aligned_alloc wants a multiple
    return std::aligned_alloc(a, rounded);
}
void* AllocateAlignedOrThrow(std::size_t n, std::align_val_t align) {
    if (void* p = AllocateAligned(n, align)) return p;
    throw std::bad_alloc();
}
} // namespace

// Never reset: callers subtract two readings, and allocations by other threads in between are
// included.
uint64_t AllocationCount() { return g_allocations.load(std::memory_order_relaxed); }
// For allocators that bypass operator new, such as a malloc hook given to a library.
void CountAllocation() { g_allocations.fetch_add(1, std::memory_order_relaxed); }

} // namespace strat::bench

using strat::bench::AllocateAlignedOrThrow;
using strat::bench::AllocateOrThrow;

// The compiler takes free() of memory from a replaced operator new for a mismatch; here every
// form allocates with malloc, so free is the matching release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) { return AllocateOrThrow(n); }
void* operator new[](std::size_t n) { return AllocateOrThrow(n); }
// The nothrow forms skip the throwing wrapper, since an exception leaving a noexcept function
// would terminate the program.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return strat::bench::Allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return strat::bench::Allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) { return AllocateAlignedOrThrow(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return AllocateAlignedOrThrow(n, a); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return strat::bench::AllocateAligned(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return strat::bench::AllocateAligned(n, a);
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
// Memory from aligned_alloc is also released by free, so the alignment is not needed here.
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop
