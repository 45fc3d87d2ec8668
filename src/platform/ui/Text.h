#pragma once

#include "platform/ui/Graphic.h"

#include <string>

namespace Engine {

/// Where text sits in its rectangle.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

/// A UI text: a UTF-8 string drawn in its rectangle at a font size, alignment and colour. It holds the
/// data that the text renderer lays out into glyphs; until a font is attached its mesh is empty. Every
/// setter dirties the mesh only when the value really changes, so code that sets the same text every
/// frame costs no rebuild. Owned by its object.
class Text : public Graphic {
public:
    /// The text shown. (A method named Text would be this class's constructor, hence Get/Set.)
    const std::string& GetText() const { return text; }
    void SetText(std::string value);

    /// In canvas units; at least 1. Other values are refused and logged. Default 14.
    int FontSize() const { return fontSize; }
    void SetFontSize(int value);

    /// Default UpperLeft.
    TextAnchor Alignment() const { return alignment; }
    void SetAlignment(TextAnchor value);

protected:
    /// Glyph quads come with the font renderer; until then a text emits no geometry.
    void OnPopulateMesh(VertexHelper& helper) override;

private:
    std::string text;
    int fontSize = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;
};

} // namespace Engine
