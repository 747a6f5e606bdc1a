#pragma once
// Named RGBA textures. There are no image files: the built-ins are drawn procedurally on first
// use, and code may register its own (icons, generated patterns).
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace strat {

struct Texture {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; // width * height * 4, rows bottom-up (texture coordinate v = 0 first)
    bool alphaOnly = false;    // one byte per texel, read as white with that alpha (font atlas)
    bool repeat = true;        // wrap, else clamp to the edge
    bool smooth = true;        // linear filtering with mipmaps, else nearest
    uint64_t id = 0;           // unique for the run; the GPU cache keys on it
    uint64_t version = 1;      // bump after editing the pixels
};

class TextureLibrary {
public:
    // The texture of that name, or null for "" (plain white) and for unknown names (warned once).
    // Built-ins: "white", "checker", "stripes", "arrows", "circle", "ring", "arc" (the top of a ring),
    // "soft", "noise", "grass" (tiling ground grain), "gradient", "rounded".
    const Texture* Find(std::string_view name);
    // Adds or replaces a texture; rgba holds width * height * 4 bytes, bottom row first.
    const Texture* Register(std::string name, int width, int height, std::vector<uint8_t> rgba,
                            bool repeat = true, bool smooth = true);
    static const std::vector<std::string>& BuiltinNames();

private:
    std::map<std::string, std::unique_ptr<Texture>, std::less<>> textures_;
    std::set<std::string, std::less<>> warned_;
};

} // namespace strat
