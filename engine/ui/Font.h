#pragma once
// The UI font: DejaVu Sans rasterised once into an alpha atlas (Latin, Latin-1 and Cyrillic, so
// the game's Russian lines show too), and the text layout that UiText and measurements share.
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/render/Texture.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace strat {

enum class TextAlign {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
STRAT_ENUM_NAMES(TextAlign, "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
                 "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight")

// Decodes one UTF-8 code point at s[i] and advances i; malformed bytes come back as U+FFFD.
char32_t NextCodepoint(std::string_view s, size_t& i);

class Font {
public:
    struct Glyph {
        Vec2 min, max;     // quad corners from the pen on the baseline, y up, base-size pixels
        Vec2 uvMin, uvMax; // atlas coordinates of the corners (uvMin at min)
        float advance = 0;
    };
    // One positioned glyph quad, in the layout's pixel space (y up).
    struct Quad {
        Vec2 min, max;
        Vec2 uvMin, uvMax;
    };

    // DejaVu Sans from the system fonts, loaded on first use. When the file is missing the
    // font is empty (loaded() false, logged once) and text draws nothing.
    static const Font& Default();
    explicit Font(const std::string& ttfPath);

    bool loaded() const { return loaded_; }
    // Glyph of a code point, or of '?' when the font lacks it.
    const Glyph* Find(char32_t c) const;
    const Texture& atlas() const { return atlas_; }
    float LineHeight(float size) const { return lineHeight_ * size / kBaseSize; }

    // Lays text out in a rectangle (pixels, y up). Lines break at '\n' and, with wrap, at the
    // last space that keeps a line inside the width. Calls emit(const Quad&) per visible glyph.
    template <class Emit>
    void Layout(std::string_view text, float size, Vec2 rectMin, Vec2 rectSize, TextAlign align, bool wrap,
                float lineSpacing, Emit&& emit) const;
    // Width of the widest line and the height of all lines, unwrapped.
    Vec2 Measure(std::string_view text, float size, float lineSpacing = 1) const;

    static constexpr float kBaseSize = 48; // pixel size of the atlas glyphs

private:
    struct Line {
        size_t begin, end;
        float width; // at base size
    };
    // Fills lines_ (reused, so steady frames allocate nothing).
    void BreakLines(std::string_view text, float maxWidth, bool wrap) const;

    bool loaded_ = false;
    Texture atlas_;
    std::vector<Glyph> direct_; // code points below kDirect
    std::unordered_map<char32_t, Glyph> other_;
    std::vector<bool> hasDirect_;
    float ascent_ = 0, lineHeight_ = 0;
    mutable std::vector<Line> lines_;
    static constexpr char32_t kDirect = 0x500;
};

template <class Emit>
void Font::Layout(std::string_view text, float size, Vec2 rectMin, Vec2 rectSize, TextAlign align, bool wrap,
                  float lineSpacing, Emit&& emit) const {
    if (!loaded_ || size <= 0) return;
    const float scale = size / kBaseSize;
    BreakLines(text, rectSize.x / scale, wrap);
    const float lineStep = lineHeight_ * scale * lineSpacing;
    const float total = lineStep * float(lines_.size());
    const int a = int(align);
    const int column = a % 3, row = a / 3; // 0 left/upper, 1 centre/middle, 2 right/lower
    const float top = rectMin.y + rectSize.y;
    float y = row == 0 ? top : row == 1 ? top - (rectSize.y - total) * 0.5f : rectMin.y + total;
    for (const Line& line : lines_) {
        const float baseline = y - ascent_ * scale;
        const float w = line.width * scale;
        float x = column == 0   ? rectMin.x
                  : column == 1 ? rectMin.x + (rectSize.x - w) * 0.5f
                                : rectMin.x + rectSize.x - w;
        for (size_t i = line.begin; i < line.end;) {
            const char32_t c = NextCodepoint(text, i);
            const Glyph* g = Find(c);
            if (!g) continue;
            if (g->max.x > g->min.x)
                emit(Quad{{x + g->min.x * scale, baseline + g->min.y * scale},
                          {x + g->max.x * scale, baseline + g->max.y * scale},
                          g->uvMin,
                          g->uvMax});
            x += g->advance * scale;
        }
        y -= lineStep;
    }
}

} // namespace strat
