#include "engine/core/SceneObject.h"

#include "engine/core/World.h"

#include <glm/gtc/matrix_transform.hpp>

namespace strat {

SceneObject::SceneObject(World& world, std::string name, int scene)
    : world_(&world), scene_(scene), name_(std::move(name)) {
    castType_ = kSceneObjectCastType;
    activeInTree_ = scene != kTemplateScene;
}

SceneObject::~SceneObject() = default;

void SceneObject::SetActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    TouchTree();
    world_->OnActiveChanged(*this);
}

void SceneObject::RefreshActive(bool parentActive) {
    activeInTree_ = parentActive && activeSelf_ && scene_ != kTemplateScene;
    if (children_.empty()) return;
    // A stack, not recursion: trees may be deeper than the thread's stack. No hooks run here.
    std::vector<SceneObject*>& stack = world_->activeStack_;
    const size_t base = stack.size();
    for (SceneObject* c : children_) stack.push_back(c);
    while (stack.size() > base) {
        SceneObject* o = stack.back();
        stack.pop_back();
        o->activeInTree_ = o->parent_->activeInTree_ && o->activeSelf_ && o->scene_ != kTemplateScene;
        for (SceneObject* c : o->children_) stack.push_back(c);
    }
}

SceneObject* SceneObject::root() {
    SceneObject* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

void SceneObject::SetParent(SceneObject* parent, bool keepWorldPose) {
    if (parent == parent_ || parent == this) return;
    if (parent && parent->IsChildOf(this)) return; // would make a cycle
    const Vec3 wp = position();
    const Quat wr = rotation();
    const Vec3 ws = worldScale();
    if (parent_) parent_->RemoveChild(*this);
    parent_ = parent;
    MarkPoseChanged();
    if (parent_) {
        parent_->AddChild(*this);
        if (scene_ != parent_->scene_) {
            // A child lives in its parent's scene.
            struct Walk {
                static void Set(SceneObject& o, int s) {
                    o.scene_ = s;
                    for (SceneObject* c : o.children_) Set(*c, s);
                }
            };
            Walk::Set(*this, parent_->scene_);
        }
    }
    if (keepWorldPose) {
        SetPosition(wp);
        SetRotation(wr);
        if (parent_) {
            const Vec3 ps = parent_->worldScale();
            localScale_ =
                Vec3(ps.x != 0 ? ws.x / ps.x : 0, ps.y != 0 ? ws.y / ps.y : 0, ps.z != 0 ? ws.z / ps.z : 0);
        } else {
            localScale_ = ws;
        }
    }
    LocalPoseChanged();
    world_->OnParentChanged(*this);
}

SceneObject* SceneObject::Find(std::string_view path) const {
    const SceneObject* o = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            o = o->parent_;
            if (!o) return nullptr;
            continue;
        }
        const SceneObject* next = nullptr;
        for (SceneObject* c : o->children_)
            if (c->name_ == part && !c->destroyQueued_) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        o = next;
    }
    return const_cast<SceneObject*>(o);
}

SceneObject* SceneObject::FindDescendant(std::string_view name) const {
    for (SceneObject* c : children_) {
        if (c->name_ == name) return c;
        if (SceneObject* d = c->FindDescendant(name)) return d;
    }
    return nullptr;
}

bool SceneObject::IsChildOf(const SceneObject* ancestor) const {
    for (const SceneObject* o = this; o; o = o->parent_)
        if (o == ancestor) return true;
    return false;
}

int SceneObject::siblingIndex() const { return parent_ ? static_cast<int>(siblingIndex_) : 0; }

void SceneObject::TouchTree() {
    const uint64_t stamp = ++world_->treeStamps_;
    for (SceneObject* o = this; o; o = o->parent_) o->treeStamp_ = stamp;
}

void SceneObject::AddChild(SceneObject& c) {
    TouchTree();
    c.siblingIndex_ = static_cast<uint32_t>(children_.size());
    children_.push_back(&c);
}

void SceneObject::RemoveChild(SceneObject& c) {
    const size_t i = c.siblingIndex_;
    if (i >= children_.size() || children_[i] != &c) return;
    TouchTree();
    if (!keepChildOrder_) {
        children_[i] = children_.back();
        children_[i]->siblingIndex_ = static_cast<uint32_t>(i);
        children_.pop_back();
        return;
    }
    children_.erase(children_.begin() + static_cast<long>(i));
    for (size_t k = i; k < children_.size(); ++k) children_[k]->siblingIndex_ = static_cast<uint32_t>(k);
}

std::string SceneObject::Path() const {
    // Iterative: a deep chain must neither recurse nor copy the string per level.
    size_t length = 0;
    for (const SceneObject* o = this; o; o = o->parent_) length += o->name_.size() + 1;
    std::string p(length, '/');
    size_t end = length;
    for (const SceneObject* o = this; o; o = o->parent_) {
        end -= o->name_.size();
        p.replace(end, o->name_.size(), o->name_);
        --end; // the slash before it
    }
    return p;
}

// ---- transform ----
namespace {
Mat4 LocalMatrix(const Vec3& p, const Quat& q, const Vec3& s) {
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Mat4 m;
    m[0] = Vec4(1 - 2 * (yy + zz), 2 * (xy + wz), 2 * (xz - wy), 0) * s.x;
    m[1] = Vec4(2 * (xy - wz), 1 - 2 * (xx + zz), 2 * (yz + wx), 0) * s.y;
    m[2] = Vec4(2 * (xz + wy), 2 * (yz - wx), 1 - 2 * (xx + yy), 0) * s.z;
    m[3] = Vec4(p, 1);
    return m;
}
// Scratch for the walks below; they run no hooks, so one buffer serves every world. One per
// thread: poses may be cleaned on several (RefreshPoseShared).
std::vector<const SceneObject*>& Scratch() {
    thread_local std::vector<const SceneObject*> v;
    return v;
}
} // namespace

void SceneObject::MarkPoseChanged() {
    if (poseDirty_) return;
    poseDirty_ = true;
    ++worldPoseVersion_;
    // Children without children of their own (a unit's sight, a muzzle) are marked here; only
    // deeper subtrees take the stack.
    std::vector<const SceneObject*>* stack = nullptr;
    size_t base = 0;
    for (SceneObject* c : children_) {
        if (c->poseDirty_) continue;
        c->poseDirty_ = true;
        ++c->worldPoseVersion_;
        if (c->children_.empty()) continue;
        if (!stack) {
            stack = &Scratch();
            base = stack->size();
        }
        for (SceneObject* g : c->children_) stack->push_back(g);
    }
    if (!stack) return;
    while (stack->size() > base) {
        auto* o = const_cast<SceneObject*>(stack->back());
        stack->pop_back();
        if (o->poseDirty_) continue;
        o->poseDirty_ = true;
        ++o->worldPoseVersion_;
        for (SceneObject* c : o->children_) stack->push_back(c);
    }
}

void SceneObject::ComputePose() const {
    if (parent_) {
        const SceneObject& p = *parent_;
        // A root parent's matrix is its local one: the same numbers, without building and
        // storing the matrix (most parents are moved roots whose matrix nothing else reads).
        const Vec4 local(localPosition_, 1);
        if (p.matrixDirty_ && !p.parent_)
            worldPosition_ = Vec3(LocalMatrix(p.localPosition_, p.localRotation_, p.localScale_) * local);
        else
            worldPosition_ = Vec3(p.localToWorld() * local);
        worldRotation_ = p.worldRotation_ * localRotation_;
        worldScale_ = p.worldScale_ * localScale_;
    } else {
        worldPosition_ = localPosition_;
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
    }
    matrixDirty_ = true;
    // Published last: RefreshPoseShared reads the flag of objects that another thread may be
    // cleaning.
    __atomic_store_n(&poseDirty_, false, __ATOMIC_RELEASE);
}

bool SceneObject::RefreshPoseShared(uint16_t claim) const {
    if (!__atomic_load_n(&poseDirty_, __ATOMIC_ACQUIRE)) return true;
    // A stale pose is cleaned with its stale ancestors, and matrices on the way may be built:
    // all below one root, so the part holding the root is the only writer under it.
    const SceneObject* r = this;
    while (r->parent_) r = r->parent_;
    uint16_t held = __atomic_load_n(&r->poseClaim_, __ATOMIC_RELAXED);
    if (held != claim) {
        // Another part of this pass holds it; a hold left from an earlier pass is taken over.
        // (A pass number that came round again only sends objects to the single-thread pass.)
        if ((held ^ claim) < 0x100) return false;
        if (!__atomic_compare_exchange_n(&r->poseClaim_, &held, claim, false, __ATOMIC_ACQUIRE,
                                         __ATOMIC_RELAXED))
            return false;
    }
    RefreshPose();
    return true;
}

void SceneObject::BuildMatrix() const {
    // Ancestors' poses are clean here (Pose() ran); their matrices may not be built yet.
    std::vector<const SceneObject*>& chain = Scratch();
    const size_t base = chain.size();
    for (const SceneObject* o = this; o && o->matrixDirty_; o = o->parent_) chain.push_back(o);
    while (chain.size() > base) {
        const SceneObject* o = chain.back();
        chain.pop_back();
        const Mat4 local = LocalMatrix(o->localPosition_, o->localRotation_, o->localScale_);
        o->worldMatrix_ = o->parent_ ? o->parent_->worldMatrix_ * local : local;
        o->matrixDirty_ = false;
    }
}

void SceneObject::RefreshPose() const {
    if (!parent_ || !parent_->poseDirty_) {
        ComputePose();
        return;
    }
    // The stale part of the chain, recomputed from its top down.
    std::vector<const SceneObject*>& chain = Scratch();
    const size_t base = chain.size();
    for (const SceneObject* o = this; o && o->poseDirty_; o = o->parent_) chain.push_back(o);
    while (chain.size() > base) {
        chain.back()->ComputePose();
        chain.pop_back();
    }
}

void SceneObject::SetPosition(const Vec3& p) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}
void SceneObject::SetRotation(const Quat& q) {
    SetLocalRotation(parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : q);
}
void SceneObject::SetPositionAndRotation(const Vec3& p, const Quat& q) {
    SetPosition(p);
    SetRotation(q);
}
Vec3 SceneObject::eulerAngles() const { return math::ToEuler(rotation()); }
void SceneObject::SetEulerAngles(const Vec3& d) { SetRotation(math::Euler(d)); }
Vec3 SceneObject::localEulerAngles() const { return math::ToEuler(localRotation_); }
void SceneObject::SetLocalEulerAngles(const Vec3& d) { SetLocalRotation(math::Euler(d)); }
Vec3 SceneObject::forward() const { return rotation() * Vec3(0, 0, 1); }
Vec3 SceneObject::right() const { return rotation() * Vec3(1, 0, 0); }
Vec3 SceneObject::up() const { return rotation() * Vec3(0, 1, 0); }
void SceneObject::SetForward(const Vec3& dir) { SetRotation(math::LookRotation(dir)); }
void SceneObject::LookAt(const Vec3& target, const Vec3& worldUp) {
    const Vec3 d = target - position();
    if (glm::dot(d, d) > 1e-12f) SetRotation(math::LookRotation(d, worldUp));
}

Mat4 SceneObject::worldToLocal() const { return glm::inverse(localToWorld()); }

Vec3 SceneObject::TransformPoint(const Vec3& p) const { return Vec3(localToWorld() * Vec4(p, 1)); }

Vec3 SceneObject::InverseTransformPoint(const Vec3& p) const {
    // Level by level from the root, so that a zero scale on the way reads 0 instead of NaN.
    std::vector<const SceneObject*>& chain = Scratch();
    const size_t base = chain.size();
    for (const SceneObject* o = this; o; o = o->parent_) chain.push_back(o);
    Vec3 v = p;
    while (chain.size() > base) {
        const SceneObject& o = *chain.back();
        chain.pop_back();
        const Vec3 unrotated = glm::inverse(o.localRotation_) * (v - o.localPosition_);
        const Vec3& s = o.localScale_;
        v = Vec3(s.x != 0 ? unrotated.x / s.x : 0, s.y != 0 ? unrotated.y / s.y : 0,
                 s.z != 0 ? unrotated.z / s.z : 0);
    }
    return v;
}
Vec3 SceneObject::TransformDirection(const Vec3& d) const { return rotation() * d; }
Vec3 SceneObject::InverseTransformDirection(const Vec3& d) const { return glm::inverse(rotation()) * d; }

// ---- components ----
Component* SceneObject::AddComponentOfType(const ComponentType& type) {
    if (!type.create) return nullptr;
    auto c = type.create();
    Component* raw = c.get();
    AttachComponent(std::move(c), type);
    return raw;
}

void SceneObject::AttachComponent(std::unique_ptr<Component> c, const ComponentType& type) {
    c->object_ = this;
    c->world_ = world_;
    c->type_ = &type;
    c->castType_ = type.id;
    Component& ref = *c;
    components_.push_back(std::move(c));
    if (++componentsVersion_ == 0) componentsVersion_ = 1;
    TouchTree();
    world_->OnComponentAttached(ref);
}

} // namespace strat
