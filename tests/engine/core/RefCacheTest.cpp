// A cached reference read must always equal the plain read, whatever dies or moves in between.
#include "engine/core/RefCache.h"
#include "engine/core/World.h"

#include <gtest/gtest.h>

namespace strat {
namespace {

class Marker : public Component {};

TEST(RefCacheTest, ReadsWhatTheReferenceReadsAcrossDeathsSlotReuseAndReassignment) {
    World world;
    Marker* a = world.CreateObject("a")->AddComponent<Marker>();
    Marker* b = world.CreateObject("b")->AddComponent<Marker>();
    Ref<Marker> ref(a);
    const Ref<Marker> refB(b);
    RefCache<Marker> cache;
    auto frame = [&] { world.Step(1.0f / 60.0f); };

    EXPECT_EQ(cache.get(ref), a);
    world.Destroy(&b->object()); // someone else dies: the target still reads
    frame();
    EXPECT_EQ(cache.get(ref), a);

    ref = refB; // a handle of the dead one
    EXPECT_EQ(cache.get(ref), nullptr);
    ref = a;
    EXPECT_EQ(cache.get(ref), a);

    world.Destroy(&a->object());
    EXPECT_EQ(cache.get(ref), a); // lives to the end of the frame
    frame();
    EXPECT_EQ(cache.get(ref), nullptr);

    // New objects take the freed slots: the old handle still names nobody.
    Marker* c = world.CreateObject("c")->AddComponent<Marker>();
    world.CreateObject("d")->AddComponent<Marker>();
    EXPECT_EQ(cache.get(ref), nullptr);
    ref = c;
    EXPECT_EQ(cache.get(ref), c);
    ref = nullptr;
    EXPECT_EQ(cache.get(ref), nullptr);
}

} // namespace
} // namespace strat
