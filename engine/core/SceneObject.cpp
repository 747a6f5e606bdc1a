#include "engine/core/SceneObject.h"

#include "engine/core/World.h"

#include <glm/gtc/matrix_transform.hpp>

namespace strat {

SceneObject::SceneObject(World& world, std::string name, int scene)
    : world_(&world), name_(std::move(name)), scene_(scene) {
    activeInTree_ = scene != kTemplateScene;
}

SceneObject::~SceneObject() = default;

void SceneObject::SetActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    world_->OnActiveChanged(*this);
}

void SceneObject::RefreshActive(bool parentActive) {
    activeInTree_ = parentActive && activeSelf_ && scene_ != kTemplateScene;
    for (SceneObject* c : children_) c->RefreshActive(activeInTree_);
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
    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent_) {
        parent_->children_.push_back(this);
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
    ++poseVersion_;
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

int SceneObject::siblingIndex() const {
    if (!parent_) return 0;
    const auto& c = parent_->children_;
    return static_cast<int>(std::find(c.begin(), c.end(), this) - c.begin());
}

std::string SceneObject::Path() const {
    std::string p = parent_ ? parent_->Path() : std::string();
    return p + "/" + name_;
}

// ---- transform ----
Vec3 SceneObject::position() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}
Quat SceneObject::rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }
Vec3 SceneObject::worldScale() const { return parent_ ? parent_->worldScale() * localScale_ : localScale_; }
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

Mat4 SceneObject::localToWorld() const {
    Mat4 local = glm::translate(Mat4(1), localPosition_) * glm::mat4_cast(localRotation_) *
                 glm::scale(Mat4(1), localScale_);
    return parent_ ? parent_->localToWorld() * local : local;
}
Mat4 SceneObject::worldToLocal() const { return glm::inverse(localToWorld()); }

Vec3 SceneObject::TransformPoint(const Vec3& p) const {
    const Vec3 local = localPosition_ + localRotation_ * (localScale_ * p);
    return parent_ ? parent_->TransformPoint(local) : local;
}
Vec3 SceneObject::InverseTransformPoint(const Vec3& p) const {
    const Vec3 inParent = parent_ ? parent_->InverseTransformPoint(p) : p;
    const Vec3 unrotated = glm::inverse(localRotation_) * (inParent - localPosition_);
    return Vec3(localScale_.x != 0 ? unrotated.x / localScale_.x : 0,
                localScale_.y != 0 ? unrotated.y / localScale_.y : 0,
                localScale_.z != 0 ? unrotated.z / localScale_.z : 0);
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
    c->type_ = &type;
    Component& ref = *c;
    components_.push_back(std::move(c));
    world_->OnComponentAttached(ref);
}

} // namespace strat
