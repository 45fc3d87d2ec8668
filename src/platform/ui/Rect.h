#pragma once

#include "platform/math/Math.h"

namespace Engine {

/// An axis-aligned rectangle: its lower-left corner (x, y), with y up, and its size. UI rectangles are
/// expressed in the local space of their RectTransform, relative to its pivot.
struct Rect {
    float x = 0.f;
    float y = 0.f;
    float width = 0.f;
    float height = 0.f;

    static constexpr Rect MinMax(const Vector2& min, const Vector2& max) {
        return {min.x, min.y, max.x - min.x, max.y - min.y};
    }

    constexpr Vector2 Min() const { return {x, y}; }
    constexpr Vector2 Max() const { return {x + width, y + height}; }
    constexpr Vector2 Size() const { return {width, height}; }
    constexpr Vector2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }

    /// True for points on the lower and left edges and inside; the upper and right edges belong to the
    /// neighbour, so two rectangles that share an edge never both contain a point of it.
    constexpr bool Contains(const Vector2& point) const {
        return point.x >= x && point.x < x + width && point.y >= y && point.y < y + height;
    }

    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

} // namespace Engine
