#pragma once
// The GPU side of the renderer: shaders, cached meshes and textures, and the submission of a
// FramePacket. Needs a current OpenGL 3.3 core context for its whole life; the shaders use the
// subset shared with OpenGL ES 3.0.
#include "engine/render/DrawList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace strat {

class GlDevice {
public:
    GlDevice();
    ~GlDevice();
    GlDevice(const GlDevice&) = delete;
    GlDevice& operator=(const GlDevice&) = delete;

    // False (with the reason) when shaders failed to build.
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // Draws the packet into the target (viewport = packet size): through a multisampled
    // buffer resolved into it when `samples` > 1 and the driver offers it.
    void Submit(const FramePacket& packet, int samples);
    // An offscreen colour+depth+stencil target of that size, the target from now on.
    bool BindOffscreen(int width, int height);
    void BindDefault(); // the window's framebuffer is the target
    // Samples per pixel that Submit uses when asked for `wanted`.
    int samples(int wanted) const;
    bool shadowMapSupported() const { return shadowSupported_; }
    // Reads the bound framebuffer, rows top first (image order).
    void ReadPixels(int width, int height, std::vector<uint8_t>& rgba);
    // The context died first: forget every GL name without deleting.
    void Abandon() { abandoned_ = true; }

    int drawCalls() const { return drawCalls_; }

private:
    struct GpuMesh {
        std::weak_ptr<const Mesh> mesh;
        uint64_t version = 0;
        uint32_t vao = 0, vbo = 0, ibo = 0;
        int indexCount = 0;
        bool broken = false;
    };
    struct GpuTexture {
        uint64_t version = 0;
        uint32_t name = 0;
    };
    struct Program {
        uint32_t id = 0;
        int viewProjection = -1, texture = -1, lightDir = -1, lightColor = -1, sky = -1, ground = -1;
        int solid = -1, solidColor = -1, outlineWidth = -1, viewport = -1, alphaOnly = -1;
        int shadowMap = -1, lightViewProjection = -1, shadowOn = -1, shadowTexel = -1;
        int cameraPosition = -1, fogColor = -1, fog = -1;
    };
    bool BuildProgram(Program& p, const char* vs, const char* fs, const char* name);
    GpuMesh* MeshFor(const std::shared_ptr<const Mesh>& m);
    uint32_t TextureFor(const Texture* t, bool* alphaOnly);
    void BindInstances(uint32_t firstInstance);
    void DrawMeshBatches(const std::vector<MeshBatch>& batches, const FramePacket& p);
    void DrawOutlines(const FramePacket& p);
    void DrawSprites(const FramePacket& p, SpritePass pass, const Mat4& viewProjection);
    void DrawShadowMap(const FramePacket& p);
    bool EnsureShadowMap(int size);
    bool EnsureMultisample(int width, int height, int samples);
    void SetFog(const Program& prog, const FramePacket& p, bool on);
    void Sweep();

    std::string error_;
    bool abandoned_ = false;
    Program mesh_, sprite_, depth_;
    std::unordered_map<uint64_t, GpuMesh> meshes_;
    std::unordered_map<uint64_t, GpuTexture> textures_;
    uint32_t white_ = 0;
    uint32_t instanceVbo_ = 0;
    size_t instanceCapacity_ = 0;
    uint32_t spriteVao_ = 0, spriteVbo_ = 0;
    size_t spriteCapacity_ = 0;
    uint32_t fbo_ = 0, fboColor_ = 0, fboDepth_ = 0;
    int fboWidth_ = 0, fboHeight_ = 0;
    uint32_t target_ = 0; // where frames end up: 0 the window, else fbo_
    uint32_t msFbo_ = 0, msColor_ = 0, msDepth_ = 0;
    int msWidth_ = 0, msHeight_ = 0, msSamples_ = 0;
    int maxSamples_ = 1;
    uint32_t shadowFbo_ = 0, shadowTex_ = 0;
    int shadowSize_ = 0;
    bool shadowSupported_ = true;
    int drawCalls_ = 0;
    int frame_ = 0;
};

} // namespace strat
