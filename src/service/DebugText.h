#pragma once

#include "platform/core/Texture.h"
#include "platform/ui/Color.h"
#include "platform/ui/MeshGraphic.h"
#include "platform/ui/UIVertex.h"
#include "platform/ui/VertexHelper.h"

#include <memory>
#include <string>

namespace Quelt::HyperCasual {

/// A text drawn as its own mesh from a bitmap font: a 16 × 16 grid of glyph cells, one per character
/// code 0…255 (column code mod 16, row code ÷ 16 from the top), whose cell of code 127 is solid. The
/// mesh is a background quad over the whole element in the background colour (sampling the solid
/// cell), then one quad per visible glyph in the graphic's colour, laid out in a fixed-width grid from
/// the element's top-left corner. Codes above 255 (and bytes that are not UTF-8) show as '?', the
/// atlas having no cell for them. Owned by its object; the texture is shared.
class DebugText : public Engine::MeshGraphic {
public:
    static constexpr int kSolidChar = 127;

    // Layout, read at each rebuild: set them before the first draw, or call SetVerticesDirty after.
    /// Glyph width; a glyph is twice as tall.
    float charWidth = 16.f;
    /// Gap between glyphs.
    float charSpace = 1.f;
    /// Line advance.
    float lineHeight = 36.f;
    /// Inset of the text from the left and top edges.
    float margin = 8.f;

    /// The glyph atlas, which is also the graphic's texture.
    const std::shared_ptr<const Engine::Texture>& FontTexture() const { return fontTexture; }
    void SetFontTexture(std::shared_ptr<const Engine::Texture> value);

    const Engine::Color& BackGroundColor() const { return backGroundColor; }
    void SetBackGroundColor(const Engine::Color& value);

    const std::string& Text() const { return text; }
    /// Rebuilds the mesh (at the next draw) when the text changes.
    void SetText(std::string value);

    /// Adds the quad of character `c` with its top-left corner at (x, y): charWidth wide and twice
    /// that tall, in the colour of `vertexTemplate`, vertices top-left, top-right, bottom-right,
    /// bottom-left and triangles (n, n+1, n+2), (n+2, n+3, n) after the n vertices already there.
    void FillChar(Engine::VertexHelper& helper, Engine::UIVertex vertexTemplate, float x, float y,
                  int c) const;

protected:
    void OnPopulateMesh(Engine::VertexHelper& helper) override;

private:
    std::shared_ptr<const Engine::Texture> fontTexture;
    Engine::Color backGroundColor = Engine::Color::Clear();
    std::string text;
};

} // namespace Quelt::HyperCasual
