/*
 * Turns a UTF-8 string into textured quads, four vertices per glyph. Build decodes the bytes to
 * code points, lets BreakLines cut them into index ranges with measured widths, then walks those
 * ranges with a pen and asks the atlas for glyphs. Measuring and placing happen in whole-font
 * pixels with y pointing up, and the corners are scaled back to local units at the end. The atlas
 * generation ties the passes together: if it changes during a pass, the layout is done once more.
 */
#include "platform/render/gles/TextLayout.h"

#include "platform/render/gles/GlyphAtlas.h"

#include <algorithm>
#include <cmath>

namespace Engine::Gles {

namespace {

bool IsCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF);
}

// A half-open range of indices into the decoded characters, with its width in pixels. An empty
// line has begin equal to end and still takes up height in the block.
struct Line {
    std::size_t begin;
    std::size_t end; // one past the last character
    float width;
};

// A missing glyph measures zero, which matches Build skipping it without moving the pen, so
// measured and drawn widths agree.
float Advance(GlyphAtlas& atlas, char32_t c, int px) {
    const Glyph* glyph = atlas.Get(c, px);
    return glyph ? glyph->advance : 0.f;
}

/// Splits into lines at "\n" and wraps at maxWidth (pixels); maxWidth ≤ 0 never wraps.
void BreakLines(GlyphAtlas& atlas, const std::vector<char32_t>& chars, int px, float maxWidth,
                std::vector<Line>& lines) {
    std::size_t start = 0;
    float width = 0.f;
    std::size_t lastBreak = 0; // index after which a wrap may happen; 0 = none yet
    float widthAtBreak = 0.f;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        if (c == U'\n') {
            lines.push_back({start, i, width});
            start = i + 1;
            width = 0.f;
            lastBreak = 0;
            continue;
        }
        const float advance = Advance(atlas, c, px);
        // The test i > start leaves at least one character on a line, so a glyph wider than
        // maxWidth gets a line of its own instead of an empty one before it.
        if (maxWidth > 0.f && width + advance > maxWidth && i > start) {
            // With advances of 10 and maxWidth 40, "ab cd" overflows at d: the line {0, 2} of
            // width 20 is stored, start moves to 3, and c is measured again as 10 before d is
            // added.
            if (lastBreak > start) {
                lines.push_back({start, lastBreak, widthAtBreak});
                // Skip the space the line broke at.
                start = (lastBreak < chars.size() && chars[lastBreak] == U' ') ? lastBreak + 1 : lastBreak;
            } else {
                lines.push_back({start, i, width});
                start = i;
            }
            width = 0.f;
            for (std::size_t k = start; k < i; ++k) {
                width += Advance(atlas, chars[k], px);
            }
            // No break is lost here: lastBreak was the latest one, so the characters carried over
            // contain no other.
            lastBreak = 0;
        }
        if (c == U' ') {
            lastBreak = i;
            // The width is taken before the space, so a space at the break does not shift centred
            // or right-aligned lines. A CJK break lies after its character and includes that
            // advance.
            widthAtBreak = width;
        } else if (IsCjk(c)) {
            lastBreak = i + 1;
            widthAtBreak = width + advance;
        }
        width += advance;
    }
    // The last line is stored even when empty: "a\n" gives two lines.
    lines.push_back({start, chars.size(), width});
}

} // namespace

void TextLayout::Decode(std::string_view text, std::vector<char32_t>& out) {
    out.clear();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char b = bytes[i];
        int extra = 0;
        char32_t c = 0;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1Fu;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0Fu;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07u;
            extra = 3;
        } else {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            if (i + static_cast<std::size_t>(k) >= n ||
                (bytes[i + static_cast<std::size_t>(k)] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and ends
            // as 0x20AC.
            c = (c << 6) | (bytes[i + static_cast<std::size_t>(k)] & 0x3Fu);
        }
        if (!ok) {
            out.push_back(U'\uFFFD');
            // Just the lead byte is consumed, so decoding resumes at the next byte: E2 followed by
            // "A" gives U+FFFD and then "A".
            ++i;
            continue;
        }
        out.push_back(c);
        i += static_cast<std::size_t>(extra) + 1;
    }
}

int TextLayout::Build(GlyphAtlas& atlas, const TextLayoutInput& input, std::vector<UIVertex>& out) {
    if (input.text.empty() || !atlas.HasFont()) {
        return 0;
    }
    const float scale = input.pixelScale > 1e-4f ? input.pixelScale : 1.f;
    const int px =
        std::clamp(static_cast<int>(std::lround(static_cast<float>(input.fontSize) * scale)), 1, 512);
    // Layout happens in pixels of that size; `toLocal` turns them back into the text's units.
    const float toLocal = static_cast<float>(input.fontSize) / static_cast<float>(px);

    std::vector<char32_t> chars;
    Decode(input.text, chars);
    std::vector<Line> lines;
    const std::size_t firstVertex = out.size();
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::uint32_t generation = atlas.Generation();
        lines.clear();
        // A second pass drops the quads of the first but keeps what the caller already had in the
        // vector.
        out.resize(firstVertex);
        BreakLines(atlas, chars, px, input.rect.width / toLocal, lines);
        const LineMetrics metrics = atlas.Metrics(px);
        const float blockHeight = metrics.lineHeight * static_cast<float>(lines.size());
        const float rectTop = (input.rect.y + input.rect.height) / toLocal;
        const float rectBottom = input.rect.y / toLocal;
        const float rectLeft = input.rect.x / toLocal;
        const float rectWidth = input.rect.width / toLocal;
        const int anchor = static_cast<int>(input.alignment);
        // The anchor counts row by row: 5 gives column 2 and row 1, the right end of the middle
        // row.
        const int column = anchor % 3; // left, centre, right
        const int row = anchor / 3;    // upper, middle, lower
        // For a rectangle from 0 to 100 and a block 40 high, top is 100 for row 0, 70 for row 1
        // and 40 for row 2.
        float top = rectTop;
        if (row == 1) {
            top = (rectTop + rectBottom) * 0.5f + blockHeight * 0.5f;
        } else if (row == 2) {
            top = rectBottom + blockHeight;
        }
        float baseline = top - metrics.ascender;
        for (const Line& line : lines) {
            float pen = rectLeft;
            if (column == 1) {
                pen = rectLeft + (rectWidth - line.width) * 0.5f;
            } else if (column == 2) {
                pen = rectLeft + rectWidth - line.width;
            }
            for (std::size_t i = line.begin; i < line.end; ++i) {
                const Glyph* glyph = atlas.Get(chars[i], px);
                if (!glyph) {
                    continue;
                }
                if (glyph->width > 0 && glyph->height > 0) {
                    // Rounding goes into the quad, not into pen or baseline, so glyphs start at
                    // whole pixels while fractional advances add up without drift.
                    const float x0 = std::round(pen) + static_cast<float>(glyph->bearingX);
                    const float y1 = std::round(baseline) + static_cast<float>(glyph->bearingY);
                    const float x1 = x0 + static_cast<float>(glyph->width);
                    const float y0 = y1 - static_cast<float>(glyph->height);
                    // v0 belongs to the glyph's top edge and v1 to its bottom. UiPass relies on
                    // this corner order for its two triangles.
                    out.push_back({{x0 * toLocal, y0 * toLocal, 0.f}, input.color, {glyph->u0, glyph->v1}});
                    out.push_back({{x0 * toLocal, y1 * toLocal, 0.f}, input.color, {glyph->u0, glyph->v0}});
                    out.push_back({{x1 * toLocal, y1 * toLocal, 0.f}, input.color, {glyph->u1, glyph->v0}});
                    out.push_back({{x1 * toLocal, y0 * toLocal, 0.f}, input.color, {glyph->u1, glyph->v1}});
                }
                // Glyphs without an image, such as a space, still move the pen.
                pen += glyph->advance;
            }
            baseline -= metrics.lineHeight;
        }
        if (atlas.Generation() == generation) {
            break; // the atlas was not emptied under us: the uvs are good
        }
    }
    return static_cast<int>((out.size() - firstVertex) / 4);
}

} // namespace Engine::Gles
