// World::Validate: the whole-world consistency check that test builds run after every step.
// It reads only; it allocates only to report a fault.
#include "engine/core/World.h"

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace strat {
namespace {
bool Near(float a, float b) { return std::fabs(a - b) <= 1e-4f * (1.0f + std::fabs(a) + std::fabs(b)); }
bool NearMat(const Mat4& a, const Mat4& b) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!Near(a[c][r], b[c][r])) return false;
    return true;
}
// The pointer itself is compared, so a slot that now holds some other object fails as well as an
// empty one.
bool Resolves(const Object& o) { return detail::ResolveHandle(o.handleSlot(), o.handleGeneration()) == &o; }
} // namespace

// Each broken rule adds its own message and checking goes on, so one bad link may show up as
// several faults. Paths are formatted only once a rule has failed.
void World::ValidateObject(const SceneObject& o, std::vector<std::string>& out) const {
    auto fault = [&](std::string_view what) { out.push_back(fmt::format("{}: {}", o.Path(), what)); };
    if (!Resolves(o)) fault("handle does not resolve to the object");
    if (o.castType() != kSceneObjectCastType) fault("cast type is not a scene object's");
    if (o.destroyQueued_) fault("destroyed but still listed");
    if (const SceneObject* p = o.parent_) {
        // The index is range-checked before it is used as a subscript. The parent's child list is
        // consulted only once the parent is known to be kept at its own index.
        if (p->worldIndex_ >= objects_.size() || objects_[p->worldIndex_] != p)
            fault("parent is not in the world");
        else if (o.siblingIndex_ >= p->children_.size() || p->children_[o.siblingIndex_] != &o)
            fault("not at its sibling index among its parent's children");
        if (p->scene_ != o.scene_) fault("scene differs from its parent's");
    }
    for (size_t k = 0; k < o.children_.size(); ++k) {
        const SceneObject* c = o.children_[k];
        // A child that is not kept at its own index gets this one fault, and its remaining checks
        // are skipped.
        if (c->worldIndex_ >= objects_.size() || objects_[c->worldIndex_] != c) {
            fault("a child is not in the world");
            continue;
        }
        // With each child's index checked against its place, none can be listed twice.
        if (c->siblingIndex_ != k)
            fault(fmt::format("child \"{}\" is listed away from its sibling index", c->name_));
        if (c->parent_ != &o) fault(fmt::format("child \"{}\" names another parent", c->name_));
    }
    const bool parentActive = o.parent_ ? o.parent_->activeInTree_ : true;
    // A root counts as having an active parent, and objects of the template scene are never
    // active. An object with its own flag set below an inactive parent must therefore read false
    // here.
    if (o.activeInTree_ != (parentActive && o.activeSelf_ && o.scene_ != kTemplateScene))
        fault("active-in-tree flag disagrees with its parent and own flag");

    // Staleness has to reach down the tree: a clean child under a stale parent would keep serving
    // a pose built from the parent's old one.
    if (o.parent_ && o.parent_->poseDirty_ && !o.poseDirty_) fault("cached pose clean under a stale parent");
    if (!o.poseDirty_) {
        // Recomputed from the parent's cache, which this same pass checks in its turn.
        const SceneObject* p = o.parent_;
        const Vec3& lp = o.localPosition_;
        const Quat& lq = o.localRotation_;
        const Mat4 local =
            glm::translate(Mat4(1), lp) * glm::mat4_cast(lq) * glm::scale(Mat4(1), o.localScale_);
        const Quat q = p ? p->worldRotation_ * lq : lq;
        // This product goes component by component, so shear from a rotated child under an
        // unevenly scaled parent appears only in the matrix.
        const Vec3 s = p ? p->worldScale_ * o.localScale_ : o.localScale_;
        // Rotation and scale are composed as the cache composes them: equal to the bit. The
        // matrix is only checked where it is built (and its parent's with it).
        if (!o.matrixDirty_ && (!p || !p->matrixDirty_)) {
            const Mat4 m = p ? p->worldMatrix_ * local : local;
            if (!NearMat(m, o.worldMatrix_)) fault("cached world matrix differs from the recomputed one");
        }
        // The position is checked by whichever route is at hand: directly for a root, through the
        // parent's matrix when that is built, or through a matrix made here when the parent is a
        // root. Under a deeper parent with an unbuilt matrix it stays true and goes unchecked. In
        // the third case the allowance grows with distance, for example 0.05 at 500 units from the
        // origin.
        bool posOk = true;
        if (!p)
            posOk = o.worldPosition_ == lp;
        else if (!p->matrixDirty_)
            posOk = glm::length(Vec3(p->worldMatrix_ * Vec4(lp, 1)) - o.worldPosition_) <= 1e-4f;
        else if (!p->parent_) { // a root's matrix is its local one, often never built
            const Mat4 pm = glm::translate(Mat4(1), p->localPosition_) * glm::mat4_cast(p->localRotation_) *
                            glm::scale(Mat4(1), p->localScale_);
            // Composed another way than the cache does: allow for rounding far from the origin.
            posOk = glm::length(Vec3(pm * Vec4(lp, 1)) - o.worldPosition_) <=
                    1e-4f * std::max(1.0f, glm::length(o.worldPosition_));
        }
        if (!posOk || q != o.worldRotation_ || s != o.worldScale_)
            fault("cached world pose differs from the recomputed one");
    }

    for (const auto& cp : o.components_) {
        const Component& c = *cp;
        auto cfault = [&](std::string_view what) { fault(fmt::format("{}: {}", c.typeName(), what)); };
        if (!Resolves(c)) cfault("handle does not resolve to the component");
        if (c.object_ != &o) cfault("names another object");
        if (!c.type_ || c.castType() != c.type_->id) cfault("cast type differs from its component type");
        // Together with the next check this ties live_ to created, enabled and active in both
        // directions. The one exception is a component that is queued for destruction, or whose
        // object is: it may already be dormant.
        if (c.live_ && (!c.created_ || !c.enabled_ || !o.activeInTree_))
            cfault("live while not created, enabled and active");
        if (!c.live_ && c.created_ && c.enabled_ && o.activeInTree_ && !c.destroyQueued_ && !o.destroyQueued_)
            cfault("created, enabled and active but not live");
        // Bit k of the mask asks for a place in hook list k, so a mask of 5 means lists 0 and 2.
        // Without a type the mask is 0 and the component may be in no list.
        const uint32_t hooks = c.type_ ? c.type_->hooks : 0;
        for (int k = 0; k < 3; ++k) {
            const int32_t at = c.hookIndex_[k];
            // A negative index means not listed. It must be ruled out before the conversion to
            // size_t, and the range before the subscript.
            const bool listed = at >= 0 && size_t(at) < hookLists_[k].size() && hookLists_[k][at] == &c;
            if (c.live_ && (hooks & (1u << k)) && !listed)
                cfault(fmt::format("live but missing from hook list {}", k));
            if ((!c.live_ || !(hooks & (1u << k))) && at >= 0)
                cfault(fmt::format("listed in hook list {} while it must not be", k));
            if (at >= 0 && !listed) cfault(fmt::format("hook index {} points at another entry", k));
            // hookObjects_ runs parallel to the hook list. The lowest bit of its pointers is
            // masked off before comparing, so an entry matches whether or not that bit is set.
            if (listed && (size_t(at) >= hookObjects_[k].size() ||
                           (reinterpret_cast<uintptr_t>(hookObjects_[k][size_t(at)]) & ~uintptr_t(1)) !=
                               reinterpret_cast<uintptr_t>(&o)))
                cfault(fmt::format("hook list {} names another object beside it", k));
        }
        if (c.noticed_ && !c.live_) cfault("systems still list it while dormant");
        const uint32_t type = c.castType();
        // The cast type doubles as the subscript into byType_, so both it and the component's
        // place are range-checked before the entry is read.
        const bool indexed = type < byType_.size() && c.typeIndex_ < byType_[type].items.size() &&
                             byType_[type].items[c.typeIndex_] == &c;
        if (o.isTemplate() ? c.typeIndex_ != UINT32_MAX : !indexed)
            cfault(o.isTemplate() ? "a template's component is in the find index"
                                  : "missing from the find index");
        // A live component is either started or waiting in the start queue, not both and not
        // neither; the two checks cover one side each.
        if (c.started_ && c.startQueued_) cfault("started but still queued to start");
        if (c.live_ && !c.started_ && !c.startQueued_) cfault("live, not started and not queued to start");
    }
}

// Lists and objects are compared in both directions. The object pass proves that each index a
// component holds leads back to it and tallies those claims; equal totals then leave no room for
// entries nobody claims. An empty result means no rule failed.
std::vector<std::string> World::Validate() const {
    std::vector<std::string> out;
    size_t listedFromObjects[3] = {0, 0, 0};
    size_t queuedFromObjects = 0;
    size_t indexedFromObjects = 0;
    size_t inPlay = 0;
    size_t freeSlots = 0;
    for (size_t i = 0; i < objects_.size(); ++i) {
        const SceneObject* o = objects_[i];
        // Empty slots stay in the array and are tallied here, to be matched with the free list
        // further down.
        if (!o) {
            ++freeSlots;
            continue;
        }
        if (o->worldIndex_ != i)
            out.push_back(fmt::format("{}: world index {} but kept at {}", o->Path(), o->worldIndex_, i));
        if (o->world_ != this) out.push_back(fmt::format("{}: belongs to another world", o->Path()));
        ValidateObject(*o, out);
        inPlay += o->activeInTree_;
        for (const auto& c : o->components_) {
            for (int k = 0; k < 3; ++k) listedFromObjects[k] += c->hookIndex_[k] >= 0;
            queuedFromObjects += c->startQueued_;
            indexedFromObjects += c->typeIndex_ != UINT32_MAX;
        }
    }
    // Every object hangs below a root; one that cannot be reached from a root sits on a cycle.
    size_t reached = 0;
    // The stack is a member, so its storage carries over between calls; two validations of one
    // world must not overlap.
    std::vector<const SceneObject*>& stack = validateStack_;
    stack.clear();
    for (const SceneObject* o : objects_)
        if (o && !o->parent_) stack.push_back(o);
    // The bound ends the walk if child lists name objects more than once: with 5 slots it stops
    // after the sixth visit.
    while (!stack.empty() && reached <= objects_.size()) {
        const SceneObject* o = stack.back();
        stack.pop_back();
        ++reached;
        for (const SceneObject* c : o->children_)
            if (c->parent_ == o) stack.push_back(c);
    }
    stack.clear();
    // With 10 slots, 1 of them free, and two objects that are each other's parent, 7 are reached
    // out of 9 and the difference is reported.
    if (reached != objects_.size() - freeSlots)
        out.push_back(fmt::format("{} objects reachable from roots, {} in the world (a parent cycle?)",
                                  reached, objects_.size() - freeSlots));
    if (freeSlots != freeObjectSlots_.size())
        out.push_back(
            fmt::format("{} empty object slots but {} on the free list", freeSlots, freeObjectSlots_.size()));
    for (size_t slot : freeObjectSlots_)
        if (slot >= objects_.size() || objects_[slot])
            out.push_back(fmt::format("free object slot {} is in use", slot));
    // Entries the objects do not account for are stale: counted, not dereferenced.
    for (int k = 0; k < 3; ++k) {
        const size_t entries =
            size_t(std::count_if(hookLists_[k].begin(), hookLists_[k].end(), [](Component* c) { return c; }));
        if (entries != listedFromObjects[k])
            out.push_back(fmt::format("hook list {} holds {} components, the objects list {}", k, entries,
                                      listedFromObjects[k]));
        // Null entries are holes, and hookFirstHole_ is only a lower bound for the first one. For
        // A, null, B, null the count must be 2, and a stored first hole of 0 or 1 passes while 2
        // does not.
        const size_t holes = hookLists_[k].size() - entries;
        const size_t first =
            size_t(std::find(hookLists_[k].begin(), hookLists_[k].end(), nullptr) - hookLists_[k].begin());
        if (holes != hookHoleCount_[k] || (holes && first < hookFirstHole_[k]))
            out.push_back(fmt::format("hook list {} has {} holes from {}, counted {} from {}", k, holes,
                                      first, hookHoleCount_[k], hookFirstHole_[k]));
    }
    if (inPlay != inPlay_)
        out.push_back(fmt::format("{} objects active in the tree, {} counted in play", inPlay, inPlay_));
    size_t indexed = 0;
    for (const ByType& entry : byType_) indexed += entry.items.size();
    if (indexed != indexedFromObjects)
        out.push_back(
            fmt::format("find index holds {} components, the objects list {}", indexed, indexedFromObjects));
    // The start queue may hold null entries as well, so only the real ones are compared with the
    // flags.
    const size_t queued =
        size_t(std::count_if(startQueue_.begin(), startQueue_.end(), [](Component* c) { return c; }));
    if (queued != queuedFromObjects)
        out.push_back(
            fmt::format("start queue holds {} components, {} are marked queued", queued, queuedFromObjects));
    if (!startSnapshot_.empty() && phase_ != Phase::Start && phase_ != Phase::Physics &&
        phase_ != Phase::Tick)
        out.push_back("start snapshot left over outside a start pass");
    return out;
}

} // namespace strat
