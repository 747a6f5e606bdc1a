// The object arena, its vectors and the huge-array allocator: reuse, alignment, size classes,
// large blocks, chunks given back; and scene objects and components handing their memory back
// as they die.
#include "engine/core/Arena.h"
#include "engine/core/World.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace strat {
namespace {

uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

TEST(ArenaTest, BlocksAreAlignedSizedAndDoNotOverlap) {
    Arena arena;
    // Each size is carved twice in a row: the second block starts past the first one's
    // rounded size, and the whole size can be written without touching its neighbour.
    struct Case {
        size_t size;
        size_t block;
    };
    const Case cases[] = {{0, 64}, {1, 64}, {63, 64}, {64, 64}, {65, 128}, {300, 320}, {2048, 2048}};
    std::vector<std::pair<void*, size_t>> made;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(Arena::BlockBytes(c.size ? c.size : 1), c.block);
        auto* a = static_cast<unsigned char*>(arena.Allocate(c.size));
        auto* b = static_cast<unsigned char*>(arena.Allocate(c.size));
        EXPECT_EQ(Addr(a) % Arena::kGrain, 0u);
        EXPECT_EQ(Addr(b) % Arena::kGrain, 0u);
        EXPECT_EQ(Addr(b) - Addr(a), c.block); // made together, lying together
        std::memset(a, 0xAB, c.size);
        std::memset(b, 0xCD, c.size);
        for (size_t i = 0; i < c.size; ++i) ASSERT_EQ(a[i], 0xAB) << i;
        made.push_back({a, c.size});
        made.push_back({b, c.size});
    }
    EXPECT_EQ(arena.chunkCount(), 1u);
    EXPECT_EQ(arena.liveBlocks(), made.size());
    for (auto [p, size] : made) arena.Free(p, size);
    EXPECT_EQ(arena.liveBlocks(), 0u);
}

TEST(ArenaTest, FreedBlocksAreReusedBySizeClass) {
    Arena arena;
    void* keep = arena.Allocate(100); // keeps the arena from resetting when the others go
    void* a = arena.Allocate(100);
    void* b = arena.Allocate(200);
    arena.Free(a, 100);
    arena.Free(b, 200);
    // Same class (97..128 bytes): the freed block comes back, last freed first.
    EXPECT_EQ(arena.Allocate(120), a);
    EXPECT_EQ(arena.Allocate(200), b);
    // Nothing of that class is free now: a fresh block, not one of the others.
    void* c = arena.Allocate(100);
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
    EXPECT_NE(c, keep);
    EXPECT_EQ(arena.liveBlocks(), 4u);
    for (void* p : {keep, a, c}) arena.Free(p, 100);
    arena.Free(b, 200);
    EXPECT_EQ(arena.liveBlocks(), 0u);
}

TEST(ArenaTest, LargeBlocksGoToTheHeap) {
    Arena arena;
    const size_t size = Arena::kMaxBlock + 1;
    auto* p = static_cast<unsigned char*>(arena.Allocate(size));
    std::memset(p, 1, size);
    EXPECT_EQ(arena.liveBlocks(), 0u);
    EXPECT_EQ(arena.chunkCount(), 0u); // no chunk mapped for it
    arena.Free(p, size);               // plain sized delete: the sanitizer checks the pair
    EXPECT_EQ(arena.chunkCount(), 0u);
}

TEST(ArenaTest, ChunksGoBackWhenTheLastBlockDies) {
    Arena arena;
    // Two and a half chunks' worth of 1 KB blocks.
    std::vector<void*> blocks;
    std::set<uintptr_t> seen;
    for (size_t i = 0; i < 5 * Arena::kChunkBytes / 2 / 1024; ++i) {
        void* p = arena.Allocate(1024);
        EXPECT_TRUE(seen.insert(Addr(p)).second);
        static_cast<char*>(p)[1023] = 1;
        blocks.push_back(p);
    }
    EXPECT_EQ(arena.chunkCount(), 3u);
    for (size_t i = 0; i + 1 < blocks.size(); ++i) arena.Free(blocks[i], 1024);
    EXPECT_EQ(arena.chunkCount(), 3u); // one block still lives
    arena.Free(blocks.back(), 1024);
    EXPECT_EQ(arena.chunkCount(), 1u); // the newest is kept for the next round
    EXPECT_EQ(arena.liveBlocks(), 0u);
    // The kept chunk starts over: blocks come from its start, and the old free lists are gone
    // (they pointed into the chunks given back).
    void* a = arena.Allocate(1024);
    void* b = arena.Allocate(1024);
    EXPECT_EQ(Addr(b) - Addr(a), 1024u);
    EXPECT_EQ(Addr(a) & (kHugePageBytes - 1), Arena::kGrain); // just past the chunk's header
    arena.Free(a, 1024);
    arena.Free(b, 1024);
}

TEST(ArenaTest, HugeArrayAllocatorBacksLargeArraysWithAlignedBlocks) {
    std::vector<int, HugeArrayAllocator<int>> small(100, 7);
    EXPECT_EQ(small[99], 7);
    std::vector<int, HugeArrayAllocator<int>> big;
    for (int i = 0; i < 600000; ++i) big.push_back(i); // grows through small and huge blocks
    EXPECT_GE(big.capacity() * sizeof(int), kHugeArrayMin);
    EXPECT_EQ(Addr(big.data()) % kHugePageBytes, 0u);
    for (int i = 0; i < 600000; i += 9973) ASSERT_EQ(big[size_t(i)], i);
    big.resize(10);
    big.shrink_to_fit(); // back to the heap
    EXPECT_EQ(big[9], 9);
    std::vector<int, HugeArrayAllocator<int>> moved = std::move(small);
    EXPECT_EQ(moved.size(), 100u);
}

TEST(ArenaTest, ArenaVectorsLiveInTheArenaUpToTheLargestBlock) {
    Arena& arena = ObjectArena();
    const size_t before = arena.liveBlocks();
    const bool arenaBacked = !STRAT_ARENA_PLAIN_NEW; // the sanitizer sees plain new
    ArenaVector<int> v;
    for (int i = 0; i < 100; ++i) v.push_back(i); // each growth hands the old block back
    EXPECT_EQ(arena.liveBlocks(), before + (arenaBacked ? 1 : 0));
    for (int i = 100; i < 1000; ++i) v.push_back(i); // past the largest block: plain new
    EXPECT_EQ(arena.liveBlocks(), before);
    for (int i = 0; i < 1000; i += 97) ASSERT_EQ(v[size_t(i)], i);
    v.resize(10);
    v.shrink_to_fit(); // back to a block
    EXPECT_EQ(arena.liveBlocks(), before + (arenaBacked ? 1 : 0));
    if (arenaBacked) { EXPECT_EQ(Addr(v.data()) % Arena::kGrain, 0u); }
    ArenaVector<int> moved = std::move(v);
    EXPECT_EQ(moved[9], 9);
    moved.clear();
    moved.shrink_to_fit();
    EXPECT_EQ(arena.liveBlocks(), before);
}

class Marker : public Component {
public:
    double payload[20] = {};
};

TEST(ArenaTest, ObjectsAndComponentsGiveTheirMemoryBack) {
    Arena& arena = ObjectArena();
    const size_t before = arena.liveBlocks();
    {
        World world;
        SceneObject* unit = world.CreateObject("Unit");
        SceneObject* sight = world.CreateObject("Sight", unit);
        Marker* m = unit->AddComponent<Marker>();
        sight->AddComponent<Marker>();
        world.Step(0.02f);
        if (STRAT_ARENA_PLAIN_NEW) {
            EXPECT_EQ(arena.liveBlocks(), before); // the sanitizer sees plain new
        } else {
            // Two objects, two components, the objects' component lists and the unit's child list.
            EXPECT_EQ(arena.liveBlocks(), before + 7);
            EXPECT_EQ(Addr(unit) % Arena::kGrain, 0u);
            EXPECT_EQ(Addr(m) % Arena::kGrain, 0u);
        }
        // A destroyed component's block goes to the next one of its class.
        const uintptr_t old = Addr(m);
        world.Destroy(m);
        world.Step(0.02f);
        Marker* again = unit->AddComponent<Marker>();
        if (!STRAT_ARENA_PLAIN_NEW) { EXPECT_EQ(Addr(again), old); }
        EXPECT_EQ(unit->GetComponent<Marker>(), again);
    }
    EXPECT_EQ(arena.liveBlocks(), before);
}

} // namespace
} // namespace strat
