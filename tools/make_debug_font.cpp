// Bakes the debug overlay's bitmap font: a 16 × 16 grid of glyph cells, one per character code
// 0…255 (the cell of code c is column c mod 16, row c ÷ 16 from the top), each cell twice as tall
// as it is wide. Glyphs are rasterised with anti-aliasing from a real monospace font (DejaVu Sans
// Mono by default) as white with coverage in alpha; code 127 is a solid cell, which the overlay
// samples for its background. Control codes (0…31, 127…159 apart from 127 itself) and the space stay
// empty. The output is the same for the same font file, so the committed atlas can be checked against
// a fresh bake.
//
// Usage: mosquito_make_debug_font [output.png [font.ttf]]
//   (defaults: the source tree's assets/Resources/Quelt/DebugFont.png, DejaVu Sans Mono)

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stb/stb_image_write.h>
#include <stb/stb_truetype.h>
#include <string>
#include <vector>

#ifndef MOSQUITO_DEBUG_FONT_PNG
#define MOSQUITO_DEBUG_FONT_PNG "assets/Resources/Quelt/DebugFont.png"
#endif

namespace {

constexpr int kCellWidth = 16;
constexpr int kCellHeight = 32;
constexpr int kGrid = 16;
constexpr int kWidth = kCellWidth * kGrid;
constexpr int kHeight = kCellHeight * kGrid;
constexpr int kSolidCode = 127;
constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

/// White everywhere, coverage in alpha: filtering between a glyph's edge and the empty pixels around
/// it then fades the alpha only, never darkens the colour.
struct Atlas {
    std::vector<std::uint8_t> rgba;

    Atlas() {
        rgba.resize(static_cast<std::size_t>(kWidth * kHeight * 4));
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
            rgba[i + 3] = 0;
        }
    }

    /// Sets the coverage of the pixel (x, y) of the whole image, y from the top.
    void Put(int x, int y, std::uint8_t coverage) {
        const std::size_t i = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4;
        rgba[i + 3] = std::max(rgba[i + 3], coverage);
    }
};

bool Drawn(int code) {
    return (code > 32 && code < 127) || code > 160;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 3) {
        std::fprintf(stderr, "usage: %s [output.png [font.ttf]]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path output = argc >= 2 ? argv[1] : MOSQUITO_DEBUG_FONT_PNG;
    const std::string fontFile = argc >= 3 ? argv[2] : kDefaultFont;

    std::ifstream in(fontFile, std::ios::binary);
    const std::vector<unsigned char> fontData{std::istreambuf_iterator<char>(in), {}};
    stbtt_fontinfo font;
    if (fontData.empty() ||
        !stbtt_InitFont(&font, fontData.data(), stbtt_GetFontOffsetForIndex(fontData.data(), 0))) {
        std::fprintf(stderr, "make_debug_font: cannot read the font %s\n", fontFile.c_str());
        return 1;
    }

    // The em size that makes the widest advance fill most of a cell, leaving a pixel or two of gap.
    int advance = 0;
    int bearing = 0;
    stbtt_GetCodepointHMetrics(&font, 'M', &advance, &bearing);
    const float scale = (static_cast<float>(kCellWidth) - 1.5f) / static_cast<float>(advance);
    int ascent = 0;
    int descent = 0;
    int gap = 0;
    stbtt_GetFontVMetrics(&font, &ascent, &descent, &gap);
    const float lineHeight = static_cast<float>(ascent - descent) * scale;
    // The baseline, so that ascender and descender sit centred in the cell.
    const float baseline =
        (static_cast<float>(kCellHeight) - lineHeight) * 0.5f + static_cast<float>(ascent) * scale;

    Atlas atlas;
    int missing = 0;
    for (int code = 0; code < kGrid * kGrid; ++code) {
        const int cellX = (code % kGrid) * kCellWidth;
        const int cellY = (code / kGrid) * kCellHeight;
        if (code == kSolidCode) {
            for (int y = 0; y < kCellHeight; ++y) {
                for (int x = 0; x < kCellWidth; ++x) {
                    atlas.Put(cellX + x, cellY + y, 255);
                }
            }
            continue;
        }
        if (!Drawn(code)) {
            continue;
        }
        if (stbtt_FindGlyphIndex(&font, code) == 0) {
            ++missing;
            continue;
        }
        int glyphAdvance = 0;
        int glyphBearing = 0;
        stbtt_GetCodepointHMetrics(&font, code, &glyphAdvance, &glyphBearing);
        // Centre the glyph's advance in the cell; keep the baseline's sub-pixel offset.
        const float penX = (static_cast<float>(kCellWidth) - static_cast<float>(glyphAdvance) * scale) * 0.5f;
        const float shiftX = penX - std::floor(penX);
        const float shiftY = baseline - std::floor(baseline);
        int x0 = 0;
        int y0 = 0;
        int x1 = 0;
        int y1 = 0;
        stbtt_GetCodepointBitmapBoxSubpixel(&font, code, scale, scale, shiftX, shiftY, &x0, &y0, &x1, &y1);
        const int w = x1 - x0;
        const int h = y1 - y0;
        if (w <= 0 || h <= 0) {
            continue;
        }
        std::vector<unsigned char> glyph(static_cast<std::size_t>(w * h), 0);
        stbtt_MakeCodepointBitmapSubpixel(&font, glyph.data(), w, h, w, scale, scale, shiftX, shiftY, code);
        const int originX = static_cast<int>(std::floor(penX)) + x0;
        const int originY = static_cast<int>(std::floor(baseline)) + y0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int px = originX + x;
                const int py = originY + y;
                // A glyph never spills into the neighbouring cell: that would show as a smear.
                if (px < 0 || py < 0 || px >= kCellWidth || py >= kCellHeight) {
                    continue;
                }
                atlas.Put(cellX + px, cellY + py, glyph[static_cast<std::size_t>(y * w + x)]);
            }
        }
    }

    std::error_code error;
    if (output.has_parent_path()) {
        std::filesystem::create_directories(output.parent_path(), error);
    }
    if (error ||
        !stbi_write_png(output.string().c_str(), kWidth, kHeight, 4, atlas.rgba.data(), kWidth * 4)) {
        std::fprintf(stderr, "make_debug_font: cannot write %s\n", output.string().c_str());
        return 1;
    }
    std::printf("make_debug_font: %s (%d x %d, %d codes without a glyph in %s)\n", output.string().c_str(),
                kWidth, kHeight, missing, fontFile.c_str());
    return 0;
}
