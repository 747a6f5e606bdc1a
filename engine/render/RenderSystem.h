#pragma once
// Draws the main camera's view (meshes, outlines, lines, particles, world-space canvases) and
// then the screen-space UI. Without a GL context it still simulates particles and drives the
// camera rig, and drawing costs nothing, so tests and headless runs need no window.
//
// Scene settings, key "render" (all optional; colours are sRGB as everywhere in content):
//   { "LightRotation": [50, -30, 0],   Euler degrees; the sun shines along its +Z
//     "LightColor": "#fff4e6", "LightIntensity": 1.0,
//     "SkyAmbient": "#97b3d9", "GroundAmbient": "#5e5748",
//     "Shadows": "Auto",               Auto, Map, Blob or Off (ShadowMode)
//     "ShadowDistance": 60,            metres of ground in view that receive the map's shadows
//     "ShadowMapSize": 1024, "ShadowMaxCasters": 1200,  Auto switches to blobs above this
//     "GroundHeight": 0,               where blob shadows lie
//     "FogColor": "#a9c8e6",           default: the camera's background colour
//     "FogStart": 30, "FogDensity": 0.015, "FogMax": 0.55 }
#include "engine/core/World.h"
#include "engine/render/DrawContributor.h"
#include "engine/render/DrawList.h"
#include "engine/render/Texture.h"

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace strat {

class Camera;
class CameraRig;
class GlDevice;
class MeshRenderer;
class LineRenderer;
class Outline;
class ParticleEffect;
class Renderer;
class Screen;

STRAT_ENUM_NAMES(ShadowMode, "Auto", "Map", "Blob", "Off")

struct Lighting {
    Quat rotation = math::Euler(50, -30, 0); // the light shines along this rotation's +Z
    Color color = Color::FromHex("#fff4e6");
    float intensity = 1.0f;
    Color skyAmbient = Color::FromHex("#97b3d9");
    Color groundAmbient = Color::FromHex("#5e5748");
    ShadowMode shadows = ShadowMode::Auto;
    float shadowDistance = 60;
    int shadowMapSize = 1024;
    int shadowMaxCasters = 1200;
    float groundHeight = 0;
    bool fogFromBackground = true;
    Color fogColor{0.66f, 0.78f, 0.9f, 1};
    float fogStart = 30, fogDensity = 0.015f, fogMax = 0.55f;
};

struct RenderStats {
    int meshesDrawn = 0; // renderers inside the view
    int meshesCulled = 0;
    int meshBatches = 0;
    int spriteVertices = 0;
    int drawCalls = 0; // GPU calls of the last submitted frame
    int shadowCasters = 0;
    ShadowMode shadows = ShadowMode::Off; // what this frame used: Map, Blob or Off
};

class RenderSystem : public WorldSystem {
public:
    RenderSystem();
    ~RenderSystem() override;

    // ---- surface ----
    // A GL context is current from now on, valid while `context` lives (the window's token).
    // Returns false with the reason logged when the GPU side cannot start.
    bool AttachGl(std::weak_ptr<void> context);
    void DetachGl();
    bool hasGl() const;
    // Screen size in pixels (the window's drawable); 540x960 until set. Kept by the world's
    // Screen service, which cameras and canvases read.
    void SetScreenSize(int width, int height);
    Vec2 screenSize() const;
    int screenWidth() const;
    int screenHeight() const;
    // Adds sprites to every frame after the scene's own (the UI); lives as long as the world.
    void AddContributor(IDrawContributor* c);
    // Whether the render phase draws to the window each frame (off for headless screenshots,
    // which draw once through Capture).
    void SetDrawEachFrame(bool on) { drawEachFrame_ = on; }
    // Multisampled edges: samples per pixel (4 by default; at most what the driver offers,
    // 0 or 1 is off). Applies to the window and to captures alike.
    void SetAntiAliasing(int samples);
    int antiAliasing() const; // the samples in use (1 without GL or when off)

    // Draws one frame to the bound framebuffer now.
    void Draw();
    // Draws one frame into an offscreen target of the screen size and reads it back, rows top
    // first, 4 bytes per pixel. False without GL.
    bool Capture(std::vector<uint8_t>& rgba);
    bool SaveScreenshot(const std::filesystem::path& file, std::string* error = nullptr);

    // Builds the frame's draw lists without submitting them (benchmarks, tests).
    const FramePacket& BuildFrame();

    // ---- scene ----
    Camera* mainCamera();
    CameraRig* activeRig() const { return activeRig_; }
    Lighting& lighting() { return lighting_; }
    TextureLibrary& textures() { return textures_; }
    const RenderStats& stats() const { return stats_; }

    void OnUpdate(float dt) override;
    void OnLateUpdate(float dt) override;
    void OnRender() override;
    void OnAttached() override { OnSceneLoaded(world().activeScene()); }
    void OnSceneLoaded(int scene) override;
    int order() const override { return 100; } // after gameplay systems in the late phase

    // Called by the components as they go live and dormant.
    void Add(Renderer* r);
    void Remove(Renderer* r);
    void Add(Camera* c);
    void Remove(Camera* c);
    void Add(CameraRig* r);
    void Remove(CameraRig* r);
    void Add(ParticleEffect* p);
    void Remove(ParticleEffect* p);
    void Add(Outline* o);
    void Remove(Outline* o);

private:
    template <class T>
    static void AddTo(std::vector<T*>& list, T* item);
    template <class T>
    static void RemoveFrom(std::vector<T*>& list, T* item);
    void UpdateRig(float dt);
    void BuildMeshes(const Camera& cam, const Mat4& viewProjection);
    void BuildOutlines();
    void BuildLines(const Camera& cam);
    void BuildParticles(const Camera& cam);
    void BuildShadows(const Camera& cam);
    void BuildBlobs();
    const Texture* TextureOf(Renderer& r);
    Screen& screen() const;

    std::unique_ptr<GlDevice> gl_;
    std::weak_ptr<void> context_;
    bool drawEachFrame_ = true;

    std::vector<MeshRenderer*> meshes_;
    std::vector<LineRenderer*> lines_;
    std::vector<Camera*> cameras_;
    std::vector<CameraRig*> rigs_;
    std::vector<ParticleEffect*> particles_;
    std::vector<Outline*> outlines_;
    std::vector<IDrawContributor*> contributors_;

    CameraRig* activeRig_ = nullptr;
    uint64_t rigSerial_ = 0;
    float blendLeft_ = 0, blendTotal_ = 0;
    Vec3 blendFromPosition_{0};
    Quat blendFromRotation_{1, 0, 0, 0};
    float blendFromFov_ = 60, blendFromOrtho_ = 5;

    Lighting lighting_;
    TextureLibrary textures_;
    RenderStats stats_;
    FramePacket packet_;
    struct Sortable {
        uint64_t key;
        uint32_t index;    // staged instance
        uint32_t renderer; // into meshes_
        float depth;
    };
    std::vector<Sortable> sort_;
    std::vector<uint32_t> instanceOf_;                       // renderer index -> instance index, for outlines
    std::vector<std::pair<uint32_t, uint32_t>> blobCasters_; // moving casters: renderer, staged instance
    bool blobsLast_ = false;                                 // Auto's choice of the previous frame
    int samples_ = 4;
    std::vector<InstanceData> unsorted_;
    std::vector<uint32_t> remap_;
    std::vector<MeshRenderer*> scratchMeshes_;
};

} // namespace strat
