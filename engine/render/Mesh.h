#pragma once
// Triangle meshes: the built-in primitives and meshes generated from code (vertices, triangles,
// texture coordinates). Front faces wind so that cross(b - a, c - a) points out of the surface,
// the same rule the navigation mesh uses for walkable ground.
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace strat {

class Mesh {
public:
    Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // Primitive name ("cube"…) for shared built-ins, empty for generated meshes.
    const std::string& name() const { return name_; }
    // Unique for the run; the GPU cache keys on it.
    uint64_t id() const { return id_; }
    // Bumped by every change; the GPU copy is refreshed when it moves on.
    uint64_t version() const { return version_; }

    const std::vector<Vec3>& vertices() const { return vertices_; }
    const std::vector<Vec3>& normals() const { return normals_; }
    const std::vector<Vec2>& uv() const { return uv_; }
    const std::vector<int>& triangles() const { return triangles_; }

    void SetVertices(std::vector<Vec3> v);
    // Three indices per triangle into the vertex list.
    void SetTriangles(std::vector<int> t);
    void SetUV(std::vector<Vec2> uv);
    void SetNormals(std::vector<Vec3> n);
    // Face normals averaged per vertex (shared vertices give smooth shading).
    void RecalculateNormals();
    void Clear();

    // Local bounds; a sphere around them is what frustum culling uses.
    Vec3 boundsMin() const { return min_; }
    Vec3 boundsMax() const { return max_; }
    Vec3 boundsCenter() const { return (min_ + max_) * 0.5f; }
    float boundsRadius() const { return radius_; }

    // True when the lists agree: triangles a multiple of three and in range, uv and normals
    // empty or one per vertex. A mesh that fails is not drawn.
    bool Valid(std::string* why = nullptr) const;

    // The shared built-in of that name: "plane" (1x1 in XZ, facing up), "quad" (1x1 in XY,
    // facing -Z), "cube" (1x1x1), "sphere" (diameter 1), "cylinder" and "capsule" (height 2,
    // radius 0.5, along Y). All centred on the origin. Null for an unknown name.
    static std::shared_ptr<const Mesh> Primitive(std::string_view name);
    static std::span<const char* const> PrimitiveNames();

private:
    void Touch();
    std::string name_;
    uint64_t id_;
    uint64_t version_ = 1;
    std::vector<Vec3> vertices_;
    std::vector<Vec3> normals_;
    std::vector<Vec2> uv_;
    std::vector<int> triangles_;
    Vec3 min_{0}, max_{0};
    float radius_ = 0;
    friend std::shared_ptr<Mesh> BuildPrimitive(std::string_view name);
};

// Mesh fields in content: a primitive name ("cube"), or a stored generated mesh
// { "Vertices": [[x,y,z]…], "Triangles": [i…], "UV": [[u,v]…] } (UV may be left out).
// Copies share the mesh.
template <>
struct FieldTraits<std::shared_ptr<const Mesh>> : NoRefs {
    static constexpr const char* kName = "mesh";
    static void Read(ReadContext& c, const Json& in, std::shared_ptr<const Mesh>& v);
    static void Write(Json& out, const std::shared_ptr<const Mesh>& v);
};

} // namespace strat
