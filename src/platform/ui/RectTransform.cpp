/*
 * Computes an element's rectangle on demand from anchors, pivot and size delta, and keeps its
 * Transform's local x and y in step with them. Rect() walks up through the parents on each call
 * and caches nothing, so a changed ancestor is seen at once. Setters that alter the rectangle go
 * through ChangeRect, which first turns outside moves of Transforms into anchored positions, then
 * applies the change and lays out the subtree. The remembered applied position is what tells an
 * outside move from the layout's own write. Corner and hit queries lay out the ancestor chain
 * before they read the world matrix.
 */
#include "platform/ui/RectTransform.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Canvas.h"

#include <cmath>
#include <functional>
#include <string>

namespace Engine {

namespace {

float& AxisOf(Vector2& v, RectTransform::Axis axis) {
    return axis == RectTransform::Axis::Horizontal ? v.x : v.y;
}

/// Runs `step` on the RectTransforms below `object`, every parent before its children; inactive ones
/// too, so that they are current when they become active.
template <class Step> void ForEachBelow(const SceneObject& object, const Step& step) {
    for (std::size_t i = 0; i < object.ChildCount(); ++i) {
        const SceneObject& child = object.Child(i);
        if (RectTransform* rect = child.GetComponent<RectTransform>()) {
            step(*rect);
        }
        // Recursing even when the child has no RectTransform reaches elements that sit below plain
        // objects.
        ForEachBelow(child, step);
    }
}

} // namespace

// Setters call this before they store anything. A NaN that got in would spread to the rectangles
// of the children, and since NaN never equals itself, TransformMoved would report a move forever.
bool RectTransform::CheckFinite(const Vector2& value, const char* setter) const {
    if (std::isfinite(value.x) && std::isfinite(value.y)) {
        return true;
    }
    Runtime().Log().Error("RectTransform \"" + SceneObject().Name() + "\": " + setter +
                          " was given a value that is not a finite number; the old value stays");
    return false;
}

void RectTransform::SetAnchorMin(const Vector2& value) {
    if (CheckFinite(value, "SetAnchorMin")) {
        ChangeRect([&] { anchorMin = value; });
    }
}

void RectTransform::SetAnchorMax(const Vector2& value) {
    if (CheckFinite(value, "SetAnchorMax")) {
        ChangeRect([&] { anchorMax = value; });
    }
}

// While the Transform still stands where layout put it, the stored value is exact and is returned
// as is. Otherwise the value is worked out backwards from the Transform, without storing it; Adopt
// does that.
Vector2 RectTransform::AnchoredPosition() const {
    if (!TransformMoved() || DrivingCanvas()) {
        return anchoredPosition;
    }
    const Vector3& local = Transform().LocalPosition();
    return Vector2(local.x, local.y) - AnchorReference();
}

// Skips ChangeRect because moving the pivot leaves this rectangle's size and local corners alone,
// so the layout of the children stays valid.
void RectTransform::SetAnchoredPosition(const Vector2& value) {
    if (CheckFinite(value, "SetAnchoredPosition")) {
        anchoredPosition = value;
        applied = true; // the Transform's old position is overridden, not adopted
        appliedPosition = Vector2(Transform().LocalPosition());
        UpdateLayout();
    }
}

void RectTransform::SetSizeDelta(const Vector2& value) {
    if (CheckFinite(value, "SetSizeDelta")) {
        ChangeRect([&] { sizeDelta = value; });
    }
}

void RectTransform::SetPivot(const Vector2& value) {
    if (CheckFinite(value, "SetPivot")) {
        ChangeRect([&] { pivot = value; });
    }
}

Vector2 RectTransform::OffsetMin() const {
    return AnchoredPosition() - sizeDelta * pivot;
}

void RectTransform::SetOffsetMin(const Vector2& value) {
    if (!CheckFinite(value, "SetOffsetMin")) {
        return;
    }
    ChangeRect([&] {
        // The offset must be taken before sizeDelta changes, as OffsetMin reads it. With size
        // delta 100, pivot 0.5 and anchored x 0, the left offset is -50; setting -30 gives offset
        // 20, size delta 80 and anchored x 10, so the right offset stays 10 + 40 = 50.
        const Vector2 offset = value - OffsetMin();
        sizeDelta -= offset;
        anchoredPosition += offset * (Vector2(1.f, 1.f) - pivot);
    });
}

Vector2 RectTransform::OffsetMax() const {
    return AnchoredPosition() + sizeDelta * (Vector2(1.f, 1.f) - pivot);
}

void RectTransform::SetOffsetMax(const Vector2& value) {
    if (!CheckFinite(value, "SetOffsetMax")) {
        return;
    }
    ChangeRect([&] {
        const Vector2 offset = value - OffsetMax();
        sizeDelta += offset;
        anchoredPosition += offset * pivot;
    });
}

Engine::Rect RectTransform::Rect() const {
    Vector2 size;
    if (const Canvas* canvas = DrivingCanvas()) {
        size = canvas->Size();
    } else {
        size = ParentRect().Size() * (anchorMax - anchorMin) + sizeDelta;
    }
    const Vector2 min = -pivot * size;
    return {min.x, min.y, size.x, size.y};
}

Engine::Rect RectTransform::ParentRect() const {
    const RectTransform* parent = ParentRectTransform();
    return parent ? parent->Rect() : Engine::Rect{};
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    if (!std::isfinite(size)) {
        // Called only for its error message, so that the log names this setter and not
        // SetSizeDelta.
        CheckFinite({size, size}, "SetSizeWithCurrentAnchors");
        return;
    }
    Vector2 parentSize = ParentRect().Size();
    Vector2 span = anchorMax - anchorMin;
    Vector2 delta = sizeDelta;
    // Solves the size formula for sizeDelta. In a parent 400 wide with anchors 0 and 0.5, a width
    // of 150 needs 150 - 400 × 0.5 = -50.
    AxisOf(delta, axis) = size - AxisOf(parentSize, axis) * AxisOf(span, axis);
    SetSizeDelta(delta);
}

// Looks at the direct parent only: a plain object in between gives null, and so an empty parent
// rectangle.
RectTransform* RectTransform::ParentRectTransform() const {
    const Engine::SceneObject* parent = SceneObject().Parent();
    return parent ? parent->GetComponent<RectTransform>() : nullptr;
}

Canvas* RectTransform::DrivingCanvas() const {
    Canvas* canvas = SceneObject().GetComponent<Canvas>();
    return canvas && canvas->DrivesRectTransform() ? canvas : nullptr;
}

Vector2 RectTransform::AnchorReference() const {
    const Engine::Rect parent = ParentRect();
    return parent.Min() + parent.Size() * (anchorMin + (anchorMax - anchorMin) * pivot);
}

// The comparison is exact, so the smallest difference counts as a move; z is ignored because
// layout doesn't own it.
bool RectTransform::TransformMoved() const {
    const Vector3& local = Transform().LocalPosition();
    return !applied || local.x != appliedPosition.x || local.y != appliedPosition.y;
}

void RectTransform::Adopt() {
    // This must come before appliedPosition is overwritten, since AnchoredPosition compares
    // against the old one. With the anchor reference at x 200, a Transform moved from 210 to 260
    // turns anchored x 10 into 60.
    anchoredPosition = AnchoredPosition();
    applied = true;
    appliedPosition = Vector2(Transform().LocalPosition());
}

void RectTransform::ChangeRect(const std::function<void()>& change) {
    // Moves of the Transforms below are read against the rectangles they were made in, before those
    // rectangles change; afterwards the subtree follows its anchors at once.
    Adopt();
    // Suppose a child is anchored to the right edge of a centred parent that grows from 400 to 600
    // wide, and other code has put it at x 150. Adopted now it reads 150 - 200 = -50 and is laid
    // out at 250; adopted after the change it would read -150 and stay at 150.
    ForEachBelow(SceneObject(), [](RectTransform& rect) { rect.Adopt(); });
    change();
    UpdateLayout();
    ForEachBelow(SceneObject(), [](RectTransform& rect) { rect.UpdateLayout(); });
}

void RectTransform::UpdateLayout() {
    if (Canvas* canvas = DrivingCanvas()) {
        canvas->DrivePose();
        return;
    }
    Adopt();
    const Vector2 position = AnchorReference() + anchoredPosition;
    const Vector3& local = Transform().LocalPosition();
    Transform().SetLocalPosition({position.x, position.y, local.z});
    appliedPosition = position;
}

// Recurses to the nearest ancestor with a RectTransform before laying out this element, so the
// topmost one is placed first. Siblings and children are not touched.
void RectTransform::UpdateLayoutFromRoot() {
    for (const Engine::SceneObject* node = SceneObject().Parent(); node; node = node->Parent()) {
        if (RectTransform* ancestor = node->GetComponent<RectTransform>()) {
            ancestor->UpdateLayoutFromRoot();
            break;
        }
    }
    UpdateLayout();
}

std::array<Vector3, 4> RectTransform::WorldCorners() {
    UpdateLayoutFromRoot();
    const Engine::Rect rect = Rect();
    const Matrix4 toWorld = Transform().LocalToWorldMatrix();
    const auto corner = [&](float x, float y) { return Vector3(toWorld * Vector4(x, y, 0.f, 1.f)); };
    const Vector2 min = rect.Min();
    const Vector2 max = rect.Max();
    return {corner(min.x, min.y), corner(min.x, max.y), corner(max.x, max.y), corner(max.x, min.y)};
}

bool RectTransform::ContainsScreenPoint(const Vector2& screenPoint) {
    UpdateLayoutFromRoot();
    const Matrix4 toWorld = Transform().LocalToWorldMatrix();
    const Vector3 origin(toWorld[3]);
    const Vector3 axisX(toWorld[0]);
    const Vector3 axisY(toWorld[1]);
    // Solve origin + u·axisX + v·axisY = (point, any z) for the local point (u, v).
    // Seen (nearly) edge-on, or scaled to nothing, the element covers no area of the screen.
    const float determinant = axisX.x * axisY.y - axisY.x * axisX.y;
    // The limit scales with the axis lengths, so a small but face-on element still passes. Written
    // as a negated "greater than", the test also rejects a NaN determinant and a zero-length axis,
    // which keeps the division below valid.
    if (!(std::fabs(determinant) > 1e-6f * Math::Magnitude(axisX) * Math::Magnitude(axisY))) {
        return false;
    }
    const float dx = screenPoint.x - origin.x;
    const float dy = screenPoint.y - origin.y;
    // Cramer's rule. With both axes scaled by 2 and the origin at (100, 100), the point (130, 80)
    // gives determinant 4 and local (60 / 4, -40 / 4) = (15, -10).
    const Vector2 local{(dx * axisY.y - axisY.x * dy) / determinant,
                        (axisX.x * dy - dx * axisX.y) / determinant};
    return Rect().Contains(local);
}

} // namespace Engine
