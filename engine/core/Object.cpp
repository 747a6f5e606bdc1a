/*
 * Gives each Object a slot in a process-wide table for as long as it lives, so that handles can
 * tell a live target from a dead one. Construction takes a freed slot or appends one; destruction
 * clears the slot, raises its generation and puts it on the free list. Memory for objects and the
 * slow path of the cached casts are handled here too. The table has no locking.
 */
#include "engine/core/Object.h"

#include "engine/core/Arena.h"
#include "engine/core/RefCache.h"

#include <vector>

namespace strat {
namespace detail {
constinit HandleView gHandles{};
constinit uint64_t gHandleReleases = 0;
} // namespace detail

namespace {
using Slot = detail::HandleSlot;
struct HandleTable {
    HugeVector<Slot> slots{Slot{}}; // slot 0 stays null
    uint32_t freeHead = 0;
    uint64_t nextId = 1;
};
HandleTable& Table() {
    static HandleTable t;
    return t;
}
} // namespace

Object::Object() {
    HandleTable& t = Table();
    if (t.freeHead != 0) {
        slot_ = t.freeHead;
        // The free list runs through the slots themselves, and index 0 ends it because the null
        // slot is never handed out.
        t.freeHead = t.slots[slot_].nextFree;
    } else {
        slot_ = static_cast<uint32_t>(t.slots.size());
        t.slots.push_back({});
        // Handles read only this view. Left stale after growth, it could point at old storage, and
        // the new slot would lie beyond its count and read as null.
        detail::gHandles = {t.slots.data(), static_cast<uint32_t>(t.slots.size())};
    }
    Slot& s = t.slots[slot_];
    s.ptr = this;
    gen_ = s.gen;
    id_ = t.nextId++;
}

Object::~Object() {
    HandleTable& t = Table();
    Slot& s = t.slots[slot_];
    s.ptr = nullptr;
    if (++s.gen == 0) s.gen = 1; // zero never names a live generation
    s.nextFree = t.freeHead;
    t.freeHead = slot_;
    ++detail::gHandleReleases;
}

#if STRAT_ARENA_PLAIN_NEW
void* Object::operator new(std::size_t size) { return ::operator new(size); }
void* Object::operator new(std::size_t size, std::align_val_t align) { return ::operator new(size, align); }
void Object::operator delete(void* p, std::size_t size) noexcept { PlainDelete(p, size); }
void Object::operator delete(void* p, std::size_t size, std::align_val_t align) noexcept {
    PlainDelete(p, size, align);
}
#else
void* Object::operator new(std::size_t size) { return ObjectArena().Allocate(size); }
void* Object::operator new(std::size_t size, std::align_val_t align) {
    if (std::size_t(align) <= Arena::kGrain) return ObjectArena().Allocate(size);
    return ::operator new(size, align);
}
void Object::operator delete(void* p, std::size_t size) noexcept { ObjectArena().Free(p, size); }
void Object::operator delete(void* p, std::size_t size, std::align_val_t align) noexcept {
    // This must make the same choice as the aligned operator new, or a block would go back to an
    // allocator it did not come from.
    if (std::size_t(align) <= Arena::kGrain)
        ObjectArena().Free(p, size);
    else
        PlainDelete(p, size, align);
}
#endif

namespace detail {
void* CastSlow(Object* o, CastCache& cache, void* (*probe)(Object*)) {
    void* p = probe(o);
    const uint32_t type = o->castType();
    if (type == 0) return p; // class not known yet: nothing to learn
    // Classes skipped over by the resize are marked unknown, not failed, so their first cast still
    // comes here.
    if (cache.offsets.size() <= type) cache.offsets.resize(type + 1, kCastUnknown);
    cache.offsets[type] =
        p ? static_cast<int32_t>(reinterpret_cast<char*>(p) - reinterpret_cast<char*>(o)) : kCastNo;
    return p;
}

} // namespace detail
} // namespace strat
