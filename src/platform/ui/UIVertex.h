#pragma once

#include "platform/math/Math.h"
#include "platform/ui/Color.h"

namespace Engine {

/// One vertex of a UI mesh: its position in the graphic's local space (the space of its
/// RectTransform's Rect(), z usually 0), its colour and its texture coordinate, where (0, 0) is the
/// lower-left corner of the image and (1, 1) the upper-right.
struct UIVertex {
    Vector3 position{0.f, 0.f, 0.f};
    Engine::Color color = Engine::Color::White();
    Vector2 uv{0.f, 0.f};
};

} // namespace Engine
