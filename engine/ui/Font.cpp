/*
 * Loads a font file into one glyph atlas and splits text into lines for measuring and layout. The
 * constructor packs fixed ranges of code points at kBaseSize and fills two glyph tables, which
 * Find reads. BreakLines decodes text with NextCodepoint, adds up the advances from Find and
 * leaves byte ranges with widths in lines_. Measure and Layout then scale those base-size numbers
 * to the wanted size. If loading fails, the font stays unloaded and both return early.
 */
#include "engine/ui/Font.h"

#include "engine/core/Log.h"

#include <stb_truetype.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace strat {

// Needs i < s.size() and always moves i forward, so loops over text end. The lead byte gives the
// length and top bits, and each further byte adds six: D0 AF gives 0x10, then 0x42F.
char32_t NextCodepoint(std::string_view s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    int extra = 0;
    char32_t c = 0;
    if (b0 < 0x80) {
        ++i;
        return b0;
    } else if ((b0 & 0xe0) == 0xc0) {
        extra = 1;
        c = b0 & 0x1f;
    } else if ((b0 & 0xf0) == 0xe0) {
        extra = 2;
        c = b0 & 0x0f;
    } else if ((b0 & 0xf8) == 0xf0) {
        extra = 3;
        c = b0 & 0x07;
    } else {
        ++i;
        return 0xfffd;
    }
    if (i + extra >= s.size()) { // cut short at the end
        i = s.size();
        return 0xfffd;
    }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char b = byte(i + k);
        if ((b & 0xc0) != 0x80) {
            // Stops at the byte that broke the sequence without consuming it, since it may start a
            // valid character of its own.
            i += k;
            return 0xfffd;
        }
        c = (c << 6) | (b & 0x3f);
    }
    i += extra + 1;
    return c;
}

const Font& Font::Default() {
    static const Font font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    return font;
}

Font::Font(const std::string& ttfPath) {
    atlas_.name = "<font>";
    atlas_.alphaOnly = true;
    atlas_.repeat = false;
    atlas_.id = 0xf0f0f0f0u; // outside the texture library's ids
    std::ifstream in(ttfPath, std::ios::binary);
    const std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
    stbtt_fontinfo info;
    if (ttf.empty() || !stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
        log::Error("font {} could not be read: UI text is not drawn", ttfPath);
        return;
    }
    const float scale = stbtt_ScaleForPixelHeight(&info, kBaseSize);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    ascent_ = float(ascent) * scale;
    // descent is negative, so subtracting it adds the part below the baseline. The scale makes
    // ascent - descent equal kBaseSize, and the line gap comes on top.
    lineHeight_ = float(ascent - descent + gap) * scale;

    // A run of count code points from first: {0x20, 0x5f} ends at 0x7e. The ranges must keep '?',
    // which Find falls back on.
    struct Range {
        int first, count;
    };
    // ASCII, Latin-1, Cyrillic, and the punctuation that typed Russian text uses.
    const Range ranges[] = {{0x20, 0x5f}, {0xa0, 0x60}, {0x400, 0x60}, {0x490, 2},  {0x2013, 2},
                            {0x2018, 7},  {0x2022, 1},  {0x2026, 1},   {0x20bd, 1}, {0x2116, 1}};
    int total = 0;
    for (const Range& r : ranges) total += r.count;
    std::vector<stbtt_packedchar> packed(static_cast<size_t>(total));
    std::vector<stbtt_pack_range> packRanges;
    int offset = 0;
    for (const Range& r : ranges) {
        stbtt_pack_range pr{};
        pr.font_size = kBaseSize;
        pr.first_unicode_codepoint_in_range = r.first;
        pr.num_chars = r.count;
        // Points into packed, which was given its full size beforehand; growing it after this
        // would leave the ranges with dangling pointers.
        pr.chardata_for_range = packed.data() + offset;
        packRanges.push_back(pr);
        offset += r.count;
    }
    bool done = false;
    // Padding keeps neighbours apart in the smaller mip levels.
    for (int h : {1024, 2048}) {
        atlas_.width = 2048;
        atlas_.height = h;
        // One byte per texel, as alphaOnly says. Refilled with zeros on each try, so glyphs from a
        // failed smaller attempt do not remain.
        atlas_.rgba.assign(size_t(atlas_.width) * size_t(atlas_.height), 0);
        stbtt_pack_context pc;
        if (!stbtt_PackBegin(&pc, atlas_.rgba.data(), atlas_.width, atlas_.height, 0, 4, nullptr)) break;
        const int ok = stbtt_PackFontRanges(&pc, ttf.data(), 0, packRanges.data(), int(packRanges.size()));
        stbtt_PackEnd(&pc);
        if (ok) {
            done = true;
            break;
        }
    }
    if (!done) {
        log::Error("font {}: glyphs do not fit the atlas", ttfPath);
        return;
    }
    direct_.assign(kDirect, Glyph{});
    hasDirect_.assign(kDirect, false);
    const float W = float(atlas_.width), H = float(atlas_.height);
    offset = 0;
    for (const Range& r : ranges) {
        for (int k = 0; k < r.count; ++k) {
            const stbtt_packedchar& p = packed[size_t(offset + k)];
            Glyph g;
            // stb's offsets run down from the baseline; ours run up.
            g.min = {p.xoff, -p.yoff2};
            g.max = {p.xoff2, -p.yoff};
            // y1 is the glyph's lower edge in stb's top-down rows, so it belongs to min, the
            // bottom corner.
            g.uvMin = {float(p.x0) / W, float(p.y1) / H};
            g.uvMax = {float(p.x1) / W, float(p.y0) / H};
            g.advance = p.xadvance;
            const char32_t c = char32_t(r.first + k);
            if (c < kDirect) {
                direct_[c] = g;
                hasDirect_[c] = true;
            } else {
                other_[c] = g;
            }
        }
        offset += r.count;
    }
    // Set last, so every early return above leaves a font that Find, Measure and Layout treat as
    // empty.
    loaded_ = true;
}

const Font::Glyph* Font::Find(char32_t c) const {
    if (!loaded_) return nullptr;
    if (c < kDirect && hasDirect_[c]) return &direct_[c];
    if (c >= kDirect) {
        auto it = other_.find(c);
        if (it != other_.end()) return &it->second;
    }
    return &direct_['?'];
}

// maxWidth is in base-size pixels, like the advances. The lines are byte ranges into text and last
// until the next call on this font, so a user of lines_ must finish with it before other text is
// measured or laid out.
void Font::BreakLines(std::string_view text, float maxWidth, bool wrap) const {
    lines_.clear();
    size_t begin = 0, i = 0;
    float width = 0;
    size_t lastSpace = std::string_view::npos; // index of the space, and the width before it
    float widthAtSpace = 0;
    while (i < text.size()) {
        const size_t at = i;
        const char32_t c = NextCodepoint(text, i);
        if (c == '\n') {
            lines_.push_back({begin, at, width});
            begin = i;
            width = 0;
            lastSpace = std::string_view::npos;
            continue;
        }
        const Glyph* g = Find(c);
        const float adv = g ? g->advance : 0;
        if (c == ' ') {
            lastSpace = at;
            widthAtSpace = width;
        }
        // A line always takes at least one character, so even a tiny width makes progress. Spaces
        // never start a new line; they may hang past the edge.
        if (wrap && width + adv > maxWidth && at > begin && c != ' ') {
            // A space at the very start of a line is no break point, as breaking there would give
            // an empty line.
            if (lastSpace != std::string_view::npos && lastSpace > begin) {
                lines_.push_back({begin, lastSpace, widthAtSpace});
                // Continue after the space: re-measure the carried word.
                begin = lastSpace + 1;
                // With advances of 10 and maxWidth 50, "aaa bbb" overflows at the second b: the
                // first line is "aaa" with width 30, and the carried b sets width to 10 before the
                // second is added.
                width = 0;
                for (size_t k = begin; k < at;) {
                    const Glyph* cg = Find(NextCodepoint(text, k));
                    width += cg ? cg->advance : 0;
                }
            } else {
                // No usable space, so the word itself is cut before the current character.
                lines_.push_back({begin, at, width});
                begin = at;
                width = 0;
            }
            // The remembered space now lies before the new line and must not be used again.
            lastSpace = std::string_view::npos;
        }
        width += adv;
    }
    // Runs for empty text too, so "" counts as one line and measures one line high; a trailing
    // newline likewise adds an empty line.
    lines_.push_back({begin, text.size(), width});
}

Vec2 Font::Measure(std::string_view text, float size, float lineSpacing) const {
    if (!loaded_) return Vec2(0);
    // Without wrap the width limit is ignored, so 0 is harmless and only newlines split the text.
    BreakLines(text, 0, false);
    float w = 0;
    for (const Line& l : lines_) w = std::max(w, l.width);
    const float scale = size / kBaseSize;
    return {w * scale, lineHeight_ * scale * lineSpacing * float(lines_.size())};
}

} // namespace strat
