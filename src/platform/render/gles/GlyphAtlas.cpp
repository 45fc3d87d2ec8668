/*
 * Turns characters into rectangles of one shared texture, rendering each with FreeType the first
 * time it is asked for. Get answers from two tables, one of finished glyphs and one of characters
 * known to be undrawable, and only otherwise lets Rasterise search the fonts in order. Rasterise
 * places bitmaps left to right on shelves that stack along v, and when no shelf fits it empties
 * everything through Reset. Both tables, the shelf position and the texture's content therefore
 * always change together, and the generation count tells holders of old coordinates that these are
 * stale.
 */
#include "platform/render/gles/GlyphAtlas.h"

#include "platform/core/Log.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace Engine::Gles {

// Owns one open FreeType face and remembers the pixel size last set on it, so that repeated
// requests at one size skip FreeType's resizing work.
struct GlyphAtlas::Face {
    FT_Face face = nullptr;
    int pixelSize = 0;
    ~Face() {
        if (face) {
            FT_Done_Face(face);
        }
    }
    void SetSize(int px) {
        if (px != pixelSize) {
            FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px));
            pixelSize = px;
        }
    }
};

namespace {
// Packs character and size into one key: the size takes the low 16 bits and the character the bits
// above. 'A' (65) at 32 pixels gives 65 * 65536 + 32 = 4259872.
std::uint64_t Key(char32_t codepoint, int pixelSize) {
    return (static_cast<std::uint64_t>(codepoint) << 16) | static_cast<std::uint64_t>(pixelSize & 0xffff);
}
// Empty texels kept after each glyph, to the right and between shelves, so that linear filtering
// does not pick up a neighbour's edge.
constexpr int kPadding = 1;
} // namespace

GlyphAtlas::GlyphAtlas(Engine::Log& logTo, const std::vector<std::string>& fontFiles, int atlasSize)
    : log(logTo)
    , size(atlasSize) {
    FT_Library ft = nullptr;
    if (FT_Init_FreeType(&ft) != 0) {
        // Leaves no faces and texture 0: Get then finds no glyph and Metrics falls back to its
        // estimates.
        log.Error("GlyphAtlas: FreeType cannot be initialised; texts are not drawn");
        return;
    }
    library = ft;
    for (const std::string& file : fontFiles) {
        auto face = std::make_unique<Face>();
        if (FT_New_Face(ft, file.c_str(), 0, &face->face) != 0) {
            // Keeps the destructor of this discarded Face from calling FT_Done_Face on a face that
            // was not opened.
            face->face = nullptr;
            log.Warning("GlyphAtlas: the font " + file + " cannot be opened; its characters are not drawn");
            continue;
        }
        faces.push_back(std::move(face));
    }
    if (faces.empty()) {
        log.Error("GlyphAtlas: no font could be opened; texts are not drawn");
    }
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_R8, size, size);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    Reset();
}

GlyphAtlas::~GlyphAtlas() {
    // The faces go first because FT_Done_FreeType also destroys the faces still open in the
    // library, and each Face would then release its own a second time.
    faces.clear();
    if (library) {
        FT_Done_FreeType(static_cast<FT_Library>(library));
    }
    glDeleteTextures(1, &texture);
}

void GlyphAtlas::Reset() {
    glyphs.clear();
    missing.clear();
    shelfX = shelfY = shelfHeight = 0;
    // The constructor's call makes the first generation 1; each later emptying adds one.
    ++generation;
    // Start from a clean texture so that bilinear taps at glyph edges read zero.
    std::vector<unsigned char> zeros(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 0);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Rows are tightly packed bytes, while GL by default expects each row to start at a multiple
    // of four.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size, size, GL_RED, GL_UNSIGNED_BYTE, zeros.data());
}

LineMetrics GlyphAtlas::Metrics(int pixelSize) {
    LineMetrics metrics;
    if (faces.empty()) {
        // Without a font, layout still gets plausible proportions: at 20 pixels, a line of 20 with
        // 16 above the baseline and 4 below.
        metrics.lineHeight = static_cast<float>(pixelSize);
        metrics.ascender = static_cast<float>(pixelSize) * 0.8f;
        metrics.descender = -static_cast<float>(pixelSize) * 0.2f;
        return metrics;
    }
    Face& primary = *faces.front();
    primary.SetSize(pixelSize);
    const FT_Size_Metrics& m = primary.face->size->metrics;
    // FreeType gives these in 64ths of a pixel, so 1216 becomes 19.
    metrics.ascender = static_cast<float>(m.ascender) / 64.f;
    metrics.descender = static_cast<float>(m.descender) / 64.f;
    metrics.lineHeight = static_cast<float>(m.height) / 64.f;
    return metrics;
}

const Glyph* GlyphAtlas::Get(char32_t codepoint, int pixelSize) {
    const std::uint64_t key = Key(codepoint, pixelSize);
    if (auto found = glyphs.find(key); found != glyphs.end()) {
        return &found->second;
    }
    if (missing.count(key) != 0) {
        return nullptr;
    }
    return Rasterise(codepoint, pixelSize);
}

const Glyph* GlyphAtlas::Rasterise(char32_t codepoint, int pixelSize) {
    const std::uint64_t key = Key(codepoint, pixelSize);
    for (auto& face : faces) {
        const FT_UInt index = FT_Get_Char_Index(face->face, codepoint);
        // Index 0 is the font's "no such character" glyph, so the next font is tried instead of
        // drawing a placeholder box.
        if (index == 0) {
            continue;
        }
        face->SetSize(pixelSize);
        if (FT_Load_Glyph(face->face, index, FT_LOAD_RENDER) != 0) {
            continue;
        }
        const FT_GlyphSlot slot = face->face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        const int w = static_cast<int>(bitmap.width);
        const int h = static_cast<int>(bitmap.rows);
        // A glyph that would not fit even into an empty atlas ends the search and is noted in
        // `missing`; emptying the atlas for it would achieve nothing.
        if (w + kPadding > size || h + kPadding > size) {
            break;
        }
        // Starts a new shelf below the tallest glyph of the current one. In a 2048 atlas, a 20
        // wide glyph at x 2030 needs 2051, so it moves to x 0.
        if (shelfX + w + kPadding > size) {
            shelfX = 0;
            shelfY += shelfHeight + kPadding;
            shelfHeight = 0;
        }
        if (shelfY + h + kPadding > size) {
            log.Warning("GlyphAtlas: the atlas is full; it is emptied and texts are laid out again");
            // Invalidates every Glyph pointer handed out so far. The character is not put into
            // `missing`, so asking again rasterises it into the emptied atlas.
            Reset();
            return nullptr;
        }
        Glyph glyph;
        glyph.width = w;
        glyph.height = h;
        glyph.bearingX = slot->bitmap_left;
        glyph.bearingY = slot->bitmap_top;
        glyph.advance = static_cast<float>(slot->advance.x) / 64.f;
        // A space has no bitmap but is still stored, because its advance moves the pen.
        if (w > 0 && h > 0) {
            glBindTexture(GL_TEXTURE_2D, texture);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            // FreeType may pad its rows. Only rows of exactly w bytes can be uploaded as they are;
            // otherwise they are first copied without the padding.
            if (bitmap.pitch == w) {
                glTexSubImage2D(GL_TEXTURE_2D, 0, shelfX, shelfY, w, h, GL_RED, GL_UNSIGNED_BYTE,
                                bitmap.buffer);
            } else {
                std::vector<unsigned char> rows(static_cast<std::size_t>(w * h));
                for (int y = 0; y < h; ++y) {
                    std::copy_n(bitmap.buffer + y * bitmap.pitch, w, rows.begin() + y * w);
                }
                glTexSubImage2D(GL_TEXTURE_2D, 0, shelfX, shelfY, w, h, GL_RED, GL_UNSIGNED_BYTE,
                                rows.data());
            }
        }
        const float inv = 1.f / static_cast<float>(size);
        glyph.u0 = static_cast<float>(shelfX) * inv;
        glyph.v0 = static_cast<float>(shelfY) * inv; // top row of the bitmap
        glyph.u1 = static_cast<float>(shelfX + w) * inv;
        glyph.v1 = static_cast<float>(shelfY + h) * inv;
        shelfX += w + kPadding;
        shelfHeight = std::max(shelfHeight, h);
        // Elements of an unordered_map keep their address when it grows, so the pointer holds
        // until Reset clears the map.
        return &(glyphs[key] = glyph);
    }
    // Remembered so that later requests skip the font search, until Reset forgets it.
    missing[key] = true;
    return nullptr;
}

} // namespace Engine::Gles
