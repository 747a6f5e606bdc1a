#pragma once
// What one frame draws, built on the CPU by the render and UI systems and handed to the GPU
// device in one go. Everything is kept between frames so that steady frames allocate nothing.
#include "engine/core/Math.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace strat {

class Mesh;
struct Texture;

// Per-instance data of a mesh draw; matches the instanced vertex attributes.
struct InstanceData {
    Mat4 model;
    Vec4 color;
    Vec4 uvTransform; // tiling.xy, offset.zw
    Vec4 params;      // x dissolve amount, y unlit (0/1), z transparent (0/1), w unused
};

struct MeshBatch {
    std::shared_ptr<const Mesh> mesh;
    const Texture* texture = nullptr; // null: white
    uint32_t firstInstance = 0;
    uint32_t instanceCount = 0;
    bool doubleSided = false;
    bool transparent = false;
    bool castShadows = false; // drawn into the shadow map
};

struct OutlineDraw {
    std::shared_ptr<const Mesh> mesh;
    uint32_t instance = 0; // index into the instance list
    Vec4 color;
    float width = 0; // pixels
};

// Unlit, vertex-coloured triangles: lines, particles and UI.
struct SpriteVertex {
    Vec3 position;
    Vec2 uv;
    Vec4 color;
};

enum class SpritePass : uint8_t {
    Ground,      // marks lying on the ground (road lines, blob shadows): after opaque, depth offset
    World,       // depth-tested, camera projection (lines, particles)
    WorldCanvas, // depth-tested UI of world-space canvases
    Screen,      // screen-space UI, pixels with origin bottom-left, drawn last
};

struct SpriteBatch {
    const Texture* texture = nullptr; // null: white
    uint32_t first = 0;               // first vertex
    uint32_t count = 0;               // vertices (three per triangle)
    SpritePass pass = SpritePass::World;
    bool additive = false;
};

class SpriteList {
public:
    std::vector<SpriteVertex> vertices;
    std::vector<SpriteBatch> batches;

    void Clear() {
        vertices.clear();
        batches.clear();
    }
    // Starts a batch unless the last one already draws with the same state.
    void Use(const Texture* texture, SpritePass pass, bool additive = false) {
        if (!batches.empty()) {
            SpriteBatch& b = batches.back();
            if (b.texture == texture && b.pass == pass && b.additive == additive) return;
            if (b.count == 0) {
                b = {texture, uint32_t(vertices.size()), 0, pass, additive};
                return;
            }
        }
        batches.push_back({texture, uint32_t(vertices.size()), 0, pass, additive});
    }
    // Corners in order around the quad: bottom-left, bottom-right, top-right, top-left.
    void Quad(const Vec3 p[4], const Vec2 uv[4], const Vec4& color) {
        static constexpr int kOrder[6] = {0, 1, 2, 0, 2, 3};
        for (int i : kOrder) vertices.push_back({p[i], uv[i], color});
        batches.back().count += 6;
    }
};

enum class ShadowMode : uint8_t {
    Auto, // the map, or blobs while more casters are in view than the map's budget
    Map,  // a shadow map from the sun with soft (filtered) edges
    Blob, // a soft dark disc on the ground under each moving caster
    Off,
};

struct FramePacket {
    int width = 0, height = 0;
    bool hasCamera = false;
    Vec4 clearColor{0, 0, 0, 1};
    Mat4 viewProjection{1};
    Mat4 screenProjection{1};
    Vec3 cameraPosition{0};
    Vec3 lightDirection{0, -1, 0}; // the way the light travels
    Vec3 lightColor{1};
    Vec3 skyAmbient{0.5f};
    Vec3 groundAmbient{0.3f};
    // Linear-light colours above; the shaders work in linear light and write sRGB.
    Vec3 fogColor{0.5f};
    Vec3 fog{0}; // start distance, density per metre, strongest amount (0: no fog)
    bool shadowMap = false;
    Mat4 lightViewProjection{1};
    float shadowTexel = 0; // world size of one shadow-map texel
    int shadowMapSize = 1024;

    std::vector<InstanceData> instances;
    std::vector<MeshBatch> opaque;
    std::vector<MeshBatch> decals;      // marks on surfaces, after opaque with a depth offset
    std::vector<MeshBatch> transparent; // back to front
    std::vector<OutlineDraw> outlines;
    SpriteList sprites;

    void Clear() {
        instances.clear();
        opaque.clear();
        decals.clear();
        transparent.clear();
        outlines.clear();
        sprites.Clear();
    }
};

} // namespace strat
