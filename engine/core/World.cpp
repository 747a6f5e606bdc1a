/*
 * Runs the game world: it owns the objects, drives their components' hooks and routines, and moves
 * time on by one frame per Step. A component is created, goes live, starts, and later goes dormant
 * and is destroyed; flags on it record how far it has come. Hooks may create, switch off or
 * destroy things during a pass, so the passes read by index, the hook and start lists get null
 * holes instead of erasures, and Destroy queues its work. The End phase then flushes destruction,
 * frees finished routines and closes holes, in that order.
 */
#include "engine/core/World.h"

#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/InputTap.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace strat {

const char* PhaseName(Phase p) {
    // Indexed by the enum's value, so the names must stay in the order of Phase.
    static const char* names[] = {"load", "input", "start", "physics", "tick", "late", "render", "end"};
    return names[int(p)];
}

namespace {
// Live worlds in creation order; Current() is the newest.
std::vector<World*>& LiveWorlds() {
    static std::vector<World*> worlds;
    return worlds;
}
} // namespace

// Null when no world is alive. Destroying the newer of two worlds makes the older one current
// again.
World* World::Current() {
    const std::vector<World*>& w = LiveWorlds();
    return w.empty() ? nullptr : w.back();
}

// The seed is read from config_, since the parameter has been moved from by then; config_ must
// therefore stay declared before random_. The world joins the live list last, so Current() does
// not return it while its parts are being made.
World::World(WorldConfig config) : config_(std::move(config)), random_(config_.seed) {
    input_ = std::make_unique<Input>();
    content_ = std::make_unique<Content>(*this, config_.contentDir);
    if (HostServices::Factory make = HostServices::factory()) services_ = make(config_);
    LiveWorlds().push_back(this);
}

HostServices& World::services() {
    if (!services_) {
        log::Error("no platform services: the platform layer is not linked into this program");
        std::abort();
    }
    return *services_;
}

World::~World() {
    // Objects go first, while routines and systems still exist: destroying a component writes to
    // its routines' promises and tells the systems that it went dormant.
    shuttingDown_ = true;
    std::erase(LiveWorlds(), this);
    // Roots first; DestroyNow takes the children with them.
    for (size_t i = 0; i < objects_.size(); ++i)
        if (SceneObject* o = objects_[i]; o && !o->parent_) DestroyNow(*o);
    // A hook run above may have put a new object in a slot already passed, so whatever is left
    // goes now, with or without a parent.
    for (size_t i = 0; i < objects_.size(); ++i)
        if (SceneObject* o = objects_[i]) DestroyNow(*o);
    for (Routine::Handle h : routines_) h.destroy();
    routines_.clear();
    systemOrder_.clear();
    systemsByKey_.clear();
    systems_.clear();
}

// ---------------------------------------------------------------- objects

SceneObject* World::NewObject(std::string name, int scene) {
    auto* o = new SceneObject(*this, std::move(name), scene);
    // Freed slots are reused, so the order of objects_ is not the order of creation.
    if (!freeObjectSlots_.empty()) {
        o->worldIndex_ = freeObjectSlots_.back();
        freeObjectSlots_.pop_back();
        objects_[o->worldIndex_] = o;
    } else {
        o->worldIndex_ = objects_.size();
        objects_.push_back(o);
    }
    // inPlay_ counts objects whose activeInTree_ is set, so code that changes the flag must change
    // the count too.
    inPlay_ += o->activeInTree_;
    return o;
}

// Counts the root without looking at its flag, then goes down through children whose own flag is
// on. With A (on) and B (off) under the root, and C (on) under B, the result is 2. Reading own
// flags lets the same walk count a tree that has just been switched off.
size_t World::ActiveBelow(const SceneObject& root) {
    // The objects active under an active root: the ones reached through own-active children.
    size_t n = 0;
    std::vector<SceneObject*>& stack = activeStack_;
    const size_t base = stack.size();
    stack.push_back(const_cast<SceneObject*>(&root));
    while (stack.size() > base) {
        const SceneObject* o = stack.back();
        stack.pop_back();
        ++n;
        for (SceneObject* c : o->children_)
            if (c->activeSelf_ && c->scene_ != kTemplateScene) stack.push_back(c);
    }
    return n;
}

void World::RefreshActiveCounted(SceneObject& o, bool parentActive) {
    const bool was = o.activeInTree_;
    o.RefreshActive(parentActive);
    // The subtree follows its root: when the root's flag stays, so do all of theirs.
    if (o.activeInTree_ && !was)
        inPlay_ += ActiveBelow(o);
    else if (!o.activeInTree_ && was)
        inPlay_ -= ActiveBelow(o);
}

SceneObject* World::CreateObject(std::string name, SceneObject* parent) {
    // A child joins its parent's scene, an object without a parent the open one. NewObject knows
    // nothing of the parent, so a child's flag and the count are redone below.
    SceneObject* o = NewObject(std::move(name), parent ? parent->scene_ : activeScene_);
    if (parent) {
        o->parent_ = parent;
        parent->AddChild(*o);
        RefreshActiveCounted(*o, parent->activeInTree_);
    }
    return o;
}

SceneObject* World::CreateTemplate(std::string name) { return NewObject(std::move(name), kTemplateScene); }

size_t World::objectCount() const {
    size_t n = 0;
    for (SceneObject* o : objects_) n += o && !o->isTemplate();
    return n;
}

// Marks and queues; the memory normally stays valid until FlushDestroyed, so running hooks can
// still hold the pointer. Marking the whole tree makes lookups pass over its objects at once, and
// a second Destroy of one of them returns early.
void World::Destroy(Object* target, float delay) {
    if (!target) return;
    if (delay > 0) {
        // Counted in game time: a delay of 2 s asked for at time 3 is due at 5, and it stands
        // still while timeScale is 0.
        delayedDestroy_.push_back({RefBase(target), time_.time + delay});
        return;
    }
    if (target->isSceneObject()) {
        auto* o = static_cast<SceneObject*>(target);
        if (o->destroyQueued_) return;
        const size_t base = CollectTree(*o, false);
        for (size_t k = base; k < walk_.size(); ++k) walk_[k]->destroyQueued_ = true;
        walk_.resize(base);
        o->TouchTree();
    } else if (target->castType() != 0) { // an attached component
        auto* c = static_cast<Component*>(target);
        if (c->destroyQueued_) return;
        c->destroyQueued_ = true;
        c->object_->TouchTree();
    } else {
        return;
    }
    destroyQueue_.push_back(RefBase(target));
}

void World::KeepAcrossLoads(SceneObject* object) {
    if (!object || object->isTemplate()) return;
    // UnloadScenes judges a tree by its root, so the object leaves its parent first; otherwise it
    // would be destroyed along with a root of the old scene.
    if (object->parent_) object->SetParent(nullptr);
    struct Walk {
        static void Set(SceneObject& o) {
            o.scene_ = kKeptScene;
            for (SceneObject* c : o.children_) Set(*c);
        }
    };
    Walk::Set(*object);
}

// Returns the first match in slot order. Inactive objects and those queued for destruction are not
// found by plain name.
SceneObject* World::FindObject(std::string_view name) const {
    if (name.find('/') != std::string_view::npos) return FindByPath(name);
    for (SceneObject* o : objects_)
        if (o && !o->isTemplate() && !o->destroyQueued_ && o->activeInTree_ && o->name_ == name) return o;
    return nullptr;
}

SceneObject* World::FindWithTag(std::string_view tag) const {
    for (SceneObject* o : objects_)
        if (o && !o->isTemplate() && !o->destroyQueued_ && o->activeInTree_ && o->tag_ == tag) return o;
    return nullptr;
}

void World::FindAllWithTag(std::string_view tag, std::vector<SceneObject*>& out) const {
    for (SceneObject* o : objects_)
        if (o && !o->isTemplate() && !o->destroyQueued_ && o->activeInTree_ && o->tag_ == tag)
            out.push_back(o);
}

SceneObject* World::FindByPath(std::string_view path) const {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    // For /A/B/C the root name is A and the rest is B/C. Without a slash the whole path is the
    // root name.
    const size_t slash = path.find('/');
    const std::string_view rootName = path.substr(0, slash);
    const std::string_view rest =
        slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    // Inactive roots count here, unlike in FindObject. Roots may share a name, so when Find fails
    // under one, the next is tried.
    for (SceneObject* o : objects_)
        if (o && !o->parent_ && !o->isTemplate() && !o->destroyQueued_ && o->name_ == rootName)
            if (SceneObject* f = o->Find(rest)) return f;
    return nullptr;
}

// ---------------------------------------------------------------- templates and copies

SceneObject* World::Template(std::string_view name) { return content_->Template(name); }

// Pairs the fields by their place in Reflect, so both components should list the same fields in
// the same order. A pair is copied only when both share one FieldOps; extra fields of the longer
// list are left alone.
void World::CopyFields(Component& from, Component& to) {
    struct Collect : Reflector {
        std::vector<std::pair<void*, const FieldOps*>> fields;
        void Field(const char*, void* p, const FieldOps& ops) override { fields.push_back({p, &ops}); }
    };
    Collect a, b;
    from.Reflect(a);
    to.Reflect(b);
    for (size_t i = 0; i < a.fields.size() && i < b.fields.size(); ++i)
        if (a.fields[i].second == b.fields[i].second)
            a.fields[i].second->copy(b.fields[i].first, a.fields[i].first);
}

SceneObject* World::CopyTree(const SceneObject& src, SceneObject* parent, int scene,
                             std::unordered_map<const Object*, Object*>& map) {
    // Copied references may still point into the original tree. RemapTree mends them, and it needs
    // the map filled for the whole tree first.
    SceneObject* o = NewObject(src.name_, scene);
    o->tag_ = src.tag_;
    o->layer_ = src.layer_;
    o->static_ = src.static_;
    o->activeSelf_ = src.activeSelf_;
    o->localPosition_ = src.localPosition_;
    o->localRotation_ = src.localRotation_;
    o->localScale_ = src.localScale_;
    if (parent) {
        o->parent_ = parent;
        parent->AddChild(*o);
    }
    // Set as the tree is built: a content copy of a template gets no refresh afterwards.
    inPlay_ -= o->activeInTree_;
    o->activeInTree_ = (!parent || parent->activeInTree_) && o->activeSelf_ && scene != kTemplateScene;
    inPlay_ += o->activeInTree_;
    map[&src] = o;
    for (const auto& sc : src.components_) {
        // A component left out here is missing from the map too, so references to it keep their
        // old target.
        if (sc->destroyQueued_ || !sc->type_ || !sc->type_->create) continue;
        auto c = sc->type_->create();
        CopyFields(*sc, *c);
        c->enabled_ = sc->enabled_;
        map[sc.get()] = c.get();
        o->AttachComponent(std::move(c), *sc->type_);
    }
    for (SceneObject* child : src.children_)
        if (!child->destroyQueued_) CopyTree(*child, o, scene, map);
    return o;
}

namespace {
// Swaps a reference to something copied for its copy. A component that points at a sibling in the
// original ends up with the sibling's copy, while a reference to an object outside the copied tree
// stays as it is.
struct Remap : RefVisitor {
    const std::unordered_map<const Object*, Object*>* map;
    void Visit(RefBase& ref) override {
        if (Object* t = ref.object()) {
            auto it = map->find(t);
            if (it != map->end()) ref.Set(it->second);
        }
    }
};
void RemapTree(SceneObject& o, const std::unordered_map<const Object*, Object*>& map) {
    Remap r;
    r.map = &map;
    for (const auto& c : o.components()) VisitFieldRefs(r, [&](Reflector& rf) { c->Reflect(rf); });
    for (SceneObject* child : o.children()) RemapTree(*child, map);
}
} // namespace

SceneObject* World::Instantiate(const SceneObject& original, SceneObject* parent) {
    return InstantiateAt(original, parent, nullptr, nullptr);
}

SceneObject* World::Instantiate(const SceneObject& original, const Vec3& position, const Quat& rotation,
                                SceneObject* parent) {
    return InstantiateAt(original, parent, &position, &rotation);
}

SceneObject* World::InstantiateAt(const SceneObject& original, SceneObject* parent, const Vec3* position,
                                  const Quat* rotation) {
    std::unordered_map<const Object*, Object*> map;
    ++building_; // no hooks until the copy is whole and placed
    // Copied without a parent at first: if the parent lies inside the original, a copy attached at
    // once would turn up among the children still being walked and be copied in turn.
    SceneObject* copy = CopyTree(original, nullptr, parent ? parent->scene_ : activeScene_, map);
    RemapTree(*copy, map);
    if (parent) copy->SetParent(parent, false);
    if (position) copy->SetPosition(*position);
    if (rotation) copy->SetRotation(*rotation);
    RefreshActiveCounted(*copy, parent ? parent->activeInTree_ : true);
    --building_;
    // Hooks run now that flags, references and place are settled, so the returned copy may already
    // have been changed or queued for destruction by them.
    ActivateTree(*copy);
    return copy;
}

// ---------------------------------------------------------------- lifecycle

void World::IndexComponent(Component& c) {
    // The cast type is itself the index, so the table grows to the highest type met.
    const uint32_t type = c.castType();
    if (type >= byType_.size()) byType_.resize(type + 1);
    ByType& entry = byType_[type];
    if (!entry.met) {
        entry.met = true;
        typesSeen_.push_back(type);
    }
    std::vector<Component*>& list = entry.items;
    c.typeIndex_ = static_cast<uint32_t>(list.size());
    list.push_back(&c);
}

void World::UnindexComponent(Component& c) {
    if (c.typeIndex_ == UINT32_MAX) return;
    std::vector<Component*>& list = byType_[c.castType()].items;
    // The last entry fills the gap, so order is not kept: removing A from [A, B, C] gives [C, B].
    // When c is itself the last, it is given its own index again for a moment, which is why the
    // reset to UINT32_MAX must come at the end.
    Component* last = list.back();
    list[c.typeIndex_] = last;
    last->typeIndex_ = c.typeIndex_;
    list.pop_back();
    c.typeIndex_ = UINT32_MAX;
}

void World::OnComponentAttached(Component& c) {
    if (!c.object_->isTemplate()) IndexComponent(c);
    // Nothing is lost by returning: ActivateTree creates the component once the tree is whole or
    // becomes active.
    if (building_ > 0 || !c.object_->activeInTree_) return;
    c.created_ = true;
    c.OnCreate();
    // OnCreate may have disabled the component, switched off its object or queued its destruction,
    // so the conditions are read afresh.
    if (c.enabled_ && c.object_->activeInTree_ && !c.destroyQueued_) GoLive(c);
}

void World::OnComponentEnabledChanged(Component& c) {
    // Until then the flag alone is enough, since ActivateTree reads it when its turn comes.
    if (!c.created_ || !c.object_->activeInTree_) return;
    if (c.enabled_ && !c.live_)
        GoLive(c);
    else if (!c.enabled_ && c.live_)
        GoDormant(c);
}

size_t World::CollectTree(SceneObject& root, bool activeOnly) {
    // Pre-order, children in order, appended to walk_ after what callers further up still use:
    // hooks may start a nested walk, so callers read entries by index, never by reference.
    const size_t base = walk_.size();
    std::vector<SceneObject*>& stack = activeStack_; // no hooks run in here
    const size_t stackBase = stack.size();
    if (!activeOnly || root.activeInTree_) stack.push_back(&root);
    while (stack.size() > stackBase) {
        SceneObject* o = stack.back();
        stack.pop_back();
        walk_.push_back(o);
        // Pushed from last to first so that the first child is popped first: A and B go on as B, A
        // and come off as A, B.
        for (size_t i = o->children_.size(); i-- > 0;)
            if (!activeOnly || o->children_[i]->activeInTree_) stack.push_back(o->children_[i]);
    }
    // The caller must shrink walk_ back to this base when it is done.
    return base;
}

void World::ActivateTree(SceneObject& root) {
    // Every component of the tree is created before any is enabled or started.
    const size_t base = CollectTree(root, true);
    // Walks started by hooks append beyond this end and shrink back, so the range stays put.
    const size_t end = walk_.size();
    for (size_t k = base; k < end; ++k) {
        SceneObject* o = walk_[k];
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            // Read again for each component, since a hook earlier in the pass may have switched
            // the object off or created this one already.
            if (!c.created_ && o->activeInTree_) {
                c.created_ = true;
                c.OnCreate();
            }
        }
    }
    for (size_t k = base; k < end; ++k) {
        SceneObject* o = walk_[k];
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            if (c.created_ && c.enabled_ && !c.live_ && !c.destroyQueued_ && o->activeInTree_) GoLive(c);
        }
    }
    walk_.resize(base);
}

void World::OnActiveChanged(SceneObject& o) {
    const bool wasActive = o.activeInTree_;
    RefreshActiveCounted(o, o.parent_ ? o.parent_->activeInTree_ : true);
    ApplyActive(o, wasActive);
}

void World::OnParentChanged(SceneObject& o) {
    const bool wasActive = o.activeInTree_;
    RefreshActiveCounted(o, o.parent_ ? o.parent_->activeInTree_ : true);
    // A move that leaves the flag as it was, such as from one active parent to another, runs no
    // hooks.
    if (wasActive != o.activeInTree_) ApplyActive(o, wasActive);
}

void World::ApplyActive(SceneObject& o, bool wasActive) {
    if (building_ > 0 || o.isTemplate()) return;
    if (o.activeInTree_ && !wasActive) {
        ActivateTree(o);
    } else if (!o.activeInTree_ && wasActive) {
        // The flags are already off by now, so an active-only walk would collect nothing.
        const size_t base = CollectTree(o, false);
        const size_t end = walk_.size();
        for (size_t k = base; k < end; ++k) {
            SceneObject& s = *walk_[k];
            if (s.activeInTree_) continue; // moved out from under it by a hook meanwhile
            for (size_t i = 0; i < s.components_.size(); ++i) {
                Component& c = *s.components_[i];
                if (c.live_) GoDormant(c);
                // GoDormant leaves routines alone, so they are cancelled here, also for components
                // that were not live.
                StopAllRoutines(c);
            }
        }
        walk_.resize(base);
    }
}

void World::GoLive(Component& c) {
    c.live_ = true;
    // Listed before OnEnabled, so that a hook that disables the component or rests one of its
    // passes finds the entries in place.
    ListHooks(c);
    c.OnEnabled();
    // OnStart runs once in a component's life, so going live again later does not queue it.
    // startQueued_ keeps switching off and on before the start from queuing it twice.
    if (!c.started_ && !c.startQueued_) {
        c.startQueued_ = true;
        startQueue_.push_back(&c);
    }
    // OnEnabled may have switched it off (and on) again: systems hear live and dormant in pairs.
    if (c.live_ && !c.noticed_) {
        c.noticed_ = true;
        for (size_t i = 0; i < systemOrder_.size(); ++i) systemOrder_[i]->OnComponentLive(c);
    }
}

void World::GoDormant(Component& c) {
    // Systems are told while the component is still live and listed; OnDisabled comes last, after
    // both have been undone.
    if (c.noticed_) {
        c.noticed_ = false;
        for (size_t i = 0; i < systemOrder_.size(); ++i) systemOrder_[i]->OnComponentDormant(c);
    }
    c.live_ = false;
    UnlistHooks(c);
    c.OnDisabled();
}

void World::RunStarts() {
    // Drained to the end: what goes live inside OnStart starts in this same pass, in order.
    while (!startQueue_.empty()) {
        startSnapshot_.clear();
        // The swap lets GoLive append to startQueue_ while this batch runs. The batch is a member,
        // not a local, because DestroyComponentNow has to null entries in it.
        startSnapshot_.swap(startQueue_);
        for (size_t i = 0; i < startSnapshot_.size(); ++i) {
            Component* c = startSnapshot_[i];
            if (!c) continue;
            c->startQueued_ = false;
            // A component that went dormant before its turn is dropped; started_ is still false,
            // so GoLive queues it the next time.
            if (c->live_ && !c->started_ && !c->destroyQueued_) {
                c->started_ = true;
                c->OnStart();
            }
        }
        startSnapshot_.clear();
    }
}

void World::ListHooks(Component& c) {
    const uint32_t hooks = c.type_ ? c.type_->hooks : 0;
    // Bits 0, 1 and 2 stand for OnTick, OnLateTick and OnPhysicsTick, as the RunHookPass calls
    // number them: a value of 5 enters lists 0 and 2. A negative index means not listed.
    for (int k = 0; k < 3; ++k)
        if ((hooks & (1u << k)) && c.hookIndex_[k] < 0) {
            c.hookIndex_[k] = static_cast<int32_t>(hookLists_[k].size());
            hookLists_[k].push_back(&c);
            hookObjects_[k].resize(hookLists_[k].size(), nullptr);
            // The plain pointer carries no mark, so a component that rested, went dormant and goes
            // live again starts awake.
            hookObjects_[k].back() = c.object_;
        }
}

void World::UnlistHooks(Component& c) {
    // A pass may be walking these lists, so the slot turns null and the other entries keep their
    // indices until CompactHooks.
    for (int k = 0; k < 3; ++k)
        if (c.hookIndex_[k] >= 0) {
            hookLists_[k][c.hookIndex_[k]] = nullptr;
            if (size_t(c.hookIndex_[k]) < hookObjects_[k].size()) hookObjects_[k][c.hookIndex_[k]] = nullptr;
            ++hookHoleCount_[k];
            hookFirstHole_[k] = std::min(hookFirstHole_[k], size_t(c.hookIndex_[k]));
            c.hookIndex_[k] = -1;
            hookHoles_ = true;
        }
}

namespace {
constexpr uintptr_t kResting = 1; // the low bit of a hook list's object entry
inline bool Resting(const SceneObject* o) { return reinterpret_cast<uintptr_t>(o) & kResting; }
} // namespace

void World::RestHook(Component& c, int hook, bool rest) {
    const int32_t at = c.hookIndex_[hook];
    if (at < 0) return; // not listed: it is listed awake when it goes live
    SceneObject*& entry = hookObjects_[size_t(hook)][size_t(at)];
    // The mark uses the pointer's low bit, which is free because a SceneObject's alignment keeps
    // its address even. A marked entry is no usable pointer: test Resting before following it.
    const uintptr_t bits = reinterpret_cast<uintptr_t>(c.object_) | (rest ? kResting : 0);
    entry = reinterpret_cast<SceneObject*>(bits);
}

void World::CompactHooks() {
    if (!hookHoles_) return;
    hookHoles_ = false;
    for (int k = 0; k < 3; ++k) {
        auto& list = hookLists_[k];
        // Closing the gaps writes the new index into every component that moves, a cache miss
        // each; passes skip a hole for the price of a null check. So a list waits until a
        // quarter of it is holes (pooled shots leave a few every frame), then closes them from
        // the first hole on, in order.
        // The holes are counted as they are made, so a frame that leaves the list alone reads
        // none of it.
        if (!hookHoleCount_[k]) continue;
        // In a list of 100, 24 holes wait (96 is below 100) and 25 are closed. The flag is set
        // again so that the next frame looks once more.
        if (hookHoleCount_[k] * 4 < list.size()) {
            hookHoles_ = true;
            continue;
        }
        const size_t first = hookFirstHole_[k];
        hookHoleCount_[k] = 0;
        // Stands for no hole, so std::min in UnlistHooks takes the next one whatever its index.
        hookFirstHole_[k] = SIZE_MAX;
        auto& objects = hookObjects_[k];
        objects.resize(list.size(), nullptr);
        // Entries before the first hole stay put. In [A, null, B, null] that hole is at 1, so B
        // moves there, learns index 1, and both lists shrink to 2.
        size_t w = first;
        for (size_t r = first; r < list.size(); ++r)
            if (list[r]) {
                list[r]->hookIndex_[k] = static_cast<int32_t>(w);
                objects[w] = objects[r]; // with its resting mark
                list[w++] = list[r];
            }
        list.resize(w);
        objects.resize(w);
    }
}

void World::DestroyComponentNow(Component& c) {
    // Set before the hooks, so that one calling Destroy on this component again returns early.
    c.destroyQueued_ = true;
    if (c.live_) GoDormant(c);
    StopAllRoutines(c);
    // The coroutine frames outlive the component until CompactRoutines frees them; a null owner
    // keeps it from reaching into the freed component.
    for (Routine::Handle h : c.routines_) h.promise().owner = nullptr;
    c.routines_.clear();
    if (c.created_) c.OnDestroyed();
    if (c.startQueued_) {
        // Holes, not erasure: the start pass may be walking these lists right now.
        std::replace(startQueue_.begin(), startQueue_.end(), &c, static_cast<Component*>(nullptr));
        std::replace(startSnapshot_.begin(), startSnapshot_.end(), &c, static_cast<Component*>(nullptr));
        c.startQueued_ = false;
    }
    UnlistHooks(c);
    UnindexComponent(c);
    auto& comps = c.object_->components_;
    for (size_t i = 0; i < comps.size(); ++i)
        if (comps[i].get() == &c) {
            // Reached through c, so the reference must be taken before the erase frees c.
            SceneObject& o = *c.object_;
            comps.erase(comps.begin() + static_cast<long>(i)); // c is gone from here on
            if (++o.componentsVersion_ == 0) o.componentsVersion_ = 1;
            o.TouchTree();
            break;
        }
}

void World::DestroyNow(SceneObject& root) {
    // Children before their parent, the last child first; the children are looked at again
    // after each one goes, since hooks may add more. A stack instead of recursion: trees may
    // be deeper than the thread's stack.
    std::vector<SceneObject*>& stack = destroyStack_;
    // Entries below base belong to an outer call, in case a hook led back here.
    const size_t base = stack.size();
    root.destroyQueued_ = true;
    stack.push_back(&root);
    while (stack.size() > base) {
        SceneObject& o = *stack.back();
        if (!o.children_.empty()) {
            SceneObject* c = o.children_.back();
            c->destroyQueued_ = true;
            stack.push_back(c);
            continue;
        }
        // Popped before its hooks run, so a nested call finds just the objects still waiting.
        stack.pop_back();
        DestroyChildless(o);
    }
}

void World::DestroyChildless(SceneObject& o) {
    // All components go dormant, then all get OnDestroyed, and then they are removed, so each hook
    // still finds its sibling components in place.
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        c.destroyQueued_ = true;
        if (c.live_) GoDormant(c);
        StopAllRoutines(c);
    }
    for (size_t i = 0; i < o.components_.size(); ++i)
        if (o.components_[i]->created_) {
            o.components_[i]->created_ = false; // hook done: DestroyComponentNow must not repeat it
            o.components_[i]->OnDestroyed();
        }
    while (!o.components_.empty()) DestroyComponentNow(*o.components_.back());
    // The loop in DestroyNow depends on this: the parent's child list shrinks until the parent
    // itself can go.
    if (o.parent_) o.parent_->RemoveChild(o);
    o.parent_ = nullptr;
    objects_[o.worldIndex_] = nullptr;
    // The children have been counted off already, so just this object's own flag is left.
    inPlay_ -= o.activeInTree_;
    freeObjectSlots_.push_back(o.worldIndex_);
    delete &o;
}

void World::FlushDestroyed() {
    for (size_t i = 0; i < delayedDestroy_.size();) {
        if (delayedDestroy_[i].at <= time_.time) {
            Object* t = delayedDestroy_[i].target.object();
            // The next entry moves into this place, so i stays. If the target is gone the pointer
            // is null, which Destroy ignores.
            delayedDestroy_.erase(delayedDestroy_.begin() + static_cast<long>(i));
            Destroy(t);
        } else {
            ++i;
        }
    }
    // Destruction hooks may destroy more; a bounded number of rounds keeps a bad hook from hanging the frame.
    for (int round = 0; round < 16 && !destroyQueue_.empty(); ++round) {
        destroyFlushing_.clear();
        // Requests made by hooks land in the emptied queue and form the next round; what is left
        // after the last round waits for the next frame.
        destroyFlushing_.swap(destroyQueue_); // two buffers, reused: no allocation per frame
        for (const RefBase& r : destroyFlushing_) {
            Object* t = r.object();
            // Already gone, for instance with its parent earlier in this round.
            if (!t) continue;
            if (t->isSceneObject())
                DestroyNow(*static_cast<SceneObject*>(t));
            else
                DestroyComponentNow(*static_cast<Component*>(t));
        }
    }
}

// ---------------------------------------------------------------- routines

RoutineId World::StartRoutine(Component& owner, Routine r) {
    if (!r) return 0;
    if (!owner.object_ || !owner.object_->activeInTree_ || owner.destroyQueued_) {
        log::Warning("routine not started: {} on \"{}\" is inactive", owner.typeName(),
                     owner.object_ ? owner.object_->name_ : "");
        return 0;
    }
    // From here on routines_ answers for the coroutine frame, and CompactRoutines or the
    // destructor frees it. The owner's list is a second view, used for cancelling.
    Routine::Handle h = r.Release();
    auto& p = h.promise();
    p.world = this;
    p.owner = &owner;
    p.id = nextRoutineId_++;
    routines_.push_back(h);
    owner.routines_.push_back(h);
    const RoutineId id = p.id;
    // Runs at once up to the first wait, so the routine's effects can show before the caller has
    // its id.
    Resume(h);
    return id;
}

bool World::StartChildRoutine(Routine::Handle parent, Routine::Handle h) {
    auto& pp = parent.promise();
    if (!h) return false;
    // The parent's component is gone, so nothing could own the child; no list holds its frame yet,
    // so it is freed here.
    if (!pp.owner) {
        h.destroy();
        return false;
    }
    auto& p = h.promise();
    p.world = this;
    p.owner = pp.owner;
    p.id = nextRoutineId_++;
    p.parent = pp.id;
    routines_.push_back(h);
    pp.owner->routines_.push_back(h);
    // Set before the child runs. If the child ends at once, Resume leaves the parent alone because
    // it is still running, and the check below lets it go on.
    pp.wait = WaitKind::Child;
    pp.child = p.id;
    Resume(h);
    if (h.done()) {
        pp.wait = WaitKind::Ready;
        return false; // finished at once: the parent goes on without suspending
    }
    return true;
}

void World::BeginWait(Routine::promise_type& p, WaitKind kind, double seconds) {
    p.wait = kind;
    // Physics waits store a tick number, the others a frame number. A wait of 0.5 s begun at game
    // time 2 is due at 2.5; even one of 0 s lasts until a later frame, because ResumeRoutines
    // compares this number first.
    p.sinceFrame = kind == WaitKind::PhysicsTick ? physicsTicks_ : time_.frameCount;
    if (kind == WaitKind::GameSeconds) p.until = time_.time + seconds;
    if (kind == WaitKind::RealSeconds) p.until = time_.unscaledTime + seconds;
}

void World::Resume(Routine::Handle h) {
    auto& p = h.promise();
    // The running flag turns away a resume from inside the routine's own body, which a coroutine
    // does not allow.
    if (p.cancelled || p.running || h.done()) return;
    p.running = true;
    p.wait = WaitKind::Ready;
    h.resume();
    p.running = false;
    if (h.done() && p.parent && !p.cancelled) {
        // The parent is looked up by id, as its frame may have been freed since. It goes on only
        // if it still waits for this very child, and its own end then wakes its parent in turn.
        for (size_t i = 0; i < routines_.size(); ++i) {
            Routine::Handle parent = routines_[i];
            auto& pp = parent.promise();
            if (pp.id == p.parent) {
                if (pp.wait == WaitKind::Child && pp.child == p.id && !pp.cancelled && !pp.running)
                    Resume(parent);
                break;
            }
        }
    }
}

void World::ResumeRoutines(WaitKind kind) {
    // Routines started during the pass are appended beyond n and wait for the next one.
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        Routine::Handle h = routines_[i];
        auto& p = h.promise();
        if (p.cancelled || p.running || h.done()) continue;
        bool ready = false;
        switch (kind) {
        case WaitKind::PhysicsTick:
            ready = p.wait == WaitKind::PhysicsTick && physicsTicks_ > p.sinceFrame;
            break;
        case WaitKind::EndOfFrame:
            ready = p.wait == WaitKind::EndOfFrame;
            break;
        default: // the frame pass resumes every frame-based wait
            // A wait begun in frame 10 is first looked at in frame 11, even if it began before
            // that frame's pass.
            if (time_.frameCount <= p.sinceFrame) break;
            switch (p.wait) {
            case WaitKind::GameSeconds:
                ready = time_.time >= p.until;
                break;
            case WaitKind::RealSeconds:
                ready = time_.unscaledTime >= p.until;
                break;
            case WaitKind::NextFrame:
                ready = true;
                break;
            case WaitKind::Until:
                ready = !p.predicate || p.predicate();
                break;
            // Child waits end up here too: the end of the child wakes the parent through Resume.
            default:
                break;
            }
        }
        if (ready) Resume(h);
    }
}

void World::StopRoutine(Component& owner, RoutineId id) {
    if (id == 0) return;
    // Cancels the routine and every routine it is waiting on.
    for (Routine::Handle h : owner.routines_) {
        auto& p = h.promise();
        if (p.id == id && !p.cancelled) {
            // Just marked, since the routine may be the one calling; CompactRoutines frees it once
            // it is no longer running.
            p.cancelled = true;
            // A child has the same owner as its parent, so its id is found in the same list.
            if (p.wait == WaitKind::Child) StopRoutine(owner, p.child);
        }
    }
}

void World::StopAllRoutines(Component& owner) {
    for (Routine::Handle h : owner.routines_) h.promise().cancelled = true;
}

void World::CompactRoutines() {
    size_t w = 0;
    for (size_t r = 0; r < routines_.size(); ++r) {
        Routine::Handle h = routines_[r];
        auto& p = h.promise();
        // A routine still marked running is kept, because destroying a coroutine that is not
        // suspended is undefined behaviour.
        if ((p.cancelled || h.done()) && !p.running) {
            if (p.owner) std::erase(p.owner->routines_, h);
            h.destroy();
        } else {
            routines_[w++] = h;
        }
    }
    routines_.resize(w);
}

// ---------------------------------------------------------------- scenes

bool World::LoadSceneAsync(std::string_view name) {
    if (!content_->HasScene(name)) {
        log::Error("scene \"{}\" is not in the content registry", name);
        return false;
    }
    // The load waits for the Load phase of a Step, so hooks running now keep their objects. A
    // second request before then replaces the first.
    pendingScene_ = std::string(name);
    return true;
}

void World::UnloadScenes(int keep) {
    for (WorldSystem* s : systemOrder_) s->OnBeforeSceneUnload(activeScene_);
    // Roots go at once, not through the queue, and take their children along. Negative scene
    // numbers are spared.
    for (size_t i = 0; i < objects_.size(); ++i)
        if (SceneObject* o = objects_[i]; o && !o->parent_ && o->scene_ >= 0 && o->scene_ != keep)
            DestroyNow(*o);
}

void World::DiscardTree(SceneObject& root) {
    // Never activated: no hooks run.
    DestroyNow(root);
}

bool World::LoadSceneNow(std::string_view name) {
    std::vector<LoadError> errors;
    std::vector<SceneObject*> roots;
    const int id = nextScene_++;
    // Built aside first: a broken scene never replaces the open one.
    ++building_;
    const bool ok = content_->BuildScene(name, id, roots, errors);
    --building_;
    if (!ok) {
        for (const LoadError& e : errors) log::Error("{}", e.Format());
        return false;
    }
    // Old and new objects exist side by side here and are told apart by id. activeScene_ changes
    // after this, so systems are told the old number, and before activation, so objects made
    // without a parent in OnCreate land in the new scene.
    UnloadScenes(id);
    activeScene_ = id;
    activeSceneName_ = std::string(name);
    for (SceneObject* r : roots) ActivateTree(*r);
    // Systems hear of the scene before the sceneLoaded listeners. Its objects are active by now,
    // but their OnStart waits for the next RunStarts.
    for (size_t i = 0; i < systemOrder_.size(); ++i) systemOrder_[i]->OnSceneLoaded(activeScene_);
    sceneLoaded.Invoke(activeSceneName_);
    return true;
}

void World::FinishSceneLoad() {
    if (pendingScene_.empty()) return;
    // Cleared before loading, so that a hook asking for another scene meanwhile is heard in the
    // next frame instead of being wiped out.
    const std::string name = std::move(pendingScene_);
    pendingScene_.clear();
    LoadSceneNow(name);
}

// ---------------------------------------------------------------- systems

uint32_t detail::NextSystemKey() {
    // Atomic, so two threads asking at once get different keys. Keys count up from 0 because
    // AddSystem uses them as indices.
    static std::atomic<uint32_t> next{0};
    return next++;
}

void World::AddSystem(std::type_index type, uint32_t key, std::unique_ptr<WorldSystem> s) {
    s->world_ = this;
    systemOrder_.push_back(s.get());
    // This reference stays good after s is moved: systems_ owns the system, while the other two
    // lists hold plain pointers.
    WorldSystem& added = *s;
    if (key >= systemsByKey_.size()) systemsByKey_.resize(key + 1, nullptr);
    systemsByKey_[key] = s.get();
    systems_[type] = std::move(s);
    // Until the next Step sorts the list, the new system runs last. OnAttached comes at the end,
    // when the system is already entered everywhere.
    systemsDirty_ = true;
    added.OnAttached();
}

// ---------------------------------------------------------------- frame

void World::TimePhase(Phase p, std::chrono::steady_clock::time_point& t0) {
    const auto t1 = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
    profile_.lastMs[int(p)] = ms;
    // A moving average that takes in a twentieth of the difference: an average of 2 ms and a phase
    // of 4 ms give 2.1.
    profile_.averageMs[int(p)] += (ms - profile_.averageMs[int(p)]) * 0.05;
    t0 = t1;
}

// A pass's own cost is the miss on each component's first bytes (vtable pointer, started flag),
// and the hook's first is on its object. So the pass asks for both a few entries ahead, the
// object from the list's copy of the component's pointer: no wait on the component for it.
template <void (Component::*Hook)()>
void World::RunHookPass(int hook) {
    constexpr size_t kAhead = 16;
    std::vector<Component*>& list = hookLists_[size_t(hook)];
    const std::vector<SceneObject*>& objects = hookObjects_[size_t(hook)];
    const size_t n = list.size(); // what goes live during the pass waits for the next one
    // The two lists are kept the same length; a resting entry is passed over on its object
    // entry alone.
    for (size_t i = 0; i < n; ++i) {
        if (i + kAhead < n)
            if (const SceneObject* o = objects[i + kAhead]; o && !Resting(o)) {
                const char* c = reinterpret_cast<const char*>(list[i + kAhead]);
                __builtin_prefetch(c);
                __builtin_prefetch(c + 64);
                __builtin_prefetch(o);
                __builtin_prefetch(reinterpret_cast<const char*>(o) + 64);
            }
        if (Resting(objects[i])) continue;
        // Holes are null here, and a live component whose OnStart has not run yet is passed over.
        if (Component* c = list[i]; c && c->started_) (c->*Hook)();
    }
}

void World::RunPhysicsTicks() {
    const float frameDelta = time_.deltaTime;
    // Leftover time carries over: with a step of 0.02 s, a frame of 0.05 s runs two ticks and
    // leaves 0.01. The 1e-9 below lets a tick run when rounding leaves the sum a hair short.
    accumulator_ += frameDelta;
    int steps = 0;
    const double fixed = time_.fixedDeltaTime;
    while (accumulator_ + 1e-9 >= fixed && steps < time_.maxPhysicsStepsPerFrame) {
        accumulator_ -= fixed;
        ++steps;
        ++physicsTicks_;
        time_.inPhysicsTick = true;
        // Hooks and routines that read deltaTime during a tick see the fixed step; the frame's own
        // value is put back after the loop.
        time_.deltaTime = time_.fixedDeltaTime;
        time_.fixedTime += fixed;
        RunStarts(); // what went live in the previous tick's reports
        RunHookPass<&Component::OnPhysicsTick>(2);
        ResumeRoutines(WaitKind::PhysicsTick);
        RunStarts(); // a bullet spawned by a physics tick starts before its first contact
        for (size_t i = 0; i < systemOrder_.size(); ++i) systemOrder_[i]->OnPhysicsStep(time_.fixedDeltaTime);
        time_.inPhysicsTick = false;
    }
    // Kept, the backlog would make slow frames owe ever more ticks and grow slower still.
    if (steps == time_.maxPhysicsStepsPerFrame && accumulator_ >= fixed) accumulator_ = 0; // drop the backlog
    time_.deltaTime = frameDelta;
    profile_.physicsStepsLastFrame = steps;
}

void World::Step(float realSeconds) {
    using Clock = std::chrono::steady_clock;
    const auto frameStart = Clock::now();
    auto t0 = frameStart;
    if (systemsDirty_) {
        // Stable, so systems of equal order run as they were added. Sorting happens before the
        // phases, which therefore do not see the list reordered midway.
        std::stable_sort(systemOrder_.begin(), systemOrder_.end(),
                         [](WorldSystem* a, WorldSystem* b) { return a->order() < b->order(); });
        systemsDirty_ = false;
    }
    if (realSeconds < 0) realSeconds = 0;
    time_.unscaledDeltaTime = realSeconds;
    // With a limit of 0.1 and a scale of 0.5, a frame of 0.5 s moves game time by 0.05 and
    // unscaledTime by the full 0.5.
    time_.deltaTime = std::min(realSeconds, time_.maxDeltaTime) * time_.timeScale;
    time_.time += time_.deltaTime;
    time_.unscaledTime += realSeconds;
    ++time_.frameCount;

    phase_ = Phase::Load;
    // Comes first, so that a new scene's objects take part in the whole frame.
    FinishSceneLoad();
    TimePhase(Phase::Load, t0);

    phase_ = Phase::Input;
    input_->BeginFrame();
    for (size_t i = 0; i < systemOrder_.size(); ++i) systemOrder_[i]->OnInput();
    TimePhase(Phase::Input, t0);

    phase_ = Phase::Start;
    RunStarts();
    TimePhase(Phase::Start, t0);

    phase_ = Phase::Physics;
    RunPhysicsTicks();
    TimePhase(Phase::Physics, t0);

    phase_ = Phase::Tick;
    RunStarts(); // went live during physics
    RunHookPass<&Component::OnTick>(0);
    // Ready has no case of its own in ResumeRoutines, so it selects the frame-based waits; they go
    // on after OnTick and before OnUpdate.
    ResumeRoutines(WaitKind::Ready);
    for (size_t i = 0; i < systemOrder_.size(); ++i) systemOrder_[i]->OnUpdate(time_.deltaTime);
    TimePhase(Phase::Tick, t0);

    phase_ = Phase::Late;
    RunHookPass<&Component::OnLateTick>(1);
    for (size_t i = 0; i < systemOrder_.size(); ++i) systemOrder_[i]->OnLateUpdate(time_.deltaTime);
    TimePhase(Phase::Late, t0);

    phase_ = Phase::Render;
    for (size_t i = 0; i < systemOrder_.size(); ++i) systemOrder_[i]->OnRender();
    TimePhase(Phase::Render, t0);

    phase_ = Phase::End;
    ResumeRoutines(WaitKind::EndOfFrame);
    // End-of-frame routines may still queue destruction, and destruction cancels routines and
    // makes holes, so both clean-ups follow it. No hook pass is running, so entries may move.
    FlushDestroyed();
    CompactRoutines();
    CompactHooks();
    TimePhase(Phase::End, t0);
    profile_.lastFrameMs = std::chrono::duration<double, std::milli>(Clock::now() - frameStart).count();
    if (stepCheck_) {
        const std::vector<std::string> faults = Validate();
        if (!faults.empty()) stepCheck_(*this, faults);
    }
}

// ---------------------------------------------------------------- application

void World::NotifyPause(bool paused) {
    // The input tap hears first, then the systems, then live components. The loops read sizes on
    // each turn, since a handler may add to the lists.
    if (InputTap* tap = input_->tap()) tap->OnPause(paused);
    for (size_t i = 0; i < systemOrder_.size(); ++i) systemOrder_[i]->OnAppPause(paused);
    for (size_t i = 0; i < objects_.size(); ++i) {
        SceneObject* o = objects_[i];
        if (!o || o->isTemplate() || !o->activeInTree_) continue;
        for (size_t k = 0; k < o->components_.size(); ++k)
            if (o->components_[k]->live_) o->components_[k]->OnAppPause(paused);
    }
}

void World::NotifyQuit() {
    // Unlike a pause, quitting is told to live components alone, not to the tap or the systems.
    for (size_t i = 0; i < objects_.size(); ++i) {
        SceneObject* o = objects_[i];
        if (!o || o->isTemplate() || !o->activeInTree_) continue;
        for (size_t k = 0; k < o->components_.size(); ++k)
            if (o->components_[k]->live_) o->components_[k]->OnAppQuit();
    }
}

} // namespace strat

namespace strat {
int World::LayerNamed(std::string_view name) const {
    // Layer 0 has a fixed name, which SetLayerName refuses to change. An unknown name gives -1.
    if (name == "Default") return 0;
    for (int i = 0; i < 32; ++i)
        if (layerNames_[i] == name) return i;
    return -1;
}
std::string World::LayerName(int layer) const {
    if (layer < 0 || layer >= 32) return {};
    if (layer == 0) return "Default";
    return layerNames_[layer];
}
void World::SetLayerName(int layer, std::string name) {
    // Layer 0 and numbers outside 1 to 31 are ignored without a report.
    if (layer > 0 && layer < 32) layerNames_[layer] = std::move(name);
}
} // namespace strat
