/*
 * Turns a FramePacket into OpenGL draws. Submit drives a frame: it uploads the instance and sprite
 * streams, renders the shadow map if wanted, draws the camera passes from opaque to transparent,
 * then the screen sprites, and resolves multisampling into the bound target. Meshes and textures
 * are uploaded the first time a batch needs them and again when their version changes, through
 * caches keyed by id. The helpers share GL state rather than saving and restoring it, so the order
 * of steps in Submit matters. BindOffscreen or BindDefault picks the target before Submit, and
 * ReadPixels fetches the result after it.
 */
#include "engine/render/GlDevice.h"

#include "engine/core/Log.h"
#include "engine/render/Gl.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace strat {

namespace {

// Desktop GL 3.3 here; the bodies stay inside what OpenGL ES 3.0 also accepts, so a phone
// build swaps only this header.
#ifdef STRAT_GLES
constexpr const char* kHeader = "#version 300 es\nprecision highp float;\n";
#else
// GLSL wants the version directive ahead of any other code, so Compile passes this as the first
// source string and the bodies carry no version of their own.
constexpr const char* kHeader = "#version 330 core\n";
#endif

constexpr const char* kMeshVs = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec4 aColor;
layout(location = 8) in vec4 aUvTransform;
layout(location = 9) in vec4 aParams;
uniform mat4 uViewProjection;
uniform float uOutlineWidth;
uniform vec2 uViewport;
out vec3 vNormal;
out vec3 vWorld;
out vec2 vUv;
out vec4 vColor;
out vec4 vParams;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    // Model = rotation * scale: dividing by the squared axis scales gives the normal matrix.
    vec3 s2 = vec3(dot(aModel0.xyz, aModel0.xyz), dot(aModel1.xyz, aModel1.xyz), dot(aModel2.xyz, aModel2.xyz));
    vec3 n = mat3(model) * (aNormal / max(s2, vec3(1e-10)));
    vNormal = n;
    vWorld = world.xyz;
    vUv = aUv * aUvTransform.xy + aUvTransform.zw;
    vColor = aColor;
    vParams = aParams;
    vec4 clip = uViewProjection * world;
    if (uOutlineWidth > 0.0) {
        vec2 dir = (uViewProjection * vec4(n, 0.0)).xy;
        float len = length(dir);
        if (len > 1e-6) clip.xy += dir / len * uOutlineWidth * 2.0 / uViewport * clip.w;
    }
    gl_Position = clip;
}
)";

// Shared by the lit meshes and the sprites: sRGB in and out, light and fog in linear terms.
constexpr const char* kColourSpace = R"(
vec3 ToLinear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }
vec3 ToSrgb(vec3 c) { return pow(max(c, vec3(0.0)), vec3(1.0 / 2.2)); }
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform vec3 uFog; // start, density, strongest
vec3 Fog(vec3 linear, vec3 world) {
    if (uFog.z <= 0.0) return linear;
    float d = max(distance(world, uCameraPosition) - uFog.x, 0.0);
    return mix(linear, uFogColor, min(1.0 - exp(-d * uFog.y), uFog.z));
}
)";

// uSolid returns before texturing and light, which is what DrawOutlines uses. Dissolve hashes
// cells 1/12 of a world unit wide and drops those below the amount, so holes stay fixed in the
// world. Ambient blends by the normal's height: n.y of 1 gives pure sky, 0 an even mix, -1 pure
// ground. Shadow scales only the direct light, and points outside the map count as lit. With 3 of
// the 9 taps lit, a third of the sunlight remains.
constexpr const char* kMeshFs = R"(
in vec3 vNormal;
in vec3 vWorld;
in vec2 vUv;
in vec4 vColor;
in vec4 vParams;
uniform sampler2D uTexture;
uniform highp sampler2DShadow uShadowMap;
uniform mat4 uLightViewProjection;
uniform int uShadowOn;
uniform float uShadowTexel;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uSky;
uniform vec3 uGround;
uniform int uSolid;
uniform vec4 uSolidColor;
layout(location = 0) out vec4 oColor;
float Hash(vec3 p) {
    p = fract(p * 0.3183099 + 0.1) * 17.0;
    return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}
float Sunlit(vec3 n) {
    if (uShadowOn == 0) return 1.0;
    // Pushed off the surface by a texel or two, steeper surfaces further, against acne.
    float slope = 1.0 - abs(dot(n, uLightDir));
    vec4 p = uLightViewProjection * vec4(vWorld + n * uShadowTexel * (1.0 + 2.0 * slope), 1.0);
    vec3 s = p.xyz / p.w * 0.5 + 0.5;
    if (s.x <= 0.0 || s.x >= 1.0 || s.y <= 0.0 || s.y >= 1.0 || s.z >= 1.0) return 1.0;
    // Nine filtered compares over three texels: soft edges.
    float t = 1.0 / float(textureSize(uShadowMap, 0).x);
    float lit = 0.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x) lit += texture(uShadowMap, vec3(s.xy + vec2(x, y) * t, s.z));
    return lit / 9.0;
}
void main() {
    if (uSolid != 0) {
        oColor = uSolidColor;
        return;
    }
    if (vParams.x > 0.0 && Hash(floor(vWorld * 12.0)) < vParams.x) discard;
    vec4 c = texture(uTexture, vUv) * vColor;
    vec3 rgb = ToLinear(c.rgb);
    if (vParams.y < 0.5) {
        vec3 n = normalize(vNormal);
        if (!gl_FrontFacing) n = -n;
        float diffuse = max(dot(n, -uLightDir), 0.0);
        vec3 ambient = mix(uGround, uSky, n.y * 0.5 + 0.5);
        if (diffuse > 0.0) diffuse *= Sunlit(n);
        rgb *= ambient + uLightColor * diffuse;
    }
    if (vParams.z < 0.5) c.a = 1.0; // opaque stays opaque in the target (screenshots)
    oColor = vec4(ToSrgb(Fog(rgb, vWorld)), c.a);
}
)";

// Uses the same attribute locations as kMeshVs, so the vertex arrays built in MeshFor serve both
// programs without a second layout.
constexpr const char* kDepthVs = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 9) in vec4 aParams;
uniform mat4 uViewProjection;
out vec3 vWorld;
out float vDissolve;
void main() {
    vec4 world = mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vDissolve = aParams.x;
    gl_Position = uViewProjection * world;
}
)";

// Writes no colour, only depth. Hash and the cell size of 12 must match kMeshFs, or the holes in a
// shadow would no longer line up with the holes in the body.
constexpr const char* kDepthFs = R"(
in vec3 vWorld;
in float vDissolve;
float Hash(vec3 p) {
    p = fract(p * 0.3183099 + 0.1) * 17.0;
    return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}
void main() {
    // A dissolving body's shadow dissolves with it.
    if (vDissolve > 0.0 && Hash(floor(vWorld * 12.0)) < vDissolve) discard;
}
)";

// There is no model matrix: positions arrive already in world space or in screen pixels, and the
// matrix handed to DrawSprites decides which.
constexpr const char* kSpriteVs = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
out vec3 vWorld;
void main() {
    vUv = aUv;
    vColor = aColor;
    vWorld = aPosition;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// For an alpha-only texture the red channel becomes coverage over white, so the vertex colour
// alone gives the tint: a texel of 0.5 under a vertex alpha of 0.8 draws with alpha 0.4. With fog
// off, the colour skips the round trip through linear light.
constexpr const char* kSpriteFs = R"(
in vec2 vUv;
in vec4 vColor;
in vec3 vWorld;
uniform sampler2D uTexture;
uniform int uAlphaOnly;
layout(location = 0) out vec4 oColor;
void main() {
    vec4 t = texture(uTexture, vUv);
    if (uAlphaOnly != 0) t = vec4(1.0, 1.0, 1.0, t.r);
    oColor = t * vColor;
    if (oColor.a <= 0.002) discard;
    if (uFog.z > 0.0) oColor.rgb = ToSrgb(Fog(ToLinear(oColor.rgb), vWorld));
}
)";

// Returns 0 on failure with the driver's log in error, and the shader object is already deleted
// then.
uint32_t Compile(GLenum type, const char* body, std::string& error) {
    const uint32_t s = glCreateShader(type);
    // The fog and colour helpers go in front of each fragment body but the depth one, which uses
    // none of them. The test compares pointers, so callers must pass the kDepthFs constant itself,
    // not a copy of its text.
    const bool shared = type == GL_FRAGMENT_SHADER && body != kDepthFs;
    const char* parts[3] = {kHeader, shared ? kColourSpace : "", body};
    glShaderSource(s, 3, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}
} // namespace

// Needs a current GL context. If a program fails to build, it stops before creating any other
// object and leaves the reason in error_.
GlDevice::GlDevice() {
    if (!BuildProgram(mesh_, kMeshVs, kMeshFs, "mesh") ||
        !BuildProgram(sprite_, kSpriteVs, kSpriteFs, "sprite") ||
        !BuildProgram(depth_, kDepthVs, kDepthFs, "shadow"))
        return;
    GLint maxSamples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    maxSamples_ = std::max(1, int(maxSamples));
    // A single white texel stands in for a null texture, so untextured draws use the same shaders:
    // white times the vertex or instance colour is that colour.
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenBuffers(1, &instanceVbo_);
    glGenVertexArrays(1, &spriteVao_);
    glGenBuffers(1, &spriteVbo_);
    // glVertexAttribPointer records the buffer bound at the time, so spriteVbo_ must be bound
    // before the pointers are set. Submit later replaces the storage but keeps the buffer name, so
    // this layout is set only once.
    glBindVertexArray(spriteVao_);
    glBindBuffer(GL_ARRAY_BUFFER, spriteVbo_);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    const auto stride = GLsizei(sizeof(SpriteVertex));
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(SpriteVertex, position));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(SpriteVertex, uv));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(SpriteVertex, color));
    glBindVertexArray(0);
}

// Deletes GL objects, so the context must be current unless abandoned_ is set, in which case no GL
// call is made at all. Names that are still 0 after a failed constructor are ignored by the
// glDelete calls.
GlDevice::~GlDevice() {
    if (abandoned_) return;
    for (auto& [id, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    for (auto& [id, t] : textures_) glDeleteTextures(1, &t.name);
    glDeleteTextures(1, &white_);
    glDeleteBuffers(1, &instanceVbo_);
    glDeleteBuffers(1, &spriteVbo_);
    glDeleteVertexArrays(1, &spriteVao_);
    // Each framebuffer is generated together with its attachments, so testing the framebuffer name
    // covers the whole group.
    if (fbo_) {
        glDeleteFramebuffers(1, &fbo_);
        glDeleteRenderbuffers(1, &fboColor_);
        glDeleteRenderbuffers(1, &fboDepth_);
    }
    if (msFbo_) {
        glDeleteFramebuffers(1, &msFbo_);
        glDeleteRenderbuffers(1, &msColor_);
        glDeleteRenderbuffers(1, &msDepth_);
    }
    if (shadowFbo_) {
        glDeleteFramebuffers(1, &shadowFbo_);
        glDeleteTextures(1, &shadowTex_);
    }
    if (mesh_.id) glDeleteProgram(mesh_.id);
    if (sprite_.id) glDeleteProgram(sprite_.id);
    if (depth_.id) glDeleteProgram(depth_.id);
}

// Fills p only when both shaders compile and the program links; otherwise error_ holds the log,
// prefixed with name.
bool GlDevice::BuildProgram(Program& p, const char* vs, const char* fs, const char* name) {
    std::string err;
    const uint32_t v = Compile(GL_VERTEX_SHADER, vs, err);
    // The fragment stage is compiled only after the vertex stage succeeded, so err holds the log
    // of the first failure.
    const uint32_t f = v ? Compile(GL_FRAGMENT_SHADER, fs, err) : 0;
    if (!v || !f) {
        error_ = std::string(name) + " shader: " + err;
        if (v) glDeleteShader(v);
        return false;
    }
    p.id = glCreateProgram();
    glAttachShader(p.id, v);
    glAttachShader(p.id, f);
    glLinkProgram(p.id);
    // Attached shaders are only marked here; GL frees them when the program itself is deleted.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p.id, sizeof log, nullptr, log);
        error_ = std::string(name) + " program: " + log;
        return false;
    }
    // One Program struct serves all three programs. A uniform that a program lacks gets location
    // -1, and glUniform calls on -1 are silently ignored, which lets SetFog work on either the
    // mesh or the sprite program.
    p.viewProjection = glGetUniformLocation(p.id, "uViewProjection");
    p.texture = glGetUniformLocation(p.id, "uTexture");
    p.lightDir = glGetUniformLocation(p.id, "uLightDir");
    p.lightColor = glGetUniformLocation(p.id, "uLightColor");
    p.sky = glGetUniformLocation(p.id, "uSky");
    p.ground = glGetUniformLocation(p.id, "uGround");
    p.solid = glGetUniformLocation(p.id, "uSolid");
    p.solidColor = glGetUniformLocation(p.id, "uSolidColor");
    p.outlineWidth = glGetUniformLocation(p.id, "uOutlineWidth");
    p.viewport = glGetUniformLocation(p.id, "uViewport");
    p.alphaOnly = glGetUniformLocation(p.id, "uAlphaOnly");
    p.shadowMap = glGetUniformLocation(p.id, "uShadowMap");
    p.lightViewProjection = glGetUniformLocation(p.id, "uLightViewProjection");
    p.shadowOn = glGetUniformLocation(p.id, "uShadowOn");
    p.shadowTexel = glGetUniformLocation(p.id, "uShadowTexel");
    p.cameraPosition = glGetUniformLocation(p.id, "uCameraPosition");
    p.fogColor = glGetUniformLocation(p.id, "uFogColor");
    p.fog = glGetUniformLocation(p.id, "uFog");
    return true;
}

// Returns the GPU copy of a mesh, uploading it if its version changed, or null if the mesh is
// invalid. An upload ends with no vertex array bound, so callers must bind g->vao after this call,
// not before.
GlDevice::GpuMesh* GlDevice::MeshFor(const std::shared_ptr<const Mesh>& m) {
    GpuMesh& g = meshes_[m->id()];
    if (g.version == m->version()) return g.broken ? nullptr : &g;
    // The cache holds no ownership: Sweep checks this reference for expiry to find buffers nobody
    // needs.
    g.mesh = m;
    // Recorded before validation, so a bad version is checked once; later calls return null
    // straight away until the mesh changes again.
    g.version = m->version();
    std::string why;
    if (!m->Valid(&why)) {
        // Logs only on the change from good to broken, so a mesh edited repeatedly while invalid
        // does not fill the log. Earlier buffers are kept for the next valid version.
        if (!g.broken)
            log::Error("mesh {} is not drawn: {}", m->name().empty() ? "(generated)" : m->name(), why);
        g.broken = true;
        return nullptr;
    }
    g.broken = false;
    const auto& v = m->vertices();
    const auto& n = m->normals();
    const auto& uv = m->uv();
    std::vector<Vec3> smooth;
    if (n.empty()) { // generated meshes without normals: averaged face normals
        smooth.assign(v.size(), Vec3(0));
        const auto& t = m->triangles();
        for (size_t i = 0; i + 2 < t.size(); i += 3) {
            // The cross product is left unnormalised, so its length is twice the triangle's area
            // and larger faces weigh more: legs of 2 and 1 add a vector of length 2, legs of 1 and
            // 1 one of length 1.
            const Vec3 f = glm::cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
            for (int k = 0; k < 3; ++k) smooth[t[i + k]] += f;
        }
        // Vertices used by no triangle, or whose faces cancel out, have no direction to normalise;
        // they get straight up instead of NaN.
        for (Vec3& s : smooth) s = glm::length(s) > 1e-12f ? glm::normalize(s) : Vec3(0, 1, 0);
    }
    // Interleaves eight floats per vertex: position, normal, uv. That makes the 32-byte stride and
    // the offsets 0, 12 and 24 below, so a change here must be made there too.
    std::vector<float> data;
    data.reserve(v.size() * 8);
    for (size_t i = 0; i < v.size(); ++i) {
        const Vec3 nn = n.empty() ? smooth[i] : n[i];
        const Vec2 tc = uv.empty() ? Vec2(0) : uv[i];
        data.insert(data.end(), {v[i].x, v[i].y, v[i].z, nn.x, nn.y, nn.z, tc.x, tc.y});
    }
    // Objects and layout are made once per mesh; a later version only refills the same buffers.
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, (void*)0);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, (void*)12);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, (void*)24);
        // The element buffer binding is stored in the vertex array, so it has to be bound while
        // g.vao is.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        // Divisor 1 advances these attributes once per instance instead of once per vertex. Their
        // pointers are left unset here, because BindInstances sets them before each draw.
        for (int loc = 3; loc <= 9; ++loc) {
            glEnableVertexAttribArray(loc);
            glVertexAttribDivisor(loc, 1);
        }
    } else {
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    }
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    // Indices are uploaded as the signed ints they are; non-negative values have the same bits as
    // the GL_UNSIGNED_INT the draws ask for.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m->triangles().size() * sizeof(int)),
                 m->triangles().data(), GL_STATIC_DRAW);
    g.indexCount = int(m->triangles().size());
    glBindVertexArray(0);
    return &g;
}

// Returns the GL name for a texture, uploading it on a version change. An upload binds to the
// active texture unit, so unit 0 must be active or the shadow map on unit 1 would be replaced.
uint32_t GlDevice::TextureFor(const Texture* t, bool* alphaOnly) {
    // Set ahead of the early returns, so cached textures report their flag too, and null reports
    // false.
    if (alphaOnly) *alphaOnly = t && t->alphaOnly;
    if (!t) return white_;
    GpuTexture& g = textures_[t->id];
    if (g.version == t->version) return g.name;
    if (!g.name) glGenTextures(1, &g.name);
    g.version = t->version;
    glBindTexture(GL_TEXTURE_2D, g.name);
    // Pixel rows are tightly packed. With the default alignment of 4, a one-byte-per-pixel texture
    // 5 wide would be read as 8 bytes per row and come out skewed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (t->alphaOnly)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, t->width, t->height, 0, GL_RED, GL_UNSIGNED_BYTE,
                     t->rgba.data());
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     t->rgba.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const GLint wrap = t->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    if (t->smooth) {
        // Mipmaps are rebuilt with each upload, since the trilinear filter would otherwise sample
        // smaller levels from the old image. The nearest filter below reads level 0 only and needs
        // none.
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    return g.name;
}

// Points locations 3 to 9 at firstInstance. GL 3.3 has no draw call with a base instance, so the
// start goes into the attribute offsets: with 112 bytes per InstanceData, instance 3 starts at
// byte 336 and its colour at 400. The mesh's vertex array must be bound, as that is where the
// pointers are stored.
void GlDevice::BindInstances(uint32_t firstInstance) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    const auto stride = GLsizei(sizeof(InstanceData));
    const size_t base = size_t(firstInstance) * sizeof(InstanceData);
    // A mat4 attribute occupies four consecutive locations, one per column.
    for (int c = 0; c < 4; ++c)
        glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, stride,
                              (void*)(base + offsetof(InstanceData, model) + size_t(c) * sizeof(Vec4)));
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride, (void*)(base + offsetof(InstanceData, color)));
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride,
                          (void*)(base + offsetof(InstanceData, uvTransform)));
    glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride, (void*)(base + offsetof(InstanceData, params)));
}

// Draws with whatever program, blend and depth state the caller has set. Face culling is left as
// the last drawn batch needed it, so callers that care must set it again afterwards.
void GlDevice::DrawMeshBatches(const std::vector<MeshBatch>& batches, const FramePacket&) {
    for (const MeshBatch& b : batches) {
        GpuMesh* g = MeshFor(b.mesh);
        if (!g || g->indexCount == 0 || b.instanceCount == 0) continue;
        if (b.doubleSided)
            glDisable(GL_CULL_FACE);
        else
            glEnable(GL_CULL_FACE);
        glBindTexture(GL_TEXTURE_2D, TextureFor(b.texture, nullptr));
        glBindVertexArray(g->vao);
        BindInstances(b.firstInstance);
        glDrawElementsInstanced(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr,
                                GLsizei(b.instanceCount));
        ++drawCalls_;
    }
}

// Expects the mesh program in use with its camera and viewport uniforms set, and a stencil buffer
// cleared to 0. Marking all silhouettes before drawing any hull keeps one object's outline from
// covering another outlined object.
void GlDevice::DrawOutlines(const FramePacket& p) {
    if (p.outlines.empty()) return;
    // Mark every outlined silhouette first, then draw the widened hulls outside the marks.
    glEnable(GL_STENCIL_TEST);
    // Without the depth test, outlines also show through whatever stands in front of the object.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glUniform1i(mesh_.solid, 1);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glStencilFunc(GL_ALWAYS, 1, 0xff);
    // With the depth test off the depth stage counts as passed, so the third operation applies and
    // writes 1 across the whole silhouette.
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glUniform1f(mesh_.outlineWidth, 0);
    for (const OutlineDraw& o : p.outlines) {
        GpuMesh* g = MeshFor(o.mesh);
        if (!g) continue;
        glBindVertexArray(g->vao);
        BindInstances(o.instance);
        glDrawElementsInstanced(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr, 1);
        ++drawCalls_;
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Hull pixels pass only where no silhouette was marked, which leaves just the rim. The stencil
    // is not changed any more, so hulls may overlap each other and the later one wins.
    glStencilFunc(GL_NOTEQUAL, 1, 0xff);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    for (const OutlineDraw& o : p.outlines) {
        GpuMesh* g = MeshFor(o.mesh);
        if (!g) continue;
        glUniform1f(mesh_.outlineWidth, o.width);
        glUniform4fv(mesh_.solidColor, 1, glm::value_ptr(o.color));
        glBindVertexArray(g->vao);
        BindInstances(o.instance);
        glDrawElementsInstanced(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr, 1);
        ++drawCalls_;
    }
    // Submit sets these two uniforms once per frame, so without the reset the transparent meshes
    // that follow would be drawn as flat, solid colour.
    glUniform1f(mesh_.outlineWidth, 0);
    glUniform1i(mesh_.solid, 0);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_DEPTH_TEST);
}

// Draws the batches of one pass in list order. The program is switched only once a matching batch
// turns up, so afterwards the caller can't know which program is in use and must select its own.
void GlDevice::DrawSprites(const FramePacket& p, SpritePass pass, const Mat4& viewProjection) {
    bool bound = false;
    for (const SpriteBatch& b : p.sprites.batches) {
        if (b.pass != pass || b.count == 0) continue;
        if (!bound) {
            glUseProgram(sprite_.id);
            glUniformMatrix4fv(sprite_.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
            glUniform1i(sprite_.texture, 0);
            // Canvas and screen UI stay out of the fog to keep their colours as given.
            SetFog(sprite_, p, pass == SpritePass::World || pass == SpritePass::Ground);
            glBindVertexArray(spriteVao_);
            bound = true;
        }
        bool alphaOnly = false;
        const uint32_t tex = TextureFor(b.texture, &alphaOnly);
        glBindTexture(GL_TEXTURE_2D, tex);
        glUniform1i(sprite_.alphaOnly, alphaOnly ? 1 : 0);
        // Set per batch because additive and normal batches can alternate. The separate alpha
        // factors keep an opaque target opaque: alpha 0.25 over 1 gives 0.25 + 0.75 = 1, where the
        // colour factors would give 0.8125.
        if (b.additive)
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        else
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDrawArrays(GL_TRIANGLES, GLint(b.first), GLsizei(b.count));
        ++drawCalls_;
    }
}

// Acts on one call in 120, so the buffers of a released mesh can linger for up to that many
// frames.
void GlDevice::Sweep() {
    // Meshes whose owners are gone give their buffers back now and then.
    if (++frame_ % 120 != 0) return;
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.mesh.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            // erase returns the next entry, so the loop must not advance again in this branch.
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
}

// Limits a request to 1 up to the driver's maximum, and never above 8: 16 on a driver that allows
// 4 gives 4, and 0 gives 1, which Submit takes as no multisampling. maxSamples_ has to stay at
// least 1 for the clamp range to be valid.
int GlDevice::samples(int wanted) const { return std::clamp(wanted, 1, std::min(maxSamples_, 8)); }

// Reallocates only when size or sample count changes. Colour and depth must share one sample count
// for the framebuffer to be complete. When it reallocates, it leaves msFbo_ bound.
bool GlDevice::EnsureMultisample(int width, int height, int samples) {
    if (msFbo_ && msWidth_ == width && msHeight_ == height && msSamples_ == samples) return true;
    if (!msFbo_) {
        glGenFramebuffers(1, &msFbo_);
        glGenRenderbuffers(1, &msColor_);
        glGenRenderbuffers(1, &msDepth_);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, msColor_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, msDepth_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, msFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, msDepth_);
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    msWidth_ = width;
    msHeight_ = height;
    msSamples_ = ok ? samples : 0;
    if (!ok) {
        log::Warning("multisampled drawing unavailable: edges stay hard");
        // From here on samples() returns 1, so later frames draw straight to the target and the
        // warning is not repeated each frame.
        maxSamples_ = 1;
    }
    return ok;
}

// Returns whether the shadow map can be used. A failure is remembered for that size too, so it is
// retried only when the size changes.
bool GlDevice::EnsureShadowMap(int size) {
    if (shadowFbo_ && shadowSize_ == size) return shadowSupported_;
    if (!shadowFbo_) {
        glGenFramebuffers(1, &shadowFbo_);
        glGenTextures(1, &shadowTex_);
    }
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    // Filtered compares: each tap is already a 2x2 blend of lit and shadowed.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Makes a sampler2DShadow lookup return the result of the compare instead of the depth: 1
    // where the point is no farther from the light than the stored surface, 0 where something lies
    // in front of it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
    const GLenum none = GL_NONE;
    // The framebuffer has no colour attachment, so drawing and reading colour are turned off;
    // otherwise desktop GL can report it incomplete. This is stored in the framebuffer, so once is
    // enough.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    shadowSupported_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    shadowSize_ = size;
    if (!shadowSupported_) log::Warning("shadow map unavailable: blob shadows instead");
    return shadowSupported_;
}

// Renders the casting opaque batches from the light. Needs EnsureShadowMap to have succeeded and
// the instances to be uploaded. It changes the framebuffer and viewport, which Submit sets again
// afterwards.
void GlDevice::DrawShadowMap(const FramePacket& p) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, shadowSize_, shadowSize_);
    // glClear obeys the depth mask, so writing must be on before the clear or last frame's shadows
    // would remain.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f); // slope-scaled bias against self-shadowing stripes
    glUseProgram(depth_.id);
    glUniformMatrix4fv(depth_.viewProjection, 1, GL_FALSE, glm::value_ptr(p.lightViewProjection));
    for (const MeshBatch& b : p.opaque) {
        if (!b.castShadows) continue;
        GpuMesh* g = MeshFor(b.mesh);
        if (!g || g->indexCount == 0 || b.instanceCount == 0) continue;
        if (b.doubleSided)
            glDisable(GL_CULL_FACE);
        else
            glEnable(GL_CULL_FACE);
        glBindVertexArray(g->vao);
        BindInstances(b.firstInstance);
        glDrawElementsInstanced(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr,
                                GLsizei(b.instanceCount));
        ++drawCalls_;
    }
    // Left on, the offset would also push the opaque meshes back in the main pass.
    glDisable(GL_POLYGON_OFFSET_FILL);
}

// The program must already be in use. Turning fog off sends a strongest amount of 0, which the
// shaders test for.
void GlDevice::SetFog(const Program& prog, const FramePacket& p, bool on) {
    glUniform3fv(prog.cameraPosition, 1, glm::value_ptr(p.cameraPosition));
    glUniform3fv(prog.fogColor, 1, glm::value_ptr(p.fogColor));
    const Vec3 fog = on ? p.fog : Vec3(0);
    glUniform3fv(prog.fog, 1, glm::value_ptr(fog));
}

// Draws one frame into target_. A packet without a camera still clears the target and draws the
// screen sprites, skipping meshes, shadows and world sprites.
void GlDevice::Submit(const FramePacket& p, int wantedSamples) {
    drawCalls_ = 0;
    if (!ok()) return;
    Sweep();
    glDisable(GL_SCISSOR_TEST); // an overlay drawn last frame may have left it on
    glFrontFace(GL_CW);         // see Mesh.h: cross(b - a, c - a) points out, which is clockwise on screen
    glCullFace(GL_BACK);

    // One upload per frame of each stream; orphaning the old storage keeps the driver from
    // waiting on draws that still read it.
    auto upload = [](uint32_t vbo, size_t& capacity, const void* data, size_t bytes) {
        // An empty stream leaves its buffer alone, since nothing will draw from it.
        if (bytes == 0) return;
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        // Grows with half as much again to spare: 1000 bytes reserve 1500, a later 1200 fits, and
        // 1600 grows it to 2400. It never shrinks.
        if (bytes > capacity) capacity = bytes * 3 / 2;
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(capacity), nullptr, GL_DYNAMIC_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), data);
    };
    upload(spriteVbo_, spriteCapacity_, p.sprites.vertices.data(),
           p.sprites.vertices.size() * sizeof(SpriteVertex));
    // Evaluated left to right, so no shadow texture is created until a frame with a camera asks
    // for one.
    const bool shadows = p.hasCamera && p.shadowMap && EnsureShadowMap(p.shadowMapSize);
    if (p.hasCamera) {
        // Must come before DrawShadowMap, which reads the same instances as the main pass.
        upload(instanceVbo_, instanceCapacity_, p.instances.data(),
               p.instances.size() * sizeof(InstanceData));
        if (shadows) DrawShadowMap(p);
    }

    const int n = samples(wantedSamples);
    const bool multisample = n > 1 && EnsureMultisample(p.width, p.height, n);
    // Bound only now because the shadow and multisample setup bind framebuffers of their own.
    glBindFramebuffer(GL_FRAMEBUFFER, multisample ? msFbo_ : target_);
    glViewport(0, 0, p.width, p.height);
    // glClear respects the colour, depth and stencil masks, so all are opened first. The clear
    // alpha is fixed at 1, whatever clearColor.w holds.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xff);
    glClearColor(p.clearColor.x, p.clearColor.y, p.clearColor.z, 1.0f);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    if (p.hasCamera) {
        glUseProgram(mesh_.id);
        glUniformMatrix4fv(mesh_.viewProjection, 1, GL_FALSE, glm::value_ptr(p.viewProjection));
        glUniform1i(mesh_.texture, 0);
        glUniform1i(mesh_.shadowMap, 1);
        // The shadow map goes on unit 1, then unit 0 is made active again because the draw helpers
        // bind their textures to the active unit.
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadows ? shadowTex_ : 0);
        glActiveTexture(GL_TEXTURE0);
        glUniform1i(mesh_.shadowOn, shadows ? 1 : 0);
        glUniformMatrix4fv(mesh_.lightViewProjection, 1, GL_FALSE, glm::value_ptr(p.lightViewProjection));
        glUniform1f(mesh_.shadowTexel, p.shadowTexel);
        glUniform3fv(mesh_.lightDir, 1, glm::value_ptr(p.lightDirection));
        glUniform3fv(mesh_.lightColor, 1, glm::value_ptr(p.lightColor));
        glUniform3fv(mesh_.sky, 1, glm::value_ptr(p.skyAmbient));
        glUniform3fv(mesh_.ground, 1, glm::value_ptr(p.groundAmbient));
        glUniform1i(mesh_.solid, 0);
        glUniform1f(mesh_.outlineWidth, 0);
        glUniform2f(mesh_.viewport, float(p.width), float(p.height));
        SetFog(mesh_, p, true);

        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_BLEND);
        // Opaque meshes go first and write depth, so the blended passes after them are hidden
        // correctly behind solid objects.
        DrawMeshBatches(p.opaque, p);

        // Marks on surfaces: pulled toward the camera in depth, never writing it, so a mark at
        // the ground's own height neither fights the ground nor hides what stands on it.
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(-1.0f, -4.0f);
        DrawMeshBatches(p.decals, p);
        // DrawMeshBatches may have left culling on, and sprite triangles have no guaranteed
        // winding.
        glDisable(GL_CULL_FACE);
        DrawSprites(p, SpritePass::Ground, p.viewProjection);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);

        // DrawSprites may have switched to the sprite program, and DrawOutlines sets uniforms of
        // the mesh program.
        glUseProgram(mesh_.id);
        DrawOutlines(p);

        glEnable(GL_BLEND);
        // Set again because an additive ground sprite may have changed the blend function.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Transparent surfaces test depth but don't write it, so they can't hide each other; the
        // back-to-front order in the packet makes them blend properly.
        glDepthMask(GL_FALSE);
        glUseProgram(mesh_.id);
        DrawMeshBatches(p.transparent, p);
        glDisable(GL_CULL_FACE);
        DrawSprites(p, SpritePass::World, p.viewProjection);
        // Drawn after the world sprites, so canvases blend over lines and particles whatever their
        // depth.
        DrawSprites(p, SpritePass::WorldCanvas, p.viewProjection);
    }

    glEnable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    // Outside the camera branch, so UI appears without a camera too. With depth testing off, list
    // order alone decides what is on top.
    DrawSprites(p, SpritePass::Screen, p.screenProjection);

    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    glUseProgram(0);
    // Averages the samples into the real target. Resolving needs source and destination rectangles
    // of equal size, and only colour is copied, so the target's depth holds nothing from this
    // frame.
    if (multisample) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target_);
        glBlitFramebuffer(0, 0, p.width, p.height, 0, 0, p.width, p.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    // Leaves the target bound for reading as well as drawing, so ReadPixels or an overlay can
    // follow directly.
    glBindFramebuffer(GL_FRAMEBUFFER, target_);
}

// Makes an offscreen framebuffer the target of later Submit calls until BindDefault is called.
// Storage is reallocated only on a size change, and the result tells whether the framebuffer is
// complete.
bool GlDevice::BindOffscreen(int width, int height) {
    if (!fbo_ || fboWidth_ != width || fboHeight_ != height) {
        if (!fbo_) {
            glGenFramebuffers(1, &fbo_);
            glGenRenderbuffers(1, &fboColor_);
            glGenRenderbuffers(1, &fboDepth_);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, fboColor_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, fboDepth_);
        // The stencil part is needed by DrawOutlines when drawing goes here without multisampling.
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, fboColor_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, fboDepth_);
        fboWidth_ = width;
        fboHeight_ = height;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    target_ = fbo_;
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void GlDevice::BindDefault() {
    target_ = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Reads from the framebuffer currently bound, so call it after Submit and before the target
// changes. The vector is resized to width * height * 4 bytes, top row first.
void GlDevice::ReadPixels(int width, int height, std::vector<uint8_t>& rgba) {
    rgba.resize(size_t(width) * size_t(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL rows start at the bottom; images start at the top.
    const size_t row = size_t(width) * 4;
    std::vector<uint8_t> tmp(row);
    // Swaps rows from both ends inward; an odd middle row stays put. With a height of 5, rows 0
    // and 4 swap, then 1 and 3, and row 2 is already in place.
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = &rgba[size_t(y) * row];
        uint8_t* b = &rgba[size_t(height - 1 - y) * row];
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
}

} // namespace strat
