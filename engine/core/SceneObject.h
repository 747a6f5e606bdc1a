#pragma once
// An entity of a scene: name, tag, layer, active flag, parent and children, a transform and
// components. Owned by its World; created and destroyed only through it.
#include "engine/core/Arena.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace strat {

class World;
struct ComponentType;

// Scene ids: >= 0 for loaded scenes; these two are special.
constexpr int kKeptScene = -1;     // kept across scene loads
constexpr int kTemplateScene = -2; // stored templates: never active, never ticked

class SceneObject final : public Object {
public:
    ~SceneObject() override;

    World& world() const { return *world_; }
    int scene() const { return scene_; }
    bool isTemplate() const { return scene_ == kTemplateScene; }

    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string t) { tag_ = std::move(t); }
    bool CompareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void SetLayer(int l) { layer_ = l; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInTree() const { return activeInTree_; }
    void SetActive(bool on);
    bool destroyQueued() const { return destroyQueued_; }
    // Level geometry that never moves (physics and navigation bake it).
    bool isStatic() const { return static_; }
    void SetStatic(bool s) { static_ = s; }

    // ---- hierarchy ----
    SceneObject* parent() const { return parent_; }
    const ArenaVector<SceneObject*>& children() const { return children_; }
    // For holders of many interchangeable children (a pool's idle copies): a child that leaves
    // is replaced by the last one instead of closing the gap, so leaving costs the same at any
    // count. The order of the children is then arbitrary.
    void SetKeepChildOrder(bool keep) { keepChildOrder_ = keep; }
    SceneObject* root();
    // Keeps the world pose by default, as a designer expects when re-parenting.
    void SetParent(SceneObject* parent, bool keepWorldPose = true);
    // Child by relative path "A/B" (names), or null.
    SceneObject* Find(std::string_view path) const;
    SceneObject* FindDescendant(std::string_view name) const;
    bool IsChildOf(const SceneObject* ancestor) const;
    int siblingIndex() const;
    // Path from the scene root, "/Root/Child".
    std::string Path() const;

    // ---- transform ----
    // World poses are cached: a local change marks the object and its subtree, and the next
    // read recomputes the marked chain once, top-down, without recursion.
    const Vec3& localPosition() const { return localPosition_; }
    const Quat& localRotation() const { return localRotation_; }
    const Vec3& localScale() const { return localScale_; }
    void SetLocalPosition(const Vec3& p) {
        localPosition_ = p;
        LocalPoseChanged();
    }
    void SetLocalRotation(const Quat& q) {
        localRotation_ = q;
        LocalPoseChanged();
    }
    void SetLocalScale(const Vec3& s) {
        localScale_ = s;
        LocalPoseChanged();
    }
    Vec3 position() const { return Pose().worldPosition_; }
    Quat rotation() const { return Pose().worldRotation_; }
    // Per-axis product of the scales up the chain (ignores skew from rotated parents).
    Vec3 worldScale() const { return Pose().worldScale_; }
    void SetPosition(const Vec3& p);
    void SetRotation(const Quat& q);
    void SetPositionAndRotation(const Vec3& p, const Quat& q);
    Vec3 eulerAngles() const;
    void SetEulerAngles(const Vec3& degrees);
    Vec3 localEulerAngles() const;
    void SetLocalEulerAngles(const Vec3& degrees);
    Vec3 forward() const;
    Vec3 right() const;
    Vec3 up() const;
    void SetForward(const Vec3& dir);
    void LookAt(const Vec3& target, const Vec3& worldUp = {0, 1, 0});
    void Translate(const Vec3& worldDelta) { SetPosition(position() + worldDelta); }
    const Mat4& localToWorld() const {
        const SceneObject& o = Pose();
        if (matrixDirty_) BuildMatrix();
        return o.worldMatrix_;
    }
    Mat4 worldToLocal() const;
    Vec3 TransformPoint(const Vec3& p) const;
    Vec3 InverseTransformPoint(const Vec3& p) const;
    Vec3 TransformDirection(const Vec3& d) const;
    Vec3 InverseTransformDirection(const Vec3& d) const;
    // Bumped on every change of the local pose; lets systems skip unchanged objects.
    uint64_t poseVersion() const { return poseVersion_; }
    // Changes whenever the world pose may have changed: an own local change, a change of any
    // ancestor, a new parent. Systems keep the value they last saw and skip equal ones.
    uint64_t worldPoseVersion() const { return Pose().worldPoseVersion_; }
    // True while the cached world pose waits for a recompute (Validate, tests).
    bool worldPoseStale() const { return poseDirty_; }
    // For a pass that reads poses on several threads at once, while nothing moves or re-parents:
    // true once this object's pose is clean, cleaning it if it is stale and its root is free or
    // already held by `claim`, which then holds it; false, untouched, when another claim holds
    // the root (the caller leaves the object to a pass on one thread). A claim names one part
    // of a pass: the pass in the high byte (a new one each pass), the part in the low byte.
    bool RefreshPoseShared(uint16_t claim) const;
    // Changes whenever the shape of this object's subtree may have changed: children added or
    // removed, an active flag, components attached or removed, a component's enabled flag, a
    // destruction mark, anywhere at or below this object. Poses and fields do not count. Lets
    // systems that walk a subtree every frame (the UI layout) keep what the walk found.
    uint64_t treeStamp() const { return treeStamp_; }

    // ---- components ----
    template <class T, class... Args>
    T* AddComponent(Args&&... args);
    Component* AddComponentOfType(const ComponentType& type);
    const ArenaVector<std::unique_ptr<Component>>& components() const { return components_; }
    // Changes whenever a component is attached to or removed from this object (never 0).
    uint32_t componentsVersion() const { return componentsVersion_; }
    // Lookups by cast table (Object.h): integer compares, no dynamic_cast once a class is known.
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (!c->destroyQueued_)
                if (T* t = detail::Cast<T>(c.get())) return t;
        return nullptr;
    }
    // The component that is (or implements) a T, as a component.
    template <class T>
    Component* ComponentOf() const {
        for (const auto& c : components_)
            if (!c->destroyQueued_ && detail::Cast<T>(c.get())) return c.get();
        return nullptr;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (const auto& c : components_)
            if (!c->destroyQueued_)
                if (T* t = detail::Cast<T>(c.get())) out.push_back(t);
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInTree_ && !isTemplate()) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (SceneObject* c : children_)
            if (T* t = c->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInTree_ && !isTemplate()) return;
        GetComponents(out);
        for (SceneObject* c : children_) c->GetComponentsInChildren(out, includeInactive);
    }
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const {
        for (const SceneObject* o = this; o; o = o->parent_)
            if (includeInactive || o->activeInTree_ || o->isTemplate())
                if (T* t = o->GetComponent<T>()) return t;
        return nullptr;
    }

private:
    friend class World;
    friend class Component;      // SetEnabled touches the tree stamps
    friend struct ValidateProbe; // tests break the bookkeeping on purpose
    SceneObject(World& world, std::string name, int scene);
    void AttachComponent(std::unique_ptr<Component> c, const ComponentType& type);
    void RefreshActive(bool parentActive);
    void LocalPoseChanged() {
        ++poseVersion_;
        MarkPoseChanged();
    }
    // Marks this object and its subtree stale. A stale object's subtree is stale too (a read
    // cleans the ancestors first), so the walk stops at stale objects.
    void MarkPoseChanged();
    const SceneObject& Pose() const {
        if (poseDirty_) RefreshPose();
        return *this;
    }
    void RefreshPose() const;
    void ComputePose() const; // from the parent's clean pose
    // The matrix is built on first use after a change: most moved objects are roots whose
    // position, rotation and scale are read without it.
    void BuildMatrix() const;

    // Laid out by when it is read (the Object part takes the first 32 bytes). The first line
    // holds what the physics sync compares for every collider each step (parent, versions,
    // flags, layer), so a still object costs one line; the second the world and local position
    // and rotation with the local version, which the setters write; the third the scales. The
    // matrix, which most moved objects never build, and the rest come after.
    SceneObject* parent_ = nullptr;
    mutable uint64_t worldPoseVersion_ = 1;
    uint32_t componentsVersion_ = 1;
    int layer_ = 0;
    mutable bool poseDirty_ = true;
    mutable bool matrixDirty_ = true;
    bool activeSelf_ = true;
    bool activeInTree_ = true;
    bool destroyQueued_ = false;
    bool static_ = false;
    mutable uint16_t poseClaim_ = 0; // RefreshPoseShared's hold on this root
    mutable Quat worldRotation_{1, 0, 0, 0};
    mutable Vec3 worldPosition_{0};
    Vec3 localPosition_{0};
    Quat localRotation_{1, 0, 0, 0};
    uint64_t poseVersion_ = 0;
    mutable Vec3 worldScale_{1};
    Vec3 localScale_{1};
    ArenaVector<std::unique_ptr<Component>> components_;
    mutable Mat4 worldMatrix_{1}; // valid when !matrixDirty_ (and !poseDirty_)
    World* world_;
    int scene_;
    void AddChild(SceneObject& c);
    void RemoveChild(SceneObject& c);
    // New stamp on this object and every ancestor (a few levels: the walk is the cost).
    void TouchTree();
    ArenaVector<SceneObject*> children_;
    uint32_t siblingIndex_ = 0;  // place in the parent's children_
    bool keepChildOrder_ = true; // false: a leaving child's place goes to the last one
    size_t worldIndex_ = 0;
    uint64_t treeStamp_ = 0;
    std::string name_;
    std::string tag_ = "Untagged";
};

template <class T>
Object* PickOnObject(SceneObject& so) {
    if constexpr (std::is_same_v<T, SceneObject>)
        return &so;
    else
        return so.ComponentOf<T>();
}

// ---- Component lookups ----
template <class T>
T* Component::GetComponent() const {
    return object_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return object_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent(bool includeInactive) const {
    return object_->GetComponentInParent<T>(includeInactive);
}
template <class T>
void Component::GetComponents(std::vector<T*>& out) const {
    object_->GetComponents<T>(out);
}
template <class T>
void Component::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    object_->GetComponentsInChildren<T>(out, includeInactive);
}

} // namespace strat

#include "engine/core/ComponentType.h"

namespace strat {
template <class T, class... Args>
T* SceneObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    AttachComponent(std::move(c), ComponentType::Of<T>());
    return raw;
}
} // namespace strat
