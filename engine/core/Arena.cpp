#include "engine/core/Arena.h"

#include <sys/mman.h>

namespace strat {

namespace {
size_t RoundToHuge(size_t bytes) { return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes; }
} // namespace

void* MapHugeBlock(size_t bytes) {
    const size_t size = RoundToHuge(bytes);
    if (size < bytes) return nullptr;
    // Map one huge page more than asked and trim both ends to a 2 MB boundary: only an aligned
    // 2 MB range can become a huge page.
    const size_t span = size + kHugePageBytes;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHugePageBytes - 1) & ~(uintptr_t(kHugePageBytes) - 1);
    if (aligned > start) munmap(raw, aligned - start);
    const uintptr_t tail = aligned + size;
    if (start + span > tail) munmap(reinterpret_cast<void*>(tail), start + span - tail);
    void* p = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    madvise(p, size, MADV_HUGEPAGE); // a hint: without it the block still works, on small pages
#endif
    return p;
}

void UnmapHugeBlock(void* p, size_t bytes) {
    if (p) munmap(p, RoundToHuge(bytes));
}

// ---------------------------------------------------------------- arena

Arena::~Arena() {
    Lock();
    ReleaseChunks();
    Unlock();
}

void Arena::ReleaseChunks() noexcept {
    while (chunkList_) {
        Chunk* next = chunkList_->next;
        UnmapHugeBlock(chunkList_, kChunkBytes);
        chunkList_ = next;
    }
    for (FreeBlock*& head : free_) head = nullptr;
    bump_ = end_ = nullptr;
    chunks_ = 0;
}

void* Arena::Carve(size_t bytes) {
    if (size_t(end_ - bump_) < bytes) {
        // The rest of the old chunk stays unused: at most one block's worth.
        void* mem = MapHugeBlock(kChunkBytes);
        if (!mem) return nullptr;
        auto* chunk = static_cast<Chunk*>(mem);
        chunk->next = chunkList_;
        chunkList_ = chunk;
        ++chunks_;
        bump_ = static_cast<char*>(mem) + kGrain;
        end_ = static_cast<char*>(mem) + kChunkBytes;
    }
    void* p = bump_;
    bump_ += bytes;
    return p;
}

void* Arena::Allocate(size_t size) {
    if (size > kMaxBlock) return ::operator new(size);
    const size_t bytes = BlockBytes(size ? size : 1);
    FreeBlock*& head = free_[bytes / kGrain - 1];
    Lock();
    void* p = head;
    if (p)
        head = head->next;
    else
        p = Carve(bytes);
    if (p) ++live_;
    Unlock();
    if (!p) throw std::bad_alloc();
    return p;
}

void Arena::Free(void* p, size_t size) noexcept {
    if (!p) return;
    if (size > kMaxBlock) {
        PlainDelete(p, size);
        return;
    }
    const size_t bytes = BlockBytes(size ? size : 1);
    FreeBlock*& head = free_[bytes / kGrain - 1];
    Lock();
    auto* block = static_cast<FreeBlock*>(p);
    block->next = head;
    head = block;
    if (--live_ == 0) {
        // Everything made from the arena is gone (the last world closed): give the chunks back
        // but the newest, so a program that makes worlds one after another does not map a
        // fresh chunk each time.
        Chunk* keep = chunkList_;
        chunkList_ = keep->next;
        ReleaseChunks();
        chunkList_ = keep;
        keep->next = nullptr;
        chunks_ = 1;
        bump_ = reinterpret_cast<char*>(keep) + kGrain;
        end_ = reinterpret_cast<char*>(keep) + kChunkBytes;
    }
    Unlock();
}

namespace {
// Constant-initialised and never destroyed: objects may die in any static destructor.
union ArenaHolder {
    Arena arena;
    constexpr ArenaHolder() : arena() {}
    ~ArenaHolder() {}
};
constinit ArenaHolder gObjectArena;
} // namespace

Arena& ObjectArena() { return gObjectArena.arena; }

// ---------------------------------------------------------------- large arrays

void* AllocateHugeArray(size_t bytes, size_t align) {
    if (bytes >= kHugeArrayMin && align <= kHugePageBytes) {
        if (void* p = MapHugeBlock(bytes)) return p;
        throw std::bad_alloc();
    }
    if (align > __STDCPP_DEFAULT_NEW_ALIGNMENT__) return ::operator new(bytes, std::align_val_t(align));
    return ::operator new(bytes);
}

void FreeHugeArray(void* p, size_t bytes, size_t align) noexcept {
    if (!p) return;
    if (bytes >= kHugeArrayMin && align <= kHugePageBytes) {
        UnmapHugeBlock(p, bytes);
        return;
    }
    if (align > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
        PlainDelete(p, bytes, std::align_val_t(align));
    else
        PlainDelete(p, bytes);
}

} // namespace strat
