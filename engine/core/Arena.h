#pragma once
// Memory for scene objects and components, and for large arrays, on huge pages.
//
// A frame touches every unit's object, its child, their components: thousands of small blocks
// that plain new scatters over the heap, one TLB entry each. Arena hands them out from 2 MB
// chunks (aligned and marked for huge pages) in the order they are made, so a unit and its
// parts share pages and cache lines; freed blocks go on a free list per size and are reused.
// ArenaAllocator puts the small arrays those objects keep there too; HugeArrayAllocator maps
// big per-slot arrays as huge pages of their own.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define STRAT_ARENA_PLAIN_NEW 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STRAT_ARENA_PLAIN_NEW 1
#endif
#endif
#ifndef STRAT_ARENA_PLAIN_NEW
#define STRAT_ARENA_PLAIN_NEW 0
#endif

namespace strat {

// Plain delete with the size where the compiler has sized deallocation (the sanitizer then
// checks the pair), without it elsewhere.
inline void PlainDelete(void* p, [[maybe_unused]] size_t size) noexcept {
#if defined(__cpp_sized_deallocation)
    ::operator delete(p, size);
#else
    ::operator delete(p);
#endif
}
inline void PlainDelete(void* p, [[maybe_unused]] size_t size, std::align_val_t align) noexcept {
#if defined(__cpp_sized_deallocation)
    ::operator delete(p, size, align);
#else
    ::operator delete(p, align);
#endif
}

// Huge-page backed memory straight from the system: `bytes` rounded up to 2 MB, 2 MB aligned.
// Null when the system refuses.
void* MapHugeBlock(size_t bytes);
void UnmapHugeBlock(void* p, size_t bytes);
constexpr size_t kHugePageBytes = size_t(2) << 20;

class Arena {
public:
    static constexpr size_t kChunkBytes = kHugePageBytes;
    // Blocks are whole cache lines: every object and component starts a line, so its fields
    // fall on the same lines in every copy and the lines a pass asks for ahead (the first one
    // or two of a component, the pose lines of an object) are the ones it then reads. On
    // 32-byte boundaries a block's fields moved between lines from copy to copy, and a
    // component's hot fields often took one line more.
    static constexpr size_t kGrain = 64;
    static constexpr size_t kMaxBlock = 2048; // larger ones go to plain new

    constexpr Arena() = default;
    // Never destroyed while blocks live: the global arena outlives every static object.
    ~Arena();
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    // `size` must be handed back to Free unchanged (sized delete does so).
    void* Allocate(size_t size);
    void Free(void* p, size_t size) noexcept;

    size_t liveBlocks() const { return live_; }
    size_t chunkCount() const { return chunks_; }
    static constexpr size_t BlockBytes(size_t size) { return (size + kGrain - 1) / kGrain * kGrain; }

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    struct Chunk {
        Chunk* next;
    };
    void Lock() noexcept {
        while (lock_.test_and_set(std::memory_order_acquire)) {}
    }
    void Unlock() noexcept { lock_.clear(std::memory_order_release); }
    void* Carve(size_t bytes);
    void ReleaseChunks() noexcept;

    std::atomic_flag lock_; // objects are made on the main thread; this only keeps it honest
    FreeBlock* free_[kMaxBlock / kGrain] = {};
    char* bump_ = nullptr;
    char* end_ = nullptr;
    Chunk* chunkList_ = nullptr; // newest first; the link sits in the chunk's first block
    size_t chunks_ = 0;
    size_t live_ = 0;
};

// The arena behind Object's operator new (plain new under AddressSanitizer, so that it still
// sees every object).
Arena& ObjectArena();

// std-compatible allocator: arrays of 1 MB and more live in huge-page blocks, smaller ones on
// the heap. Stateless, so containers using it swap and move like plain ones.
void* AllocateHugeArray(size_t bytes, size_t align);
void FreeHugeArray(void* p, size_t bytes, size_t align) noexcept;
constexpr size_t kHugeArrayMin = size_t(1) << 20;

template <class T>
struct HugeArrayAllocator {
    using value_type = T;
    HugeArrayAllocator() = default;
    template <class U>
    HugeArrayAllocator(const HugeArrayAllocator<U>&) {}
    T* allocate(size_t n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(AllocateHugeArray(n * sizeof(T), alignof(T)));
    }
    void deallocate(T* p, size_t n) noexcept { FreeHugeArray(p, n * sizeof(T), alignof(T)); }
    template <class U>
    bool operator==(const HugeArrayAllocator<U>&) const {
        return true;
    }
};
// For per-slot and per-item arrays that grow with the scene and are read out of order: at 16,000
// units, on small pages, nearly every such read was also a TLB miss.
template <class T>
using HugeVector = std::vector<T, HugeArrayAllocator<T>>;

// std-compatible allocator over the object arena, for the small arrays an object or component
// keeps (its children, its components, a finder's list): they then sit beside their owners, on
// the owners' huge pages, instead of scattered over the heap. Past the largest block the arena
// hands out plain new.
template <class T>
struct ArenaAllocator {
    using value_type = T;
    static_assert(alignof(T) <= Arena::kGrain);
    ArenaAllocator() = default;
    template <class U>
    ArenaAllocator(const ArenaAllocator<U>&) {}
    T* allocate(size_t n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
#if STRAT_ARENA_PLAIN_NEW
        return static_cast<T*>(::operator new(n * sizeof(T)));
#else
        return static_cast<T*>(ObjectArena().Allocate(n * sizeof(T)));
#endif
    }
    void deallocate(T* p, size_t n) noexcept {
#if STRAT_ARENA_PLAIN_NEW
        PlainDelete(p, n * sizeof(T));
#else
        ObjectArena().Free(p, n * sizeof(T));
#endif
    }
    template <class U>
    bool operator==(const ArenaAllocator<U>&) const {
        return true;
    }
};
template <class T>
using ArenaVector = std::vector<T, ArenaAllocator<T>>;

} // namespace strat
