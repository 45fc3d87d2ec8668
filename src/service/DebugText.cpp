/*
 * Turns a UTF-8 string into a mesh of textured quads. The setters store a value and mark the
 * vertices dirty only on a change; OnPopulateMesh then draws the background, decodes the text one
 * code point at a time and has FillChar add a quad for each visible one. Glyph cells are found by
 * arithmetic on the code, so the atlas must keep its 16 × 16 layout.
 */
#include "service/DebugText.h"

#include <cstdint>
#include <utility>

namespace Quelt::HyperCasual {
namespace {

/// The next code point of `text` from `index` (which moves past it); '?' for a malformed sequence,
/// which then takes one byte.
std::uint32_t NextCodePoint(const std::string& text, std::size_t& index) {
    // Plain char may be signed; the cast keeps bytes from 0x80 up positive for the comparisons
    // below. `index` must be inside the text on entry.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(index);
    int length = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) {
        ++index;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07u;
    } else {
        ++index;
        return '?';
    }
    // Checked before the following bytes are read, as a sequence cut off by the end of the text
    // would lead past it.
    if (index + static_cast<std::size_t>(length) > text.size()) {
        ++index;
        return '?';
    }
    for (int i = 1; i < length; ++i) {
        const std::uint8_t next = byte(index + static_cast<std::size_t>(i));
        // Only the lead byte is skipped, so a valid character after it survives: C3 41 gives '?'
        // and then 'A'.
        if ((next & 0xC0) != 0x80) {
            ++index;
            return '?';
        }
        // Each following byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29 = 233.
        code = (code << 6) | (next & 0x3Fu);
    }
    index += static_cast<std::size_t>(length);
    return code;
}

} // namespace

void DebugText::SetFontTexture(std::shared_ptr<const Engine::Texture> value) {
    // Copied before the move below empties `value`.
    fontTexture = value;
    SetTexture(std::move(value));
}

void DebugText::SetBackGroundColor(const Engine::Color& value) {
    if (value != backGroundColor) {
        backGroundColor = value;
        SetVerticesDirty();
    }
}

void DebugText::SetText(std::string value) {
    if (value != text) {
        text = std::move(value);
        SetVerticesDirty();
    }
}

void DebugText::FillChar(Engine::VertexHelper& helper, Engine::UIVertex vertexTemplate, float x, float y,
                         int c) const {
    const int column = c % 16;
    const int row = c / 16;
    const float u0 = static_cast<float>(column) / 16.f;
    const float u1 = static_cast<float>(column + 1) / 16.f;
    // Rows count from the top but v grows upwards, hence the subtraction. For 'A' (65), column 1
    // and row 4 give u 0.0625 to 0.125 and v 0.75 down to 0.6875.
    const float vTop = 1.f - static_cast<float>(row) / 16.f;
    const float vBottom = 1.f - static_cast<float>(row + 1) / 16.f;
    const float height = 2.f * charWidth;
    const int n = helper.CurrentVertCount();
    const auto add = [&](float px, float py, float u, float v) {
        vertexTemplate.position = {px, py, 0.f};
        vertexTemplate.uv = {u, v};
        helper.AddVert(vertexTemplate);
    };
    add(x, y, u0, vTop);
    add(x + charWidth, y, u1, vTop);
    add(x + charWidth, y - height, u1, vBottom);
    add(x, y - height, u0, vBottom);
    helper.AddTriangle(n, n + 1, n + 2);
    helper.AddTriangle(n + 2, n + 3, n);
}

void DebugText::OnPopulateMesh(Engine::VertexHelper& helper) {
    // The background's triangles use the fixed indices 0 to 3, so the helper must be empty here.
    helper.Clear();
    // The element's corners relative to its pivot; for a centred pivot these are (±w/2, ±h/2).
    const Engine::Rect rect = Rect();
    const float left = rect.x;
    const float right = rect.x + rect.width;
    const float top = rect.y + rect.height;
    const float bottom = rect.y;

    // The background samples the centre of the solid cell of code 127.
    const Engine::Vector2 solid{0.96875f, 0.53125f};
    helper.AddVert({left, top, 0.f}, backGroundColor, solid);
    helper.AddVert({right, top, 0.f}, backGroundColor, solid);
    helper.AddVert({right, bottom, 0.f}, backGroundColor, solid);
    helper.AddVert({left, bottom, 0.f}, backGroundColor, solid);
    helper.AddTriangle(0, 1, 2);
    helper.AddTriangle(2, 3, 0);

    Engine::UIVertex glyph;
    glyph.color = Color();
    float x = left + margin;
    float y = top - margin;
    // No increment here: NextCodePoint moves `i` on by at least one byte, so the loop ends.
    for (std::size_t i = 0; i < text.size();) {
        const std::uint32_t code = NextCodePoint(text, i);
        if (code == '\n') {
            x = left + margin;
            y -= lineHeight;
            continue;
        }
        const int c = code > 255 ? '?' : static_cast<int>(code);
        // Spaces and control codes get no quad but still advance x. Nothing wraps, so a long line
        // runs past the background.
        if (c > 32) {
            FillChar(helper, glyph, x, y, c);
        }
        x += charWidth + charSpace;
    }
}

} // namespace Quelt::HyperCasual
