/*
 * Turns the registered cameras, meshes, lines, particles and outlines into one FramePacket and
 * hands it to the GL device. Each frame has three phases: the update simulates particles, the late
 * update moves the main camera after the winning rig, and the render phase builds and submits the
 * packet. BuildMeshes has to run before the shadow, outline and blob steps, which read the caster
 * count, instance indices and caster list it leaves behind. Those indices refer to places in
 * meshes_, so they hold only while that list is unchanged. Building a packet needs no GL context;
 * submitting and reading back do.
 */
#include "engine/render/RenderSystem.h"

#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraRig.h"
#include "engine/render/GlDevice.h"
#include "engine/render/Outline.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/Renderer.h"

#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>

namespace strat {

// Defined here because the header only forward-declares GlDevice, and unique_ptr needs the
// complete type to destroy it.
RenderSystem::RenderSystem() = default;

RenderSystem::~RenderSystem() {
    // With the context gone, the device has to hear of it before the member's destruction runs its
    // own destructor.
    if (gl_ && context_.expired()) gl_->Abandon();
}

// ---------------------------------------------------------------- registration

template <class T>
void RenderSystem::AddTo(std::vector<T*>& list, T* item) {
    // An index of zero or more means the item is already listed, so adding it twice changes
    // nothing.
    if (item->listIndex_ >= 0) return;
    item->listIndex_ = int(list.size());
    list.push_back(item);
}

// Removes in constant time by moving the last item into the gap, so the list's order is not kept.
// The item's own index is reset last because, when it is itself the last entry, the line that
// updates the moved item writes i back into it. Removing an unlisted item does nothing.
template <class T>
void RenderSystem::RemoveFrom(std::vector<T*>& list, T* item) {
    const int i = item->listIndex_;
    if (i < 0) return;
    list[size_t(i)] = list.back();
    list[size_t(i)]->listIndex_ = i;
    list.pop_back();
    item->listIndex_ = -1;
}

void RenderSystem::Add(Renderer* r) {
    // The two renderer kinds live in separate lists; a renderer of another kind is ignored.
    if (auto* m = dynamic_cast<MeshRenderer*>(r))
        AddTo(meshes_, m);
    else if (auto* l = dynamic_cast<LineRenderer*>(r))
        AddTo(lines_, l);
}
void RenderSystem::Remove(Renderer* r) {
    if (auto* m = dynamic_cast<MeshRenderer*>(r))
        RemoveFrom(meshes_, m);
    else if (auto* l = dynamic_cast<LineRenderer*>(r))
        RemoveFrom(lines_, l);
}
void RenderSystem::Add(Camera* c) { AddTo(cameras_, c); }
void RenderSystem::Remove(Camera* c) { RemoveFrom(cameras_, c); }
void RenderSystem::Add(CameraRig* r) {
    // The serial grows with each registration, so UpdateRig can let the latest enabled rig win
    // among equal priorities.
    r->enableSerial_ = ++rigSerial_;
    AddTo(rigs_, r);
}
void RenderSystem::Remove(CameraRig* r) {
    RemoveFrom(rigs_, r);
    // Keeps activeRig_ from pointing at a rig that may soon be gone. It also means the successor
    // of a removed active rig cuts instead of blending, because UpdateRig starts a blend only from
    // an active rig.
    if (activeRig_ == r) activeRig_ = nullptr;
}
void RenderSystem::Add(ParticleEffect* p) { AddTo(particles_, p); }
void RenderSystem::Remove(ParticleEffect* p) { RemoveFrom(particles_, p); }
void RenderSystem::Add(Outline* o) { AddTo(outlines_, o); }
void RenderSystem::Remove(Outline* o) { RemoveFrom(outlines_, o); }

// ---------------------------------------------------------------- surface

bool RenderSystem::AttachGl(std::weak_ptr<void> context) {
    // Must come before context_ is replaced: DetachGl looks at the old token to decide whether the
    // old device is abandoned.
    DetachGl();
    context_ = std::move(context);
    gl_ = std::make_unique<GlDevice>();
    if (!gl_->ok()) {
        log::Error("renderer could not start: {}", gl_->error());
        // Dropping the device is enough to make hasGl report false, even though context_ still
        // holds the new token.
        gl_.reset();
        return false;
    }
    return true;
}

void RenderSystem::DetachGl() {
    if (gl_ && context_.expired()) gl_->Abandon();
    gl_.reset();
}

bool RenderSystem::hasGl() const { return gl_ && !context_.expired(); }

void RenderSystem::SetScreenSize(int width, int height) { screen().SetSize(width, height); }
Screen& RenderSystem::screen() const { return world().System<Screen>(); }
Vec2 RenderSystem::screenSize() const { return screen().size(); }
int RenderSystem::screenWidth() const { return screen().width(); }
int RenderSystem::screenHeight() const { return screen().height(); }

void RenderSystem::AddContributor(IDrawContributor* c) {
    if (std::find(contributors_.begin(), contributors_.end(), c) == contributors_.end())
        contributors_.push_back(c);
}

// Returns the first camera tagged MainCamera, or else the first in the list, or null when there
// are none. As removal reorders the list, "first" need not mean the earliest enabled.
Camera* RenderSystem::mainCamera() {
    Camera* first = nullptr;
    for (Camera* c : cameras_) {
        if (c->object().CompareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}

// ---------------------------------------------------------------- frame phases

void RenderSystem::OnUpdate(float dt) {
    for (size_t i = 0; i < particles_.size(); ++i) particles_[i]->Simulate(dt);
}

void RenderSystem::OnLateUpdate(float dt) { UpdateRig(dt); }

void RenderSystem::OnRender() {
    if (drawEachFrame_) Draw();
}

// Picks the rig with the highest priority, moves it towards its Follow and LookAt targets, then
// copies its pose and lens values to the main camera, mixed with the blend's starting view while a
// blend runs. The rig itself moves even when there is no camera.
void RenderSystem::UpdateRig(float dt) {
    CameraRig* best = nullptr;
    for (CameraRig* r : rigs_)
        if (!best || r->Priority > best->Priority ||
            (r->Priority == best->Priority && r->enableSerial_ > best->enableSerial_))
            best = r;
    if (!best) {
        activeRig_ = nullptr;
        return;
    }
    Camera* cam = mainCamera();
    SceneObject& ro = best->object();
    Vec3 pos = ro.position();
    if (SceneObject* f = best->Follow.get()) {
        const Vec3 target = f->position() + best->FollowOffset;
        // A snap or zero damping jumps straight to the target, and the velocity is cleared so that
        // later damping does not start with old motion. A step of zero time otherwise leaves the
        // position alone.
        if (best->snap_ || best->Damping <= 0) {
            pos = target;
            best->velocity_ = Vec3(0);
        } else if (dt > 0) {
            pos = math::SmoothDamp(pos, target, best->velocity_, best->Damping, dt);
        }
        ro.SetPosition(pos);
    }
    Quat rot = ro.rotation();
    if (SceneObject* l = best->LookAt.get()) {
        const Vec3 d = l->position() - pos;
        // A target at the rig's own position gives no direction to look in, so the rig keeps its
        // rotation.
        if (glm::dot(d, d) > 1e-12f) {
            rot = math::LookRotation(d);
            ro.SetRotation(rot);
        }
    }
    best->snap_ = false;
    if (best != activeRig_) {
        // A new rig blends in from where the camera is; the first one cuts.
        if (activeRig_ && cam && best->BlendTime > 0) {
            // The start is the camera's current view, not the previous rig's, so a rig that takes
            // over in the middle of a blend carries on from the mixed pose.
            blendFromPosition_ = cam->object().position();
            blendFromRotation_ = cam->object().rotation();
            blendFromFov_ = cam->FieldOfView;
            blendFromOrtho_ = cam->OrthographicSize;
            blendLeft_ = blendTotal_ = best->BlendTime;
        } else {
            blendLeft_ = 0;
        }
        activeRig_ = best;
    }
    if (!cam) return;
    float fov = best->FieldOfView, ortho = best->OrthographicSize;
    if (blendLeft_ > 0) {
        blendLeft_ = std::max(0.0f, blendLeft_ - dt);
        // blendTotal_ is above zero here, since a blend starts only with a positive BlendTime. The
        // next line eases both ends: a quarter of the way through, k becomes 0.0625 * 2.5, about
        // 0.16. At the end k is exactly 1 and the rig's values apply in full.
        float k = 1 - blendLeft_ / blendTotal_;
        k = k * k * (3 - 2 * k);
        pos = math::Lerp(blendFromPosition_, pos, k);
        rot = math::Slerp(blendFromRotation_, rot, k);
        fov = math::Lerp(blendFromFov_, fov, k);
        ortho = math::Lerp(blendFromOrtho_, ortho, k);
    }
    // A rig on the camera's own object already holds this pose, so writing it again is needed only
    // while a blend changes it.
    if (&cam->object() != &ro || blendLeft_ > 0) cam->object().SetPositionAndRotation(pos, rot);
    cam->FieldOfView = fov;
    cam->OrthographicSize = ortho;
}

void RenderSystem::OnSceneLoaded(int) {
    // Starting from defaults keeps one scene's lighting from leaking into the next, also when the
    // new scene has no render settings.
    lighting_ = Lighting{};
    const Json& settings = world().content().SceneSettings(world().activeSceneName());
    auto it = settings.find("render");
    if (it == settings.end()) return;
    // Read into a copy: a faulty file keeps the defaults of the fields it got wrong.
    struct Settings {
        Lighting l;
        void Reflect(Reflector& r) {
            r("LightRotation", l.rotation)("LightColor", l.color)("LightIntensity", l.intensity);
            r("SkyAmbient", l.skyAmbient)("GroundAmbient", l.groundAmbient)("Shadows", l.shadows);
            r("ShadowDistance", l.shadowDistance)("ShadowMapSize", l.shadowMapSize);
            r("ShadowMaxCasters", l.shadowMaxCasters)("GroundHeight", l.groundHeight);
            r("FogColor", l.fogColor)("FogStart", l.fogStart)("FogDensity", l.fogDensity)("FogMax", l.fogMax);
        }
    } s{lighting_};
    std::vector<LoadError> errors;
    ReadContext c;
    c.errors = &errors;
    c.file = world().activeSceneName();
    c.palette = &world().content().palette();
    FieldTraits<Settings>::Read(c, *it, s);
    for (LoadError& e : errors) {
        // The prefix turns a field name relative to this block into its full path within the scene
        // settings.
        e.field = "settings.render." + e.field;
        log::Error("{}", e.Format());
    }
    // Only the key's presence counts here, so a FogColor that could not be read still turns off
    // the background colour.
    s.l.fogFromBackground = !it->contains("FogColor");
    // BuildShadows divides by the map size, so it must not be zero; the distance gets a floor of 1
    // for the corner rays.
    s.l.shadowMapSize = std::clamp(s.l.shadowMapSize, 256, 4096);
    s.l.shadowDistance = std::max(s.l.shadowDistance, 1.0f);
    lighting_ = s.l;
}

void RenderSystem::SetAntiAliasing(int samples) { samples_ = std::max(1, samples); }
int RenderSystem::antiAliasing() const { return hasGl() ? gl_->samples(samples_) : 1; }

// ---------------------------------------------------------------- frame building

const Texture* RenderSystem::TextureOf(Renderer& r) {
    // The lookup by name is repeated only when the material's texture name changes. The flag
    // forces the first lookup even if the name happens to equal the cached one.
    if (!r.textureResolved_ || r.resolvedTexture_ != r.material.Texture) {
        r.resolvedTexture_ = r.material.Texture;
        r.textureResolved_ = true;
        r.texture_ = textures_.Find(r.material.Texture);
    }
    return r.texture_;
}

namespace {
// Content colours are sRGB; light is added up in linear terms.
float ToLinear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
Vec3 Linear(const Color& c) { return {ToLinear(c.r), ToLinear(c.g), ToLinear(c.b)}; }

InstanceData MakeInstance(const Mat4& model, const Material& m) {
    InstanceData d;
    d.model = model;
    d.color = m.Color.ToVec4();
    d.uvTransform = Vec4(m.TextureTiling, m.TextureOffset);
    // x carries the dissolve amount, y marks unlit, and z marks transparent or decal materials.
    // Testing Floats first avoids a lookup by name for materials that have none.
    d.params = Vec4(m.Floats.empty() ? 0.0f : m.GetFloat("_DissolveAmount"), m.Unlit ? 1.0f : 0.0f,
                    m.Transparent || m.Decal ? 1.0f : 0.0f, 0);
    return d;
}
} // namespace

// Culls meshes against the view, writes one instance per visible mesh, sorts them and groups equal
// neighbours into batches. It also fills instanceOf_ and blobCasters_ and counts casters for the
// later steps. Expects a cleared packet, because batches are appended.
void RenderSystem::BuildMeshes(const Camera& cam, const Mat4& vp) {
    // Frustum planes (inside: dot >= 0) from the rows of the view-projection.
    Vec4 planes[6];
    // glm indexes matrices by column first, so each row is gathered across the four columns. A
    // point is in view when each clip coordinate lies between -w and w, hence the fourth row plus
    // or minus each of the others.
    const Vec4 r0(vp[0][0], vp[1][0], vp[2][0], vp[3][0]), r1(vp[0][1], vp[1][1], vp[2][1], vp[3][1]);
    const Vec4 r2(vp[0][2], vp[1][2], vp[2][2], vp[3][2]), r3(vp[0][3], vp[1][3], vp[2][3], vp[3][3]);
    planes[0] = r3 + r0;
    planes[1] = r3 - r0;
    planes[2] = r3 + r1;
    planes[3] = r3 - r1;
    planes[4] = r3 + r2;
    planes[5] = r3 - r2;
    // Unit normals make the plane test a distance in world units that can be compared with a
    // bounding radius. The floor avoids dividing by zero for a degenerate matrix.
    for (Vec4& p : planes) p /= std::max(glm::length(Vec3(p)), 1e-20f);

    const Vec3 camPos = cam.object().position();
    const Vec3 camFwd = cam.object().forward();
    sort_.clear();
    blobCasters_.clear();
    // UINT32_MAX marks a renderer without an instance in this frame, whether it was culled or has
    // no triangles.
    instanceOf_.assign(meshes_.size(), UINT32_MAX);
    // Instances are written unsorted first, then copied in batch order.
    std::vector<InstanceData>& staged = packet_.instances;
    staged.clear();
    std::vector<InstanceData>& unsorted = unsorted_;
    unsorted.clear();
    for (size_t i = 0; i < meshes_.size(); ++i) {
        MeshRenderer* mr = meshes_[i];
        if (!mr->Mesh || mr->Mesh->triangles().empty()) continue;
        const Mesh& mesh = *mr->Mesh;
        const Mat4 model = mr->object().localToWorld();
        const Vec3 centre = Vec3(model * Vec4(mesh.boundsCenter(), 1));
        // The largest axis scale keeps the bounding sphere big enough under uneven scaling: scale
        // (1, 3, 2) turns a radius of 0.5 into 1.5.
        const float scale =
            std::max({glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
        const float radius = mesh.boundsRadius() * scale;
        bool inside = true;
        for (const Vec4& p : planes)
            if (glm::dot(Vec3(p), centre) + p.w < -radius) {
                inside = false;
                break;
            }
        if (!inside) {
            ++stats_.meshesCulled;
            continue;
        }
        const Material& m = mr->material;
        const Texture* tex = TextureOf(*mr);
        const bool decal = m.Decal, transparent = m.Transparent && !decal;
        // Casters are counted after culling, so the Auto shadow choice depends on what the camera
        // sees and not on the whole scene.
        const bool casts = mr->CastShadows && !m.Transparent && !decal && !m.Unlit;
        if (casts) {
            ++stats_.shadowCasters;
            // The second index is the place before sorting; BuildBlobs therefore reads unsorted_,
            // not the packet's instances.
            if (!mr->object().isStatic()) blobCasters_.push_back({uint32_t(i), uint32_t(unsorted.size())});
        }
        // From the top: bit 63 transparent, 61 decal, 60 not casting, 59 double-sided, then 35
        // bits of mesh id and 24 bits of texture id. A plain caster with mesh 5 and texture 7 gets
        // 0x5000007. The high bits decide the order first, so a change to a position here must
        // also be made in the sort and in the batch loop, which read bits back.
        const uint64_t key = (uint64_t(transparent) << 63) | (uint64_t(decal) << 61) |
                             (uint64_t(!casts) << 60) | (uint64_t(m.DoubleSided) << 59) |
                             ((mesh.id() & 0x7ffffffffull) << 24) | ((tex ? tex->id : 0) & 0xffffff);
        sort_.push_back({key, uint32_t(unsorted.size()), uint32_t(i), glm::dot(centre - camPos, camFwd)});
        unsorted.push_back(MakeInstance(model, m));
        instanceOf_[i] = uint32_t(unsorted.size() - 1); // remapped below
        ++stats_.meshesDrawn;
    }
    // Opaque (casters first) and decals by state (mesh, texture) so each run is one instanced
    // draw; transparent back to front, which keeps runs short.
    std::sort(sort_.begin(), sort_.end(), [](const Sortable& a, const Sortable& b) {
        const bool ta = a.key >> 63, tb = b.key >> 63;
        if (ta != tb) return !ta;
        if (ta) return a.depth > b.depth;
        return a.key < b.key;
    });
    // Translates a place in unsorted to its place in the packet. If sorting yields the order 2, 0,
    // 1, then remap[2] is 0, remap[0] is 1 and remap[1] is 2.
    std::vector<uint32_t>& remap = remap_;
    remap.assign(unsorted.size(), 0);
    for (const Sortable& s : sort_) {
        remap[s.index] = uint32_t(staged.size());
        staged.push_back(unsorted[s.index]);
    }
    for (uint32_t& idx : instanceOf_)
        if (idx != UINT32_MAX) idx = remap[idx];

    // Runs of equal state become batches; the sorted copy keeps instances contiguous.
    for (size_t k = 0; k < sort_.size();) {
        size_t end = k + 1;
        while (end < sort_.size() && sort_[end].key == sort_[k].key) ++end;
        // Instances were copied in sorted order, so a run lies in one piece and its first place
        // and length describe it. Its first renderer can speak for the run because mesh, texture
        // and sidedness are part of the key.
        const uint32_t first = remap[sort_[k].index];
        const MeshRenderer* mr = meshes_[sort_[k].renderer];
        MeshBatch b;
        b.mesh = mr->Mesh;
        b.texture = mr->texture_;
        b.firstInstance = first;
        b.instanceCount = uint32_t(end - k);
        b.doubleSided = mr->material.DoubleSided;
        b.transparent = (sort_[k].key >> 63) != 0;
        b.castShadows = !((sort_[k].key >> 60) & 1) && !b.transparent;
        const bool decal = (sort_[k].key >> 61) & 1;
        (b.transparent ? packet_.transparent
         : decal       ? packet_.decals
                       : packet_.opaque)
            .push_back(std::move(b));
        k = end;
    }
    stats_.meshBatches = int(packet_.opaque.size() + packet_.decals.size() + packet_.transparent.size());
}

// Adds one entry per visible mesh under each outlined object, pointing at the instance BuildMeshes
// already wrote, so the rim uses the same transform as the mesh.
void RenderSystem::BuildOutlines() {
    for (Outline* o : outlines_) {
        scratchMeshes_.clear();
        o->object().GetComponentsInChildren(scratchMeshes_);
        for (MeshRenderer* mr : scratchMeshes_) {
            // A negative index means the renderer is not registered; it has no slot in instanceOf_
            // and must not be used to index it.
            if (mr->listIndex_ < 0 || !mr->Mesh) continue;
            const uint32_t inst = instanceOf_[size_t(mr->listIndex_)];
            if (inst == UINT32_MAX) continue;
            packet_.outlines.push_back({mr->Mesh, inst, o->Color.ToVec4(), o->Width});
        }
    }
}

// Turns each line into a strip of quads, one per segment, facing the camera or lying flat on the
// ground.
void RenderSystem::BuildLines(const Camera& cam) {
    const Vec3 camPos = cam.object().position();
    SpriteList& list = packet_.sprites;
    for (LineRenderer* lr : lines_) {
        if (lr->Points.size() < 2) continue;
        const Material& m = lr->material;
        const Mat4 model = lr->WorldSpace ? Mat4(1) : lr->object().localToWorld();
        const size_t n = lr->Points.size();
        auto point = [&](size_t i) { return Vec3(model * Vec4(lr->Points[i], 1)); };
        float total = 0;
        for (size_t i = 1; i < n; ++i) total += glm::length(point(i) - point(i - 1));
        // A line whose points all coincide has nothing to draw, and its length is the divisor for
        // the texture coordinate below.
        if (total <= 0) continue;
        list.Use(TextureOf(*lr),
                 lr->Alignment == LineAlignment::Ground ? SpritePass::Ground : SpritePass::World);
        const float hw = lr->Width * 0.5f;
        // Gives the half-width offset at a point, at right angles to both the line and the facing
        // direction. The line's direction is taken from the previous to the next point, with the
        // point itself standing in at the ends. A ground line along +X with Width 2 gives (0, 0,
        // -1).
        auto side = [&](size_t i) {
            const Vec3 a = point(i > 0 ? i - 1 : i), b = point(i + 1 < n ? i + 1 : i);
            Vec3 t = b - a;
            if (glm::dot(t, t) < 1e-12f) t = Vec3(1, 0, 0);
            const Vec3 normal = lr->Alignment == LineAlignment::Ground ? Vec3(0, 1, 0) : camPos - point(i);
            Vec3 s = glm::cross(normal, t);
            const float l = glm::length(s);
            // When the line points straight along the facing direction no sideways direction
            // exists, and the strip narrows to nothing there.
            return l > 1e-9f ? s / l * hw : Vec3(0);
        };
        float u = 0;
        Vec3 pa = point(0), sa = side(0);
        for (size_t i = 1; i < n; ++i) {
            const Vec3 pb = point(i), sb = side(i);
            // The texture runs by length, not by point count: points at 0, 1 and 4 along a line
            // get 0, 0.25 and 1.
            const float ub = u + glm::length(pb - pa) / total;
            const Vec3 corners[4] = {pa - sa, pb - sb, pb + sb, pa + sa};
            auto tc = [&](float uu, float vv) {
                return Vec2(uu * m.TextureTiling.x + m.TextureOffset.x,
                            vv * m.TextureTiling.y + m.TextureOffset.y);
            };
            const Vec2 uv[4] = {tc(u, 0), tc(ub, 0), tc(ub, 1), tc(u, 1)};
            list.Quad(corners, uv, m.Color.ToVec4());
            pa = pb;
            // Neighbouring segments share the offset at their joint, so the strip bends without
            // gaps.
            sa = sb;
            u = ub;
        }
    }
}

void RenderSystem::BuildParticles(const Camera& cam) {
    // Corners built from the camera's own axes make each quad face the view.
    const Vec3 right = cam.object().right(), up = cam.object().up();
    SpriteList& list = packet_.sprites;
    static const Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (ParticleEffect* p : particles_) {
        if (p->alive_ == 0) continue;
        list.Use(textures_.Find(p->Texture), SpritePass::World, p->Additive);
        for (int i = 0; i < p->alive_; ++i) {
            const ParticleEffect::Particle& q = p->particles_[size_t(i)];
            // Halfway through its life a particle with Size 0.2 and EndSize 0.6 is 0.4 wide, so h
            // is 0.2.
            const float t = q.life > 0 ? q.age / q.life : 1;
            const float h = math::LerpUnclamped(p->Size, p->EndSize, t) * 0.5f;
            const Color c = Color::Lerp(p->Color, p->EndColor, t);
            const Vec3 corners[4] = {q.position - right * h - up * h, q.position + right * h - up * h,
                                     q.position + right * h + up * h, q.position - right * h + up * h};
            list.Quad(corners, uv, c.ToVec4());
        }
    }
}

// Decides how shadows are drawn this frame and, for a shadow map, fits the sun's projection to the
// visible ground. Needs the caster count from BuildMeshes, and leaves the choice in stats_ for
// BuildFrame to act on.
void RenderSystem::BuildShadows(const Camera& cam) {
    packet_.shadowMap = false;
    ShadowMode mode = lighting_.shadows;
    if (mode == ShadowMode::Auto) {
        // A band between the two thresholds keeps the choice from flickering.
        const int limit = lighting_.shadowMaxCasters;
        // With a limit of 1200, blobs start at 1201 casters and stay until the count falls to 900.
        const bool blobs = blobsLast_ ? stats_.shadowCasters > limit * 3 / 4 : stats_.shadowCasters > limit;
        blobsLast_ = blobs;
        mode = blobs ? ShadowMode::Blob : ShadowMode::Map;
    }
    // The fallback needs a live device to ask; without one the choice stays as it is, so the
    // matrix is still built.
    if (mode == ShadowMode::Map && hasGl() && !gl_->shadowMapSupported()) mode = ShadowMode::Blob;
    stats_.shadows = mode;
    if (mode != ShadowMode::Map) return;

    // The sun's view is fitted to the ground the camera sees: the screen corners' rays meet the
    // ground plane, or end at the shadow distance when they pass over the horizon.
    const Quat toLight = glm::conjugate(lighting_.rotation);
    const float ground = lighting_.groundHeight, reach = lighting_.shadowDistance;
    const Vec3 eye = cam.object().position();
    const Vec2 size(float(packet_.width), float(packet_.height));
    Vec3 lo(1e30f), hi(-1e30f);
    auto add = [&](const Vec3& p) {
        const Vec3 q = toLight * p;
        lo = glm::min(lo, q);
        hi = glm::max(hi, q);
    };
    const Vec2 corners[5] = {{0, 0}, {size.x, 0}, {size.x, size.y}, {0, size.y}, size * 0.5f};
    for (const Vec2& c : corners) {
        const Ray r = cam.ScreenRay(c);
        float t = reach;
        // Only rays that clearly point down are cut short: from 10 above the ground with a y
        // direction of -0.5 the hit is at 20. Level rays would give a huge distance, and an eye
        // below the ground gives a negative one, which the next line raises to zero.
        if (r.direction.y < -1e-4f) t = std::min(t, (ground - r.origin.y) / r.direction.y);
        Vec3 p = r.GetPoint(std::max(t, 0.0f));
        // Rays that end at the shadow distance are still above the ground, so their end is dropped
        // onto it.
        p.y = ground;
        add(p);
        add(p + Vec3(0, 3, 0)); // the sides of units standing at the view's edge
    }
    add(Vec3(eye.x, ground, eye.z));
    // Casters between the sun and the ground sit nearer the sun than anything received.
    lo.z -= 60;
    hi.z += 1;
    // Texel-sized steps of size and position keep edges still while the camera moves.
    const int res = lighting_.shadowMapSize;
    // The map is square, so the wider side decides: a span of 39.3 becomes 41.3 with the margin
    // and is rounded up to 44, which stays the same through small changes of view.
    float extent = std::max(hi.x - lo.x, hi.y - lo.y) + 2;
    extent = std::ceil(extent / 4) * 4;
    const float texel = extent / float(res);
    Vec2 centre((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f);
    centre = glm::floor(centre / texel) * texel;
    const float h = extent * 0.5f;
    // The light looks along its +Z, so a left-handed projection with lo.z as the near plane fits
    // without flipping an axis.
    const Mat4 proj = glm::orthoLH_NO(centre.x - h, centre.x + h, centre.y - h, centre.y + h, lo.z, hi.z);
    packet_.lightViewProjection = proj * glm::mat4_cast(toLight);
    packet_.shadowTexel = texel;
    packet_.shadowMapSize = res;
    packet_.shadowMap = true;
}

void RenderSystem::BuildBlobs() {
    // A soft disc under each moving caster, fainter the higher it floats.
    const Texture* soft = textures_.Find("soft");
    SpriteList& list = packet_.sprites;
    list.Use(soft, SpritePass::Ground);
    static const Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const float y = lighting_.groundHeight;
    for (const auto& [renderer, instance] : blobCasters_) {
        const MeshRenderer* mr = meshes_[renderer];
        const Mat4& model = unsorted_[instance].model;
        const Mesh& mesh = *mr->Mesh;
        const Vec3 centre = Vec3(model * Vec4(mesh.boundsCenter(), 1));
        const float sx = glm::length(Vec3(model[0])), sz = glm::length(Vec3(model[2]));
        const float sy = glm::length(Vec3(model[1]));
        const float r = mesh.boundsRadius() * std::max(sx, sz) * 0.9f;
        // The lowest point comes from the bounding sphere, so for a flat or tall mesh it is an
        // estimate.
        const float bottom = centre.y - mesh.boundsRadius() * sy;
        const float lift = std::max(0.0f, bottom - y);
        // Resting casters get 0.5, one lifted by 1.5 gets 0.25, and from 3 upwards the disc is
        // gone.
        const float alpha = 0.5f * std::clamp(1 - lift / 3, 0.0f, 1.0f);
        if (alpha <= 0.01f || r <= 0) continue;
        const Vec3 c(centre.x, y, centre.z);
        const Vec3 p[4] = {c + Vec3(-r, 0, -r), c + Vec3(r, 0, -r), c + Vec3(r, 0, r), c + Vec3(-r, 0, r)};
        list.Quad(p, uv, Vec4(0, 0, 0, alpha));
    }
}

// Rebuilds packet_ and the statistics from the current scene. The returned reference is to the
// member, so the next build overwrites it.
const FramePacket& RenderSystem::BuildFrame() {
    // Survives the reset because the count belongs to the last submitted frame, and building alone
    // submits nothing.
    const int drawCalls = stats_.drawCalls;
    stats_ = {};
    stats_.drawCalls = drawCalls;
    packet_.Clear();
    const Screen& sc = screen();
    packet_.width = sc.width();
    packet_.height = sc.height();
    packet_.screenProjection =
        glm::ortho(0.0f, float(packet_.width), 0.0f, float(packet_.height), -1e5f, 1e5f);
    Camera* cam = mainCamera();
    packet_.hasCamera = cam != nullptr;
    if (cam) {
        packet_.clearColor = cam->BackgroundColor.ToVec4();
        packet_.viewProjection = cam->viewProjection();
        packet_.cameraPosition = cam->object().position();
        const Lighting& l = lighting_;
        packet_.lightDirection = math::Forward(l.rotation);
        packet_.lightColor = Linear(l.color) * l.intensity;
        packet_.skyAmbient = Linear(l.skyAmbient);
        packet_.groundAmbient = Linear(l.groundAmbient);
        packet_.fogColor = Linear(l.fogFromBackground ? cam->BackgroundColor : l.fogColor);
        // A zero vector stands for no fog; otherwise the maximum is capped at 1.
        packet_.fog = l.fogMax > 0 && l.fogDensity > 0
                          ? Vec3(l.fogStart, l.fogDensity, std::min(l.fogMax, 1.0f))
                          : Vec3(0);
        // Mesh results feed the shadow and outline steps, and the blob step also waits for the
        // shadow mode. The remaining calls append to one sprite list, in the order lines, blobs,
        // particles.
        BuildMeshes(*cam, packet_.viewProjection);
        BuildShadows(*cam);
        BuildOutlines();
        BuildLines(*cam);
        if (stats_.shadows == ShadowMode::Blob) BuildBlobs();
        BuildParticles(*cam);
    } else {
        packet_.clearColor = Vec4(0.08f, 0.08f, 0.1f, 1);
    }
    // Contributors come last, after the scene's sprites, and run without a camera too; the flag
    // tells them which case it is.
    for (IDrawContributor* c : contributors_) c->ContributeDraw(packet_.sprites, textures_, cam != nullptr);
    stats_.spriteVertices = int(packet_.sprites.vertices.size());
    return packet_;
}

void RenderSystem::Draw() {
    if (!hasGl()) return;
    BuildFrame();
    gl_->BindDefault();
    gl_->Submit(packet_, samples_);
    stats_.drawCalls = gl_->drawCalls();
}

bool RenderSystem::Capture(std::vector<uint8_t>& rgba) {
    if (!hasGl()) return false;
    BuildFrame();
    if (!gl_->BindOffscreen(packet_.width, packet_.height)) {
        // The window's framebuffer is bound again on failure as well as on success, so later
        // drawing does not land in the offscreen target.
        gl_->BindDefault();
        return false;
    }
    gl_->Submit(packet_, samples_);
    stats_.drawCalls = gl_->drawCalls();
    gl_->ReadPixels(packet_.width, packet_.height, rgba);
    gl_->BindDefault();
    return true;
}

bool RenderSystem::SaveScreenshot(const std::filesystem::path& file, std::string* error) {
    std::vector<uint8_t> rgba;
    if (!Capture(rgba)) {
        if (error) *error = "no GL context to draw with";
        return false;
    }
    // Capture has just built the packet, so its size matches the pixels read back; rows are
    // packed, at w * 4 bytes each.
    const int w = packet_.width, h = packet_.height;
    if (!stbi_write_png(file.c_str(), w, h, 4, rgba.data(), w * 4)) {
        if (error) *error = "could not write " + file.string();
        return false;
    }
    return true;
}

} // namespace strat
