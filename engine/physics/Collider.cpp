/*
 * Turns a collider's designer values and its object's pose into world-space geometry. Describe()
 * copies a concrete collider's fields into a ShapeDesc, and WorldShapeInto() applies position,
 * rotation and scale to it, so bounds() and the WorldShape forms share one set of scaling rules.
 * Meshes take another path: their world shape carries just a position, and GetTriangles() supplies
 * the surface. Enabling registers with the physics world, whose records attachedBody() reads while
 * proxy_ is a valid slot.
 */
#include "engine/physics/Collider.h"

#include "engine/core/ComponentType.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorldImpl.h"

#include <algorithm>

namespace strat {

using physics::ShapeKind;

void Collider::OnEnabled() { world().System<PhysicsWorld>().Register(*this); }

void Collider::OnDisabled() {
    // The null check lets a collider leave a world that has no physics system; OnDestroyed does
    // the same.
    if (auto* pw = world().FindSystem<PhysicsWorld>()) pw->Unregister(*this);
}

void Collider::OnDestroyed() {
    if (auto* pw = world().FindSystem<PhysicsWorld>()) pw->Forget(*this);
}

physics::ShapeGeo Collider::WorldShape(const Vec3& position, const Quat& rotation, const Vec3& scale) const {
    return WorldShapeOf(Describe(), position, rotation, scale);
}

physics::ShapeGeo Collider::WorldShapeOf(const ShapeDesc& d, const Vec3& position, const Quat& rotation,
                                         const Vec3& scale) {
    physics::ShapeGeo g;
    WorldShapeInto(d, position, rotation, scale, g);
    return g;
}

void Collider::WorldShapeInto(const ShapeDesc& d, const Vec3& position, const Quat& rotation,
                              const Vec3& scale, physics::ShapeGeo& g) {
    const Vec3 s = glm::abs(scale);
    // The centre uses the signed scale, so a mirrored object mirrors its offset, while the sizes
    // below use the absolute scale to stay non-negative.
    const Vec3 c = position + rotation * (scale * d.center);
    switch (d.kind) {
    case ShapeKind::Sphere:
        g.kind = ShapeKind::Sphere;
        g.center = c;
        g.axis[0] = Vec3(1, 0, 0);
        g.axis[1] = Vec3(0, 1, 0);
        g.axis[2] = Vec3(0, 0, 1);
        g.half = Vec3(0);
        g.radius = std::abs(d.radius) * std::max({s.x, s.y, s.z});
        g.segHalf = 0;
        return;
    case ShapeKind::Capsule: {
        // A direction outside 0 to 2 falls back to Y, which keeps the axis indices below in range.
        const int k = d.direction >= 0 && d.direction <= 2 ? d.direction : 1;
        const int k1 = (k + 1) % 3, k2 = (k + 2) % 3;
        const float r = std::abs(d.radius) * std::max(s[k1], s[k2]);
        g.kind = ShapeKind::Capsule;
        g.center = c;
        // A right-handed frame whose Y is the long axis (what Bullet's capsule expects).
        const glm::mat3 m = glm::mat3_cast(rotation);
        g.axis[0] = m[k2];
        g.axis[1] = m[k];
        g.axis[2] = m[k1];
        g.half = Vec3(0);
        g.radius = r;
        // Height includes the caps, so the radius comes off the half height. With radius 0.5,
        // height 2, direction Y and scale (1, 3, 2), r is 0.5 * 2 = 1 and segHalf is 2 * 3 * 0.5 -
        // 1 = 2. A capsule shorter than its own width clamps to 0 and acts as a sphere.
        g.segHalf = std::max(0.0f, std::abs(d.height) * s[k] * 0.5f - r);
        return;
    }
    case ShapeKind::Box:
        physics::PlaceBox(g, c, rotation, glm::abs(d.size * scale) * 0.5f);
        return;
    case ShapeKind::Mesh:
        break;
    }
    // Resets the whole record first, since `g` may still hold another shape's values.
    g = physics::ShapeGeo{};
    g.kind = ShapeKind::Mesh;
    g.center = position;
}

Bounds Collider::bounds() const {
    const SceneObject& o = object();
    if (Describe().kind == ShapeKind::Mesh) {
        std::vector<Vec3> v;
        std::vector<int> t;
        // The cast relies on Describe() returning Mesh for MeshCollider alone; a new mesh-like
        // collider must derive from it.
        static_cast<const MeshCollider*>(this)->GetTriangles(v, t);
        if (t.empty()) return Bounds{o.position(), o.position()};
        // Starts inverted, so the first vertex sets both corners. Only vertices that a triangle
        // uses are counted.
        Bounds b{Vec3(std::numeric_limits<float>::max()), Vec3(-std::numeric_limits<float>::max())};
        for (int i : t) {
            const Vec3 p = o.TransformPoint(v[size_t(i)]);
            b.Encapsulate({p, p});
        }
        return b;
    }
    return physics::BoundsOf(WorldShape(o.position(), o.rotation(), o.worldScale()));
}

PhysicsBody* Collider::attachedBody() const {
    // While registered, the physics world's record decides, even when it says there is no body.
    // The walk up the parents serves colliders that are not registered.
    if (proxy_ >= 0)
        if (auto* pw = world().FindSystem<PhysicsWorld>()) {
            const int32_t b = pw->impl_->proxies[size_t(proxy_)].body;
            return b >= 0 ? pw->impl_->bodies[size_t(b)].body : nullptr;
        }
    for (const SceneObject* o = &object(); o; o = o->parent())
        if (auto* b = o->GetComponent<PhysicsBody>(); b && b->activeAndEnabled()) return b;
    return nullptr;
}

ShapeDesc BoxCollider::Describe() const {
    ShapeDesc d;
    d.kind = ShapeKind::Box;
    d.center = Center;
    d.size = Size;
    return d;
}

ShapeDesc SphereCollider::Describe() const {
    ShapeDesc d;
    d.kind = ShapeKind::Sphere;
    d.center = Center;
    d.radius = Radius;
    return d;
}

ShapeDesc CapsuleCollider::Describe() const {
    ShapeDesc d;
    d.kind = ShapeKind::Capsule;
    d.center = Center;
    d.radius = Radius;
    d.height = Height;
    d.direction = Direction;
    return d;
}

ShapeDesc MeshCollider::Describe() const {
    ShapeDesc d;
    d.kind = ShapeKind::Mesh;
    // Hashes the name, list sizes and storage addresses but not the contents, which keeps the
    // per-step comparison cheap however large the mesh is.
    uint64_t h = std::hash<std::string>()(Mesh);
    for (uint64_t v : {uint64_t(Vertices.size()), uint64_t(Triangles.size()),
                       uint64_t(uintptr_t(Vertices.data())), uint64_t(uintptr_t(Triangles.data()))})
        h = (h ^ v) * 0x100000001B3ULL;
    d.mesh = h;
    return d;
}

void MeshCollider::GetTriangles(std::vector<Vec3>& vertices, std::vector<int>& triangles) const {
    vertices.clear();
    triangles.clear();
    if (Mesh == "cube") {
        // The bits of i choose the signs of x, y and z: corner 5 is (0.5, -0.5, 0.5).
        for (int i = 0; i < 8; ++i)
            vertices.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
        // Two triangles per face, wound so that they face outwards.
        triangles = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                     2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
        return;
    }
    if (Mesh == "plane") {
        vertices = {{-0.5f, 0, -0.5f},
                    {0.5f, 0, -0.5f},
                    {0.5f, 0, 0.5f},
                    {-0.5f, 0, 0.5f}};  // as the drawn plane: 1 x 1
        triangles = {0, 2, 1, 0, 3, 2}; // cross(b - a, c - a) points up
        return;
    }
    // A name that matches no built-in shape leaves both lists empty, even if the fields hold
    // triangles.
    if (!Mesh.empty()) return;
    vertices = Vertices;
    // The vertex list is copied whole, so kept triangles need no renumbering. Leftover indices are
    // ignored: seven give two triangles.
    for (size_t i = 0; i + 2 < Triangles.size(); i += 3) {
        const int a = Triangles[i], b = Triangles[i + 1], c = Triangles[i + 2];
        const auto ok = [&](int k) { return k >= 0 && size_t(k) < Vertices.size(); };
        if (ok(a) && ok(b) && ok(c)) triangles.insert(triangles.end(), {a, b, c});
    }
}

} // namespace strat

STRAT_REGISTER_COMPONENT(strat::BoxCollider)
STRAT_REGISTER_COMPONENT(strat::SphereCollider)
STRAT_REGISTER_COMPONENT(strat::CapsuleCollider)
STRAT_REGISTER_COMPONENT(strat::MeshCollider)
