#pragma once

#include <GLES3/gl3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Engine {
class Log;
}

namespace Engine::Gles {

/// One rasterised glyph: where it sits in the atlas (texture coordinates) and how it is placed on the
/// baseline, in pixels of the size it was rasterised at.
struct Glyph {
    float u0 = 0.f, v0 = 0.f, u1 = 0.f, v1 = 0.f;
    int width = 0;
    int height = 0;
    int bearingX = 0; // from the pen to the bitmap's left edge
    int bearingY = 0; // from the baseline up to the bitmap's top edge
    float advance = 0.f;
};

/// Line metrics of the primary font at one pixel size.
struct LineMetrics {
    float ascender = 0.f;
    float descender = 0.f; // negative: below the baseline
    float lineHeight = 0.f;
};

/// Glyphs rasterised on demand with FreeType from a list of fonts (the first that has a character
/// wins: a Latin font, then a CJK fallback) into one single-channel atlas texture, packed in shelves.
/// When the atlas is full it is emptied and Generation() grows, so that laid-out texts know to lay
/// themselves out again. A font file that cannot be opened is logged once and skipped. Needs its GL
/// context current.
class GlyphAtlas {
public:
    /// `fontFiles` in order of preference.
    GlyphAtlas(Engine::Log& log, const std::vector<std::string>& fontFiles, int atlasSize = 2048);
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    /// The glyph of `codepoint` at `pixelSize`, rasterised first if needed; null when no font has the
    /// character (or no font could be opened). Valid until the atlas is next emptied.
    const Glyph* Get(char32_t codepoint, int pixelSize);
    LineMetrics Metrics(int pixelSize);

    /// True once at least one font is open.
    bool HasFont() const { return !faces.empty(); }
    /// How many fonts could be opened.
    std::size_t FontCount() const { return faces.size(); }
    GLuint Texture() const { return texture; }
    /// Grows every time the atlas is emptied.
    std::uint32_t Generation() const { return generation; }

private:
    struct Face;
    void Reset();
    const Glyph* Rasterise(char32_t codepoint, int pixelSize);

    Engine::Log& log;
    void* library = nullptr; // FT_Library
    std::vector<std::unique_ptr<Face>> faces;
    std::unordered_map<std::uint64_t, Glyph> glyphs;
    std::unordered_map<std::uint64_t, bool> missing;
    GLuint texture = 0;
    int size;
    int shelfX = 0;
    int shelfY = 0;
    int shelfHeight = 0;
    std::uint32_t generation = 0;
};

} // namespace Engine::Gles
