#pragma once
// Collision shapes on scene objects. A collider is solid unless IsTrigger is set; a trigger
// volume reports enter / stay / exit (see PhysicsWorld.h) and never pushes anything.
// A collider belongs to the nearest live PhysicsBody on its object or above it; without one
// it is level geometry when its object is static, else an object moved by code.
// Sizes are in the object's local units: the object's world scale applies (spheres take the
// largest axis, capsules the largest axis across their length).
// `someObject.GetComponent<Collider>()` is the "collider on this object" lookup.
#include "engine/core/Component.h"
#include "engine/physics/Bounds.h"
#include "engine/physics/Geometry.h"

#include <string>
#include <vector>

namespace strat {

class PhysicsBody;
class PhysicsWorld;

// The designer values that decide a collider's shape; compared each step to catch edits.
struct ShapeDesc {
    physics::ShapeKind kind = physics::ShapeKind::Sphere;
    Vec3 center{0};
    Vec3 size{0};
    float radius = 0;
    float height = 0;
    int direction = 1;
    uint64_t mesh = 0; // which mesh data (name, sizes, storage)
    bool operator==(const ShapeDesc&) const = default;
};

class Collider : public Component {
public:
    bool IsTrigger = false;

    // World-space box around the collider at its object's current pose.
    Bounds bounds() const;
    // The point of bounds() nearest to p (p itself when inside).
    Vec3 ClosestPointOnBox(const Vec3& p) const { return bounds().ClosestPoint(p); }
    // The body this collider moves with, or null (static geometry or moved by code).
    PhysicsBody* attachedBody() const;
    // True while the physics world tracks it (enabled and active).
    bool registered() const { return proxy_ >= 0; }

    virtual ShapeDesc Describe() const = 0;
    // World shape for a pose of the object; meshes give only their centre here.
    physics::ShapeGeo WorldShape(const Vec3& position, const Quat& rotation, const Vec3& scale) const;
    // The same from a description already read (no virtual call, no read of the collider).
    static physics::ShapeGeo WorldShapeOf(const ShapeDesc& d, const Vec3& position, const Quat& rotation,
                                          const Vec3& scale);
    // The same, written in place over every field of `g`: a returned shape lands in a temporary
    // whose copy waits on its many small stores, which the per-step sync felt.
    static void WorldShapeInto(const ShapeDesc& d, const Vec3& position, const Quat& rotation,
                               const Vec3& scale, physics::ShapeGeo& g);

    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    friend class PhysicsWorld;
    // Its slot while registered; after it left, -2 - its entry in the departures waiting for
    // the next report; else -1.
    int32_t proxy_ = -1;
};

class BoxCollider : public Collider {
public:
    Vec3 Center{0};
    Vec3 Size{1};
    void Reflect(Reflector& r) override { r("IsTrigger", IsTrigger)("Center", Center)("Size", Size); }
    ShapeDesc Describe() const override;
};

class SphereCollider : public Collider {
public:
    Vec3 Center{0};
    float Radius = 0.5f;
    void Reflect(Reflector& r) override { r("IsTrigger", IsTrigger)("Center", Center)("Radius", Radius); }
    ShapeDesc Describe() const override;
};

class CapsuleCollider : public Collider {
public:
    Vec3 Center{0};
    float Radius = 0.5f;
    float Height = 2;  // end to end, caps included
    int Direction = 1; // long axis: 0 = X, 1 = Y, 2 = Z
    void Reflect(Reflector& r) override {
        r("IsTrigger", IsTrigger)("Center", Center)("Radius", Radius)("Height", Height)("Direction",
                                                                                        Direction);
    }
    ShapeDesc Describe() const override;
};

// Static triangle mesh (level geometry), in the object's local frame. `Mesh` names a built-in
// shape: "cube" (unit cube around the origin) or "plane" (1 x 1 in X and Z, facing +Y, like the drawn plane);
// empty means Vertices with Triangles (three indices per triangle). A new name or new lists
// are picked up at the next step; after editing vertices in place, disable and enable the
// collider. On a moving body a mesh collider only reports triggers; it does not take part in
// the body's collisions.
class MeshCollider : public Collider {
public:
    std::string Mesh;
    std::vector<Vec3> Vertices;
    std::vector<int> Triangles;
    void Reflect(Reflector& r) override {
        r("IsTrigger", IsTrigger)("Mesh", Mesh)("Vertices", Vertices)("Triangles", Triangles);
    }
    ShapeDesc Describe() const override;
    // The triangles the collider uses (built-in mesh or the fields), with bad indices dropped.
    void GetTriangles(std::vector<Vec3>& vertices, std::vector<int>& triangles) const;
};

} // namespace strat
