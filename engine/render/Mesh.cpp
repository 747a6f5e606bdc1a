/*
 * Stores triangle meshes with a version and bounds, generates six built-in shapes, and reads and
 * writes mesh fields as JSON. Each change to a mesh ends in Touch, which bumps the version and
 * refits the bounds. The shape generators fill a Builder, BuildPrimitive moves its lists into a
 * Mesh, and Mesh::Primitive caches one shared copy per name. Content that lists its own vertices
 * goes through the setters, then Valid, and only then gets its normals.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

namespace strat {

namespace {
// Atomic, so meshes created on different threads still get distinct ids; counting starts at 1.
std::atomic<uint64_t> g_nextMeshId{1};
// Keep in step with the names BuildPrimitive accepts; the error for an unknown mesh prints this
// list.
constexpr const char* kPrimitiveNames[] = {"plane", "quad", "cube", "sphere", "cylinder", "capsule"};
} // namespace

Mesh::Mesh() : id_(g_nextMeshId++) {}

void Mesh::Touch() {
    ++version_;
    // An empty mesh gets zero bounds at the origin, as there is no first vertex to start from.
    if (vertices_.empty()) {
        min_ = max_ = Vec3(0);
        radius_ = 0;
        return;
    }
    min_ = max_ = vertices_[0];
    for (const Vec3& v : vertices_) {
        min_ = glm::min(min_, v);
        max_ = glm::max(max_, v);
    }
    const Vec3 c = boundsCenter();
    float r2 = 0;
    // The radius reaches the farthest vertex from the box centre, which can be tighter than the
    // box's half diagonal: the built-in sphere gets about 0.5 rather than 0.87. Squared lengths
    // are compared so that only one root is taken.
    for (const Vec3& v : vertices_) r2 = std::max(r2, glm::dot(v - c, v - c));
    radius_ = std::sqrt(r2);
}

// The setters do not check the lists against each other, since they may disagree until the last
// one is set. Each call walks all vertices again in Touch.
void Mesh::SetVertices(std::vector<Vec3> v) {
    vertices_ = std::move(v);
    Touch();
}
void Mesh::SetTriangles(std::vector<int> t) {
    triangles_ = std::move(t);
    Touch();
}
void Mesh::SetUV(std::vector<Vec2> uv) {
    uv_ = std::move(uv);
    Touch();
}
void Mesh::SetNormals(std::vector<Vec3> n) {
    normals_ = std::move(n);
    Touch();
}
void Mesh::Clear() {
    vertices_.clear();
    normals_.clear();
    uv_.clear();
    triangles_.clear();
    Touch();
}

void Mesh::RecalculateNormals() {
    // Sized before the Valid call, because an old normal list of another length would make Valid
    // fail.
    normals_.assign(vertices_.size(), Vec3(0));
    if (Valid()) {
        for (size_t i = 0; i + 2 < triangles_.size(); i += 3) {
            const int a = triangles_[i], b = triangles_[i + 1], c = triangles_[i + 2];
            // The cross product is left unnormalised: its length is twice the triangle's area, so
            // larger faces weigh more in the sum.
            const Vec3 n = glm::cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
            normals_[a] += n;
            normals_[b] += n;
            normals_[c] += n;
        }
    }
    for (Vec3& n : normals_) {
        const float l = glm::length(n);
        // Vertices that no triangle uses, or whose face normals cancel out, point up instead of
        // dividing by zero. The same happens to all vertices when the mesh is not valid.
        n = l > 1e-12f ? n / l : Vec3(0, 1, 0);
    }
    Touch();
}

// Stops at the first problem and leaves why untouched on success. A mesh with no vertices and no
// triangles passes.
bool Mesh::Valid(std::string* why) const {
    auto fail = [&](std::string m) {
        if (why) *why = std::move(m);
        return false;
    };
    if (triangles_.size() % 3 != 0)
        return fail("triangle list holds " + std::to_string(triangles_.size()) +
                    " indices, not a multiple of 3");
    for (int i : triangles_)
        if (i < 0 || size_t(i) >= vertices_.size())
            return fail("triangle index " + std::to_string(i) + " is outside the " +
                        std::to_string(vertices_.size()) + " vertices");
    if (!uv_.empty() && uv_.size() != vertices_.size())
        return fail(std::to_string(uv_.size()) + " texture coordinates for " +
                    std::to_string(vertices_.size()) + " vertices");
    if (!normals_.empty() && normals_.size() != vertices_.size())
        return fail(std::to_string(normals_.size()) + " normals for " + std::to_string(vertices_.size()) +
                    " vertices");
    return true;
}

std::span<const char* const> Mesh::PrimitiveNames() { return kPrimitiveNames; }

// ---------------------------------------------------------------- primitives

namespace {
// Add grows v, n and uv together, so one index serves all three lists.
struct Builder {
    std::vector<Vec3> v, n;
    std::vector<Vec2> uv;
    std::vector<int> t;
    int Add(Vec3 p, Vec3 normal, Vec2 texcoord) {
        v.push_back(p);
        n.push_back(normal);
        uv.push_back(texcoord);
        return int(v.size()) - 1;
    }
    // Winding follows the vertex normals, so generators need not care about order.
    void Tri(int a, int b, int c) {
        // The plane's first triangle, (-0.5,0,-0.5), (0.5,0,-0.5), (0.5,0,0.5), has cross product
        // (0,-1,0); against the summed normals (0,3,0) that gives -3, so b and c are swapped and
        // it faces up. The vertices must already be added with their normals.
        const Vec3 f = glm::cross(v[b] - v[a], v[c] - v[a]);
        if (glm::dot(f, n[a] + n[b] + n[c]) < 0) std::swap(b, c);
        t.insert(t.end(), {a, b, c});
    }
    void Quad(int a, int b, int c, int d) { // a-b-c-d around the quad
        Tri(a, b, c);
        Tri(a, c, d);
    }
};

// Builds one side of a unit cube, half a unit out along n. u must be a unit vector perpendicular
// to n and gives the direction of texture U; w gives V. For n (0,1,0) and u (1,0,0), w is (0,0,1).
// Each face adds its own four vertices, so the cube's edges stay sharp.
void Face(Builder& b, Vec3 n, Vec3 u) {
    const Vec3 w = glm::cross(u, n);
    const Vec3 c = n * 0.5f;
    const int i0 = b.Add(c - u * 0.5f - w * 0.5f, n, {0, 0});
    const int i1 = b.Add(c + u * 0.5f - w * 0.5f, n, {1, 0});
    const int i2 = b.Add(c + u * 0.5f + w * 0.5f, n, {1, 1});
    const int i3 = b.Add(c - u * 0.5f + w * 0.5f, n, {0, 1});
    b.Quad(i0, i1, i2, i3);
}

// Rings of a sphere of radius r; the upper half is raised by `stretch`, the lower half lowered
// (a capsule when stretch > 0).
void Sphere(Builder& b, float r, float stretch, int rings, int segments) {
    const float pi = math::kPi;
    std::vector<int> prev, cur;
    auto ring = [&](float theta, float yOffset, float vCoord) {
        cur.clear();
        // Runs to segments inclusive: the last vertex repeats the first position with U 1 instead
        // of 0, so the texture closes without running backwards across the seam.
        for (int s = 0; s <= segments; ++s) {
            const float phi = 2 * pi * float(s) / float(segments);
            const Vec3 n{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
            cur.push_back(b.Add(n * r + Vec3(0, yOffset, 0), n, {float(s) / float(segments), vCoord}));
        }
    };
    auto stitch = [&] {
        // The first ring has nothing to join to and is only remembered.
        if (!prev.empty())
            for (int s = 0; s < segments; ++s) b.Quad(prev[s], prev[s + 1], cur[s + 1], cur[s]);
        prev = cur;
    };
    // V falls with height from 1 to 0. For the capsule (r and stretch 0.5, total 2) the top is 1,
    // the two ends of the straight section are 0.75 and 0.25, and the bottom is 0.
    const float total = 2 * r + 2 * stretch;
    for (int i = 0; i <= rings; ++i) {
        const float theta = pi * float(i) / float(rings);
        const bool upper = i * 2 <= rings;
        const float y = upper ? stretch : -stretch;
        const float yPos = std::cos(theta) * r + y;
        ring(theta, y, 1.0f - (r + stretch - yPos) / total);
        stitch();
        // With 12 rings this happens at i = 6: the equator is repeated lower down with the same
        // horizontal normals, giving a straight side. A sphere skips it, as the second ring would
        // coincide with the first.
        if (stretch > 0 && i * 2 == rings) { // the straight middle section of a capsule
            ring(theta, -stretch, 1.0f - (r + 2 * stretch) / total);
            stitch();
        }
    }
}

void Cylinder(Builder& b, float r, float halfHeight, int segments) {
    const float pi = math::kPi;
    std::vector<int> bottom, top;
    for (int s = 0; s <= segments; ++s) {
        const float phi = 2 * pi * float(s) / float(segments);
        const Vec3 n{std::cos(phi), 0, std::sin(phi)};
        const float u = float(s) / float(segments);
        bottom.push_back(b.Add(n * r + Vec3(0, -halfHeight, 0), n, {u, 0}));
        top.push_back(b.Add(n * r + Vec3(0, halfHeight, 0), n, {u, 1}));
    }
    for (int s = 0; s < segments; ++s) b.Quad(bottom[s], bottom[s + 1], top[s + 1], top[s]);
    // The caps add their own rim vertices with vertical normals rather than reuse the side's,
    // which keeps the edge hard. Their texture is a disc around (0.5, 0.5).
    for (float side : {-1.0f, 1.0f}) {
        const Vec3 n{0, side, 0};
        const int centre = b.Add(Vec3(0, side * halfHeight, 0), n, {0.5f, 0.5f});
        std::vector<int> rim;
        for (int s = 0; s <= segments; ++s) {
            const float phi = 2 * pi * float(s) / float(segments);
            const Vec3 d{std::cos(phi), 0, std::sin(phi)};
            rim.push_back(
                b.Add(d * r + Vec3(0, side * halfHeight, 0), n, {0.5f + d.x * 0.5f, 0.5f + d.z * 0.5f}));
        }
        // Both caps use the same rim order; Tri flips the triangles of the one that would face
        // inward.
        for (int s = 0; s < segments; ++s) b.Tri(centre, rim[s], rim[s + 1]);
    }
}
} // namespace

std::shared_ptr<Mesh> BuildPrimitive(std::string_view name) {
    Builder b;
    if (name == "plane") {
        const Vec3 n{0, 1, 0};
        // The Add calls may be evaluated in any order. Each returns the index of its own corner,
        // so the quad comes out the same and only the vertex numbering can differ.
        b.Quad(b.Add({-0.5f, 0, -0.5f}, n, {0, 0}), b.Add({0.5f, 0, -0.5f}, n, {1, 0}),
               b.Add({0.5f, 0, 0.5f}, n, {1, 1}), b.Add({-0.5f, 0, 0.5f}, n, {0, 1}));
    } else if (name == "quad") {
        const Vec3 n{0, 0, -1};
        b.Quad(b.Add({-0.5f, -0.5f, 0}, n, {0, 0}), b.Add({0.5f, -0.5f, 0}, n, {1, 0}),
               b.Add({0.5f, 0.5f, 0}, n, {1, 1}), b.Add({-0.5f, 0.5f, 0}, n, {0, 1}));
    } else if (name == "cube") {
        Face(b, {0, 1, 0}, {1, 0, 0});
        Face(b, {0, -1, 0}, {1, 0, 0});
        // For the four upright sides, u is chosen so that cross(u, n) is (0,1,0), which keeps
        // textures upright.
        Face(b, {1, 0, 0}, {0, 0, 1});
        Face(b, {-1, 0, 0}, {0, 0, -1});
        Face(b, {0, 0, 1}, {-1, 0, 0});
        Face(b, {0, 0, -1}, {1, 0, 0});
    } else if (name == "sphere") {
        Sphere(b, 0.5f, 0, 12, 20); // a few hundred triangles: thousands of units stay cheap
    } else if (name == "cylinder") {
        Cylinder(b, 0.5f, 1.0f, 20);
    } else if (name == "capsule") {
        Sphere(b, 0.5f, 0.5f, 12, 20);
    } else {
        return nullptr;
    }
    auto m = std::make_shared<Mesh>();
    // Write stores a named mesh by this name alone. As a friend, this function fills the lists
    // directly, so the bounds are computed once, in the Touch below.
    m->name_ = std::string(name);
    m->vertices_ = std::move(b.v);
    m->normals_ = std::move(b.n);
    m->uv_ = std::move(b.uv);
    m->triangles_ = std::move(b.t);
    m->Touch();
    return m;
}

std::shared_ptr<const Mesh> Mesh::Primitive(std::string_view name) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const Mesh>, std::less<>> cache;
    // Held through the build, so two threads asking for the same new name end up with one mesh.
    // The cache's own reference keeps a built-in alive after its users let go.
    std::lock_guard lock(mutex);
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    std::shared_ptr<const Mesh> m = BuildPrimitive(name);
    // Unknown names are not remembered, so the map holds no null entries.
    if (m) cache.emplace(std::string(name), m);
    return m;
}

// ---------------------------------------------------------------- content field

void FieldTraits<std::shared_ptr<const Mesh>>::Read(ReadContext& c, const Json& in,
                                                    std::shared_ptr<const Mesh>& v) {
    // Each error path below returns before v is assigned, so a failed read leaves the field's
    // previous mesh in place.
    if (in.is_null()) {
        v = nullptr;
        return;
    }
    if (in.is_string()) {
        const std::string name = in.get<std::string>();
        auto m = Mesh::Primitive(name);
        if (!m) {
            std::string list;
            for (const char* n : Mesh::PrimitiveNames()) list += std::string(list.empty() ? "" : ", ") + n;
            c.Error("unknown mesh \"" + name + "\" (built-in meshes: " + list + ")");
            return;
        }
        v = std::move(m);
        return;
    }
    if (!in.is_object()) {
        c.Error("expected a mesh name or { \"Vertices\", \"Triangles\", \"UV\" }, got " +
                in.dump().substr(0, 60));
        return;
    }
    std::vector<Vec3> vertices;
    std::vector<int> triangles;
    std::vector<Vec2> uv;
    // Comparing counts shows whether this mesh's own fields failed; errors already recorded for
    // other fields do not block it.
    const size_t before = c.errors ? c.errors->size() : 0;
    c.ReadFields(in, [&](Reflector& r) { r("Vertices", vertices)("Triangles", triangles)("UV", uv); });
    if (c.errors && c.errors->size() != before) return;
    auto m = std::make_shared<Mesh>();
    m->SetVertices(std::move(vertices));
    m->SetTriangles(std::move(triangles));
    m->SetUV(std::move(uv));
    std::string why;
    if (!m->Valid(&why)) {
        c.Error("broken mesh: " + why);
        return;
    }
    // Has to follow the Valid check, since invalid indices would yield only upward normals.
    m->RecalculateNormals();
    v = std::move(m);
}

void FieldTraits<std::shared_ptr<const Mesh>>::Write(Json& out, const std::shared_ptr<const Mesh>& v) {
    if (!v) {
        out = nullptr;
        return;
    }
    if (!v->name().empty()) {
        out = v->name();
        return;
    }
    // The reflector binds to mutable references, hence the casts. The lists must only be read
    // here: the mesh may be shared, and a change would bypass Touch. Normals are not written,
    // because Read computes them again.
    auto& vertices = const_cast<std::vector<Vec3>&>(v->vertices());
    auto& triangles = const_cast<std::vector<int>&>(v->triangles());
    auto& uv = const_cast<std::vector<Vec2>&>(v->uv());
    WriteFields(out, [&](Reflector& r) { r("Vertices", vertices)("Triangles", triangles)("UV", uv); });
}

} // namespace strat
