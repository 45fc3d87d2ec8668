#pragma once

#include "platform/core/Component.h"
#include "platform/math/Math.h"
#include "platform/ui/Rect.h"

#include <array>
#include <functional>

namespace Engine {

class Canvas;

/// The rectangle of a UI element, laid out in its parent's rectangle. Position, rotation and scale stay
/// on the object's Transform; this component decides the element's size and where its pivot sits.
///
/// Layout. Let P be the parent's rectangle (its RectTransform's Rect(), in the parent's local space,
/// relative to the parent's pivot; an empty rectangle at the origin when the parent has no
/// RectTransform). Then, per axis:
///   size                = P.size × (anchorMax − anchorMin) + sizeDelta
///   Rect()              = (−pivot × size, size)            own local space, relative to the own pivot
///   anchor reference    = P.min + P.size × (anchorMin + (anchorMax − anchorMin) × pivot)
///   Transform local x,y = anchor reference + anchoredPosition
/// The anchor reference is where the pivot sits while anchoredPosition is zero. Equal anchors pin the element
/// to one point of the parent and sizeDelta is its size; spread anchors stretch it with the parent and
/// sizeDelta is what it adds to the anchored span. The element's Transform scale and rotation apply about the
/// pivot and do not change Rect().
///
/// The Transform's local position and anchoredPosition are two views of one position. Setters here
/// write the Transform at once. When other code moves the Transform (a cursor that follows the pointer),
/// AnchoredPosition() reads the position the Transform now implies, and the next layout adopts it. When
/// the parent's rectangle changes, layout keeps anchoredPosition and moves the Transform, so that the
/// element stays at its anchors: a setter that changes a rectangle lays out the subtree below it at
/// once (adopting moved Transforms first), and a screen change reaches the tree at the canvas's
/// LateUpdate. Layout also runs in UpdateLayout and before every corner or hit query. A Transform moved
/// in the same frame as a screen change is read against the new screen.
///
/// The RectTransform of a root canvas in a screen-space mode is driven by the canvas: its rectangle is
/// the screen in canvas units and its Transform is placed so that world space is the screen in pixels
/// (origin at the lower-left corner). Owned by its object; a Graphic or Canvas adds one if missing.
class RectTransform final : public Component {
public:
    enum class Axis { Horizontal, Vertical };

    /// Anchors are fractions of the parent's rectangle, (0, 0) its lower-left corner, (1, 1) its
    /// upper-right. Defaults (0.5, 0.5): the parent's centre.
    const Vector2& AnchorMin() const { return anchorMin; }
    void SetAnchorMin(const Vector2& value);
    const Vector2& AnchorMax() const { return anchorMax; }
    void SetAnchorMax(const Vector2& value);
    /// The pivot's offset from its anchor reference point, in the parent's units. Default (0, 0).
    Vector2 AnchoredPosition() const;
    void SetAnchoredPosition(const Vector2& value);
    /// What the element adds to the span between its anchors. Default (100, 100).
    const Vector2& SizeDelta() const { return sizeDelta; }
    void SetSizeDelta(const Vector2& value);
    /// The point of the rectangle that sits at the anchored position and about which it scales and
    /// turns, as fractions of its size. Default (0.5, 0.5).
    const Vector2& Pivot() const { return pivot; }
    void SetPivot(const Vector2& value);

    /// The lower-left corner's offset from the lower-left anchor, and the upper-right corner's from
    /// the upper-right anchor. Setting one moves that corner only.
    Vector2 OffsetMin() const;
    void SetOffsetMin(const Vector2& value);
    Vector2 OffsetMax() const;
    void SetOffsetMax(const Vector2& value);

    /// The element's rectangle in its own local space, relative to its pivot (see the layout above).
    Engine::Rect Rect() const;
    /// The rectangle this one is laid out in.
    Engine::Rect ParentRect() const;
    /// Makes the element `size` wide (Horizontal) or high (Vertical) in the parent's current rectangle,
    /// by changing sizeDelta; the anchors stay.
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    /// The parent object's RectTransform, or null.
    RectTransform* ParentRectTransform() const;

    /// Brings this element and its RectTransform ancestors up to date, then returns its corners in
    /// world space in the order lower-left, upper-left, upper-right, lower-right. Under a screen-space
    /// canvas world space is the screen in pixels, so these are the screen corners for hit testing.
    std::array<Vector3, 4> WorldCorners();
    /// True when a screen point (pixels, origin lower-left) lies on the element: the point is carried
    /// along the screen's normal onto the element's plane, so scale and rotation are honoured. An
    /// element seen edge-on or scaled to zero contains nothing. For elements of screen-space canvases;
    /// for a world-space canvas the event system first projects the point through its camera.
    bool ContainsScreenPoint(const Vector2& screenPoint);

    /// Adopts a Transform moved by other code, then writes the Transform's local x and y from the
    /// layout. A root screen-space canvas's RectTransform lets its canvas place it instead.
    void UpdateLayout();

private:
    Canvas* DrivingCanvas() const;
    Vector2 AnchorReference() const;
    bool TransformMoved() const;
    void Adopt();
    void ChangeRect(const std::function<void()>& change);
    void UpdateLayoutFromRoot();
    bool CheckFinite(const Vector2& value, const char* setter) const;

    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 anchoredPosition{0.f, 0.f};
    Vector2 sizeDelta{100.f, 100.f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 appliedPosition{0.f, 0.f}; // the Transform local x, y that the last layout wrote
    bool applied = false;              // false until the first layout: the Transform's position is adopted
};

} // namespace Engine
