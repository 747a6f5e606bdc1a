/*
 * Recycles copies per template. Spawn pops the oldest idle copy from the template's queue or has
 * Populate make a new one; Despawn finds the copy's record by handle slot and pushes the copy onto
 * the queue that record points to. Copy and template records both point at queues living in
 * cachedObjects, so the map and the records must be cleared together. For a live copy, the idle
 * flag and its place in the queue change together.
 */
#include "game/core/Pool.h"

#include "game/core/IPoolable.h"

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>

namespace strat::ToolBox {

void Pool::Queue::push(Entry e) {
    // Reclaim the consumed front before growing.
    if (head_ > 0 && items_.size() == items_.capacity()) {
        // With capacity 4, four items and head_ at 3, the three spent entries go, the remaining
        // one moves to the front, and the push fits without allocating.
        items_.erase(items_.begin(), items_.begin() + static_cast<long>(head_));
        head_ = 0;
    }
    items_.push_back(e);
}

// The queue must not be empty. The entry is copied out first, because taking the last one clears
// the vector; its capacity stays for later pushes.
Pool::Queue::Entry Pool::Queue::pop() {
    Entry e = items_[head_++];
    if (head_ == items_.size()) {
        items_.clear();
        head_ = 0;
    }
    return e;
}

namespace {
// An object queued for destruction counts as gone, although its pointer still resolves.
bool Exists(SceneObject* o) { return o && !o->destroyQueued(); }
} // namespace

// A slot can pass to a new object once the old one is gone. The generation tells them apart, so a
// stale record never matches the newcomer.
Pool::CopyRecord* Pool::RecordOf(const SceneObject& copy) {
    const uint32_t slot = copy.handleSlot();
    if (slot >= copies_.size()) return nullptr;
    CopyRecord& r = copies_[slot];
    return r.made && r.gen == copy.handleGeneration() ? &r : nullptr;
}

Pool::CopyRecord& Pool::AddRecord(const SceneObject& copy, Queue& queue) {
    const uint32_t slot = copy.handleSlot();
    // At least doubles, so rising slots do not resize every time: 8 records and slot 8 give 16,
    // slot 100 gives 101. Growing moves the records, so a CopyRecord reference must not be kept
    // across another AddRecord.
    if (slot >= copies_.size()) copies_.resize(std::max<size_t>(slot + 1, copies_.size() * 2));
    CopyRecord& r = copies_[slot];
    r = {copy.handleGeneration(), true, false, &queue};
    return r;
}

Pool::Queue& Pool::QueueOf(const SceneObject& templ) {
    const uint32_t slot = templ.handleSlot();
    if (slot >= templates_.size()) templates_.resize(std::max<size_t>(slot + 1, templates_.size() * 2));
    TemplateRecord& r = templates_[slot];
    // An unused slot, or one that now belongs to another template, is bound to the queue for this
    // template's id, which the map creates when missing.
    if (!r.queue || r.gen != templ.handleGeneration())
        r = {templ.handleGeneration(), &cachedObjects[templ.instanceId()]};
    return *r.queue;
}

SceneObject* Pool::Populate(const SceneObject& templ, const Vec3& position, const Quat& rotation,
                            SceneObject* parent) {
    SceneObject* copy = world_->Instantiate(templ, position, rotation, parent);
    copy->SetLocalScale(templ.localScale());
    // The number is only a label and can repeat, since index also goes down; lookups rely on
    // instance ids and handle slots.
    copy->SetName(copy->name() + "_" + std::to_string(index));
    if (parent)
        copy->SetLocalPosition(position);
    else
        copy->SetPosition(position);
    return copy;
}

SceneObject* Pool::Spawn(const SceneObject* templ, const Vec3& position, const Quat& rotation,
                         SceneObject* parent) {
    if (!templ) return nullptr;
    ++index;
    const uint64_t k = templ->instanceId();
    Queue& queue = QueueOf(*templ);
    if (!queue.empty()) {
        const Queue::Entry e = queue.pop();
        // The oldest idle copy is the coldest: the next two are asked for now, for the spawns
        // to come (its handle entry first, then its object and record).
        if (const Queue::Entry* later = queue.peek(1)) later->object.PrefetchEntry();
        if (const Queue::Entry* next = queue.peek(0)) {
            next->object.PrefetchTarget();
            if (next->object.handleSlot() < copies_.size())
                __builtin_prefetch(&copies_[next->object.handleSlot()]);
        }
        // Only one entry is tried per spawn. If its copy is gone, the entry is dropped and a new
        // copy is made, even when live ones wait behind it.
        if (SceneObject* copy = e.object.get(); Exists(copy)) {
            if (CopyRecord* r = RecordOf(*copy)) r->idle = false;
            // The parent comes first, because the local position set below is relative to it.
            copy->SetParent(parent, true);
            copy->SetRotation(rotation);
            copy->SetActive(true);
            if (parent)
                copy->SetLocalPosition(position);
            else
                copy->SetPosition(position);
            if (auto* p = copy->GetComponent<IPoolable>()) p->OnSpawn();
            // Set after OnSpawn on both paths, so a scale the callback gives the root does not
            // last.
            copy->SetLocalScale(templ->localScale());
            return copy;
        }
        // The copy went with its scene (a copy only queued for destruction keeps its record, but
        // no return reaches it): make a new one.
    }
    SceneObject* copy = Populate(*templ, position, rotation, parent);
    if (auto* p = copy->GetComponent<IPoolable>()) p->OnSpawn();
    cachedIds[copy->instanceId()] = k;
    AddRecord(*copy, queue);
    copy->SetLocalScale(templ->localScale());
    return copy;
}

void Pool::Despawn(SceneObject* obj) {
    if (!Exists(obj)) return;
    --index;
    obj->SetActive(false);
    CopyRecord* r = RecordOf(*obj);
    if (!r) return;      // not ours: only deactivated
    if (r->idle) return; // already idle
    // Marked before OnDespawn runs, so a second Despawn from inside that callback stops at the
    // check above and queues nothing.
    r->idle = true;
    r->queue->push({Ref<SceneObject>(obj), obj->instanceId()});
    if (SceneObject* holder = parentPool.get(); Exists(holder)) obj->SetParent(holder, true);
    if (auto* p = obj->GetComponent<IPoolable>()) p->OnDespawn();
}

Pool& Pool::PopulateWith(const SceneObject* templ, int amount) {
    if (!templ) return *this;
    const uint64_t k = templ->instanceId();
    Queue& queue = QueueOf(*templ);
    SceneObject* holder = parentPool.get();
    if (!Exists(holder)) holder = nullptr;
    // The copies' colliders get their physics slots ready now, not at their first spawn in play.
    std::vector<Collider*> colliders;
    templ->GetComponentsInChildren<Collider>(colliders, true);
    if (!colliders.empty() && amount > 0)
        world_->System<PhysicsWorld>().ReserveColliders(colliders.size() * size_t(amount));
    // Counts down, so an amount of 3 names the copies _3, _2, _1 and leaves index at 1. Zero or
    // less makes none. These copies get no OnSpawn or OnDespawn call here.
    for (int n = amount; n >= 1; --n) {
        index = n;
        SceneObject* copy = Populate(*templ, templ->position(), templ->rotation(), holder);
        copy->SetActive(false);
        const uint64_t id = copy->instanceId();
        cachedIds[id] = k;
        AddRecord(*copy, queue).idle = true;
        queue.push({Ref<SceneObject>(copy), id});
    }
    return *this;
}

// Forgets the copies without destroying them. One handed to Despawn later has no record and is
// only deactivated.
void Pool::Dispose() {
    parentPool = nullptr;
    cachedObjects.clear();
    cachedIds.clear();
    copies_.clear();
    templates_.clear();
}

} // namespace strat::ToolBox
