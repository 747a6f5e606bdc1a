#pragma once
// Idle copies of templates, kept per template and handed out again instead of making new ones.
// A copy is either out (active, owned by the caller) or idle (inactive, in its template's queue,
// parked under the pool's holder object while that still exists).
#include "engine/core/World.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace strat::ToolBox {

class Pool {
public:
    // First in, first out; a vector with a moving head, so a steady spawn and return cycle
    // allocates nothing.
    class Queue {
    public:
        struct Entry {
            Ref<SceneObject> object;
            uint64_t id = 0; // the copy's instance id, readable after the copy is gone
        };
        bool empty() const { return head_ == items_.size(); }
        size_t size() const { return items_.size() - head_; }
        void push(Entry e);
        Entry pop();
        // The entry that many pops from now would return, if the queue holds it.
        const Entry* peek(size_t ahead) const {
            return head_ + ahead < items_.size() ? &items_[head_ + ahead] : nullptr;
        }

    private:
        std::vector<Entry> items_;
        size_t head_ = 0;
    };

    explicit Pool(World& world) : world_(&world) {}
    // The records below point into cachedObjects, whose elements stay put when the map moves or
    // grows; a copy would point into the original's.
    Pool(Pool&&) = default;
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    Ref<SceneObject> parentPool;                       // holder of idle copies; may be empty
    std::unordered_map<uint64_t, Queue> cachedObjects; // template id -> its idle copies
    std::unordered_map<uint64_t, uint64_t> cachedIds;  // copy id -> template id, every copy made
    int index = 0;                                     // naming counter for new copies

    // A copy of the template at the pose, under `parent` (position local to it) or at the root
    // (position in world space); null for a null template. Reuses an idle copy when there is one.
    SceneObject* Spawn(const SceneObject* templ, const Vec3& position, const Quat& rotation,
                       SceneObject* parent = nullptr);
    // Deactivates the object; a copy made by this pool also goes back to its template's queue.
    void Despawn(SceneObject* obj);
    // Makes `amount` idle copies in advance.
    Pool& PopulateWith(const SceneObject* templ, int amount);
    void SetParent(SceneObject* t) { parentPool = t; }
    void Dispose();

private:
    SceneObject* Populate(const SceneObject& templ, const Vec3& position, const Quat& rotation,
                          SceneObject* parent);
    // What a spawn or a return needs, by the object's handle slot (a direct index: no hashing per
    // shot), valid while the slot's generation is the one recorded.
    struct CopyRecord {
        uint32_t gen = 0;
        bool made = false; // made by this pool (kept in cachedIds too)
        // Waiting in its queue. Returning an idle copy a second time must not queue it twice, or
        // it would be handed to two callers.
        bool idle = false;
        Queue* queue = nullptr; // its template's idle copies
    };
    struct TemplateRecord {
        uint32_t gen = 0;
        Queue* queue = nullptr; // null: not met yet
    };
    CopyRecord* RecordOf(const SceneObject& copy);
    CopyRecord& AddRecord(const SceneObject& copy, Queue& queue);
    Queue& QueueOf(const SceneObject& templ);

    World* world_;
    std::vector<CopyRecord> copies_;        // by handle slot
    std::vector<TemplateRecord> templates_; // by handle slot
};

} // namespace strat::ToolBox
