#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Rect.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIVertex.h"

#include <string_view>
#include <vector>

namespace Engine::Gles {

class GlyphAtlas;

/// What a text is laid out from.
struct TextLayoutInput {
    std::string_view text;
    int fontSize = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;
    /// The rectangle to fill, in the text's local space.
    Rect rect{};
    Engine::Color color = Engine::Color::White();
    /// Window pixels per local unit: glyphs are rasterised at fontSize × pixelScale so that they stay
    /// sharp at any canvas scale and window size.
    float pixelScale = 1.f;
};

/// Lays out UTF-8 text into glyph quads: lines break at "\n" and wrap at the rectangle's width (at
/// spaces, or anywhere between CJK characters), and the block is aligned in the rectangle as the
/// anchor says. Characters no font has are skipped; malformed UTF-8 shows as U+FFFD.
class TextLayout {
public:
    /// Appends four vertices per visible glyph (lower-left, upper-left, upper-right, lower-right, in
    /// local space, with atlas texture coordinates) to `out`. Returns the number of glyph quads.
    static int Build(GlyphAtlas& atlas, const TextLayoutInput& input, std::vector<UIVertex>& out);

    /// Decodes UTF-8 into code points (U+FFFD for malformed sequences).
    static void Decode(std::string_view text, std::vector<char32_t>& out);
};

} // namespace Engine::Gles
