#pragma once

#include "platform/core/ObjectTemplate.h"

namespace Engine {
class Resources;
class SceneObject;
} // namespace Engine

namespace Quelt {

/// Where the debug overlay's glyph atlas (made by tools/make_debug_font) lies in the resource folder.
inline constexpr const char* kDebugFontPath = "Quelt/DebugFont";

/// Registers the FPS overlay's template "Quelt/Prefabs/FpsView", which the hub instantiates when the
/// overlay is first switched on. Returns false (with the resources' error line) when refused.
bool RegisterFpsViewTemplate(Engine::Resources& resources);

/// The FPS overlay: an FpsView on the root and its DebugText, hidden, in the top-left corner of the
/// parent, drawn with the glyph atlas (a missing atlas is logged and the glyphs show as blocks).
void BuildFpsView(Engine::SceneObject& root);

/// The debug menu's template for the hub's debugMenuTemplate: a DebugMenuBase whose visible root is
/// a panel over the whole canvas holding, top to bottom, the versions, the resolution and the A/B
/// texts, the FPS, level-button and vibration switches, and the buttons for the two ad debuggers, the
/// review request, the save-data reset and closing. Sizes follow the screen at instantiation.
Engine::ObjectTemplate MakeDebugMenuTemplate();

} // namespace Quelt
