/*
 * Draws the built-in textures in code and keeps textures by name, each owned by the library that
 * registered it. Find looks in the library's map first, then in the built-in table; a built-in
 * found there is drawn, passed through Register and so comes from the map the next time. Register
 * also takes pixels from other code, under the same size check. A name keeps its Texture object
 * once made, and new pixels under that name raise its version.
 */
#include "engine/render/Texture.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>

namespace strat {

namespace {
// Shared by all libraries, so two of them never give out the same id; starting at 1 leaves 0 to
// textures that were not registered.
std::atomic<uint64_t> g_nextTextureId{1};

uint8_t Byte(float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Fills an n x n texture from a function of the texel centre in 0..1, returning (grey, alpha).
std::vector<uint8_t> Draw(int n, const std::function<std::pair<float, float>(float, float)>& f) {
    std::vector<uint8_t> px(size_t(n) * n * 4);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Half a texel in: with n = 4 the samples are 0.125, 0.375, 0.625 and 0.875. So u and
            // v never reach 1, and int(u * 8) stays within 0..7.
            const auto [g, a] = f((float(x) + 0.5f) / float(n), (float(y) + 0.5f) / float(n));
            uint8_t* p = &px[(size_t(y) * n + x) * 4];
            p[0] = p[1] = p[2] = Byte(g);
            p[3] = Byte(a);
        }
    return px;
}

// Coverage of an edge at signed distance d (in texels of an n-texel image): a one-texel ramp.
float Edge(float d, int n) { return std::clamp(0.5f - d * float(n), 0.0f, 1.0f); }

// A fixed pseudo-random value in 0..1 for a cell, the same on every run. The arithmetic is
// unsigned, so overflow wraps and negative coordinates are allowed.
float Hash(int x, int y) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xffff) / 65535.0f;
}

// Value noise on a lattice of `period` cells that wraps, so the texture tiles.
float Noise(float u, float v, int period, int seed) {
    const float x = u * float(period), y = v * float(period);
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    auto at = [&](int i, int j) {
        // The double remainder also wraps negative cells: with period 4, cell 4 becomes 0 and cell
        // -1 becomes 3. The seed moves the lattice by 1013 cells, so layers with smaller periods
        // read separate parts of the hash.
        return Hash(((i % period) + period) % period + seed * 1013, ((j % period) + period) % period);
    };
    // Smoothstep weights have zero slope at the lattice points, which hides the cell borders that
    // plain linear blending would show.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}

struct Builtin {
    const char* name;
    int size;
    bool repeat;
    std::function<std::pair<float, float>(float, float)> draw;
};

// Built on the first call and kept. The texel counts inside the draw functions, such as the second
// argument of Edge, must match the size given in the same entry, or edges turn blurred or jagged.
const std::vector<Builtin>& Builtins() {
    static const std::vector<Builtin> list = {
        {"white", 4, true,
         [](float, float) {
             return std::pair{1.0f, 1.0f};
         }},
        {"checker", 64, true,
         [](float u, float v) {
             const bool odd = (int(u * 8) + int(v * 8)) % 2 != 0;
             return std::pair{odd ? 0.75f : 1.0f, 1.0f};
         }},
        {"stripes", 64, true,
         [](float u, float v) {
             // The sum is constant along diagonals. Its period of 0.5 fits twice into the tile, so
             // the stripes meet at the borders.
             const float s = std::fmod(u + v, 0.5f);
             return std::pair{s < 0.25f ? 1.0f : 0.7f, 1.0f};
         }},
        // Chevrons pointing along +u: a road line scrolls them towards its end.
        {"arrows", 64, true,
         [](float u, float v) {
             // Adding the distance from the middle row bends a straight band into a chevron: its
             // centre is at u = 0.5 where v = 0.5, but at u = 0 where v = 0, so the tip leads.
             const float d = std::abs(std::fmod(u + std::abs(v - 0.5f), 1.0f) - 0.5f);
             return std::pair{1.0f, Edge(d - 0.17f, 64)};
         }},
        {"circle", 128, false,
         [](float u, float v) {
             const float r = std::hypot(u - 0.5f, v - 0.5f);
             // The extra 1/128 draws the edge in by a texel. Alpha is then 0 at the outermost
             // texel centres, and clamping past the border repeats clear texels.
             return std::pair{1.0f, Edge(r - 0.5f + 1.0f / 128, 128)};
         }},
        {"ring", 128, false,
         [](float u, float v) {
             const float r = std::hypot(u - 0.5f, v - 0.5f);
             return std::pair{1.0f, Edge(std::abs(r - 0.43f) - 0.06f, 128)};
         }},
        // The top part of a ring, fading out about 50 degrees to each side: a direction halo
        // around a round control, turned by its rotation.
        {"arc", 128, false,
         [](float u, float v) {
             const float du = u - 0.5f, dv = v - 0.5f;
             const float band = Edge(std::abs(std::hypot(du, dv) - 0.44f) - 0.05f, 128);
             // With du first, the angle is measured from +v instead of +u, and abs treats both
             // sides alike. Alpha is full up to 0.55 radians and gone at 0.9.
             const float fromUp = std::abs(std::atan2(du, dv));
             return std::pair{1.0f, band * std::clamp((0.9f - fromUp) / 0.35f, 0.0f, 1.0f)};
         }},
        {"soft", 64, false,
         [](float u, float v) {
             // The clamp matters in the corners, where the doubled distance reaches about 1.41 and
             // the squared falloff would rise again to 0.17.
             const float r = std::min(1.0f, std::hypot(u - 0.5f, v - 0.5f) * 2);
             return std::pair{1.0f, (1 - r) * (1 - r)};
         }},
        {"noise", 64, true,
         [](float u, float v) {
             const int x = int(u * 64), y = int(v * 64);
             return std::pair{0.75f + 0.25f * Hash(x, y), 1.0f};
         }},
        // Ground: soft patches of lighter and darker grass with a fine grain; stays near white so
        // the material's colour decides the hue.
        {"grass", 256, true,
         [](float u, float v) {
             // The weights add up to 1, so the result stays in 0..1, and the whole-number periods
             // make both layers tile.
             const float patches = Noise(u, v, 4, 1) * 0.6f + Noise(u, v, 8, 2) * 0.4f;
             const float grain = Noise(u, v, 64, 3) * 0.6f + Hash(int(u * 256), int(v * 256)) * 0.4f;
             return std::pair{0.8f + 0.12f * patches + 0.08f * grain, 1.0f};
         }},
        {"gradient", 64, false,
         [](float u, float) {
             return std::pair{1.0f, 1.0f - u};
         }},
        // A head and shoulders: the icon of a unit on the HUD.
        {"person", 128, false,
         [](float u, float v) {
             const float head = Edge(std::hypot(u - 0.5f, v - 0.73f) - 0.16f, 128);
             const float r = 0.14f;
             // Distance outside an inner box shrunk by r; both parts are 0 inside it. Subtracting
             // r below rounds the corners, giving a body from 0.2 to 0.8 in u and 0.08 to 0.52 in
             // v.
             const float dx = std::max(std::abs(u - 0.5f) - (0.3f - r), 0.0f);
             const float dy = std::max(std::abs(v - 0.3f) - (0.22f - r), 0.0f);
             const float body = Edge(std::hypot(dx, dy) - r, 128);
             return std::pair{1.0f, std::max(head, body)};
         }},
        {"rounded", 64, false,
         [](float u, float v) {
             const float r = 0.25f;
             const float dx = std::max(std::abs(u - 0.5f) - (0.5f - r), 0.0f);
             const float dy = std::max(std::abs(v - 0.5f) - (0.5f - r), 0.0f);
             // The same rounded box over the full image, drawn in by one texel as for the circle.
             return std::pair{1.0f, Edge(std::hypot(dx, dy) - r + 1.0f / 64, 64)};
         }},
    };
    return list;
}
} // namespace

const std::vector<std::string>& TextureLibrary::BuiltinNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const Builtin& b : Builtins()) n.emplace_back(b.name);
        return n;
    }();
    return names;
}

const Texture* TextureLibrary::Register(std::string name, int width, int height, std::vector<uint8_t> rgba,
                                        bool repeat, bool smooth) {
    // Widened before multiplying so large sizes do not overflow int. A rejected call returns
    // before the map is touched, so a texture already under that name stays as it was.
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4) {
        log::Error("texture \"{}\": {} bytes do not make a {}x{} RGBA image", name, rgba.size(), width,
                   height);
        return nullptr;
    }
    // Replaced in place: renderers may hold the pointer.
    auto& slot = textures_[name];
    if (!slot) {
        slot = std::make_unique<Texture>();
        // The id is given once and kept through replacements; only the version tells a cache that
        // the pixels changed.
        slot->id = g_nextTextureId++;
    } else {
        ++slot->version;
    }
    // Moved only now, since the error message and the map lookup above still needed the name.
    slot->name = std::move(name);
    slot->width = width;
    slot->height = height;
    slot->rgba = std::move(rgba);
    slot->repeat = repeat;
    slot->smooth = smooth;
    return slot.get();
}

// A name registered by code hides the built-in of the same name, because the map is searched
// first.
const Texture* TextureLibrary::Find(std::string_view name) {
    if (name.empty()) return nullptr;
    auto it = textures_.find(name);
    if (it != textures_.end()) return it->second.get();
    for (const Builtin& b : Builtins())
        if (name == b.name) return Register(b.name, b.size, b.size, Draw(b.size, b.draw), b.repeat, true);
    // insert reports true only for a name not yet in the set, so a lookup repeated each frame logs
    // once.
    if (warned_.insert(std::string(name)).second)
        log::Warning("unknown texture \"{}\": drawn plain white", name);
    return nullptr;
}

} // namespace strat
