/*
 * Stores a label's text, size and alignment; each setter marks the mesh dirty only after storing a
 * value that differs, and the mesh callback adds no geometry.
 */
#include "platform/ui/Text.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"

#include <string>
#include <utility>

namespace Engine {

void Text::SetText(std::string value) {
    if (value == text) {
        return;
    }
    text = std::move(value);
    SetVerticesDirty();
}

void Text::SetFontSize(int value) {
    // A refused size, such as 0, leaves both the old size and the mesh untouched.
    if (value < 1) {
        Runtime().Log().Error("Text \"" + SceneObject().Name() + "\": SetFontSize(" + std::to_string(value) +
                              ") refused; the font size must be at least 1");
        return;
    }
    if (value != fontSize) {
        fontSize = value;
        SetVerticesDirty();
    }
}

void Text::SetAlignment(TextAnchor value) {
    if (value != alignment) {
        alignment = value;
        SetVerticesDirty();
    }
}

void Text::OnPopulateMesh(VertexHelper& helper) {
    (void)helper;
}

} // namespace Engine
