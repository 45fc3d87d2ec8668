/*
 * Checks how RectTransform turns anchors, pivot, sizeDelta and anchoredPosition into a local
 * rectangle and a Transform position, and how those values read back. The table-driven layout
 * tests build a parent panel and a child, set the child's inputs and compare the outcome with
 * hand-computed numbers. Other tests move the Transform directly, resize the parent or pass
 * non-finite values. The last two place an element under a Canvas, where corners and hit areas are
 * measured in screen pixels.
 */
#include "platform/ui/RectTransform.h"

#include "platform/core/Runtime.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "support/TestRuntime.h"

namespace {

using Engine::Rect;
using Engine::RectTransform;
using Engine::Vector2;
using Engine::Vector3;
using UiTest::ExpectRect;
using UiTest::ExpectVector;
using UiTest::LocalXY;

// With P as the parent size, a row must satisfy three equations: size = sizeDelta + P × (anchorMax
// - anchorMin), the rectangle's corner = -pivot × size, and local position = P × (anchor point -
// parentPivot) + anchoredPosition. The anchor point lies at the fraction pivot of the way from
// anchorMin to anchorMax.
struct LayoutCase {
    std::string name;
    Vector2 parentPivot; // the parent is 200 × 100
    Vector2 anchorMin;
    Vector2 anchorMax;
    Vector2 pivot;
    // Added to the span between the anchors, so it is the whole size when they coincide and acts
    // as a margin when they are apart: 200 - 20 = 180 in the row with margins.
    Vector2 sizeDelta;
    Vector2 anchoredPosition;
    Rect expectedRect;     // own local space, about the own pivot
    Vector2 expectedLocal; // the Transform's local x, y in the parent's space, about the parent's pivot
};

// The last row exercises all terms at once. Its width is 200 × 0.5 + 10 = 110, so the rectangle
// starts at -0.25 × 110 = -27.5. The anchor point is 0.25 + 0.5 × 0.25 = 0.375 across, which is 75
// - 100 = -25 from the parent's pivot, and adding 3 gives -22.
TEST(RectTransform, LaysOutFromAnchorsPivotAndSize) {
    const std::vector<LayoutCase> cases = {
        {"defaults",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {100.f, 100.f},
         {0.f, 0.f},
         {-50.f, -50.f, 100.f, 100.f},
         {0.f, 0.f}},
        {"point anchor, corner pivot",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.f, 0.f},
         {40.f, 20.f},
         {10.f, 5.f},
         {0.f, 0.f, 40.f, 20.f},
         {10.f, 5.f}},
        {"stretched to the parent",
         {0.5f, 0.5f},
         {0.f, 0.f},
         {1.f, 1.f},
         {0.5f, 0.5f},
         {0.f, 0.f},
         {0.f, 0.f},
         {-100.f, -50.f, 200.f, 100.f},
         {0.f, 0.f}},
        {"stretched with margins",
         {0.5f, 0.5f},
         {0.f, 0.f},
         {1.f, 1.f},
         {0.5f, 0.5f},
         {-20.f, -10.f},
         {0.f, 0.f},
         {-90.f, -45.f, 180.f, 90.f},
         {0.f, 0.f}},
        {"pinned to the upper-right corner",
         {0.5f, 0.5f},
         {1.f, 1.f},
         {1.f, 1.f},
         {1.f, 1.f},
         {30.f, 30.f},
         {-5.f, -5.f},
         {-30.f, -30.f, 30.f, 30.f},
         {95.f, 45.f}},
        {"horizontal stretch, left pivot",
         {0.5f, 0.5f},
         {0.f, 0.5f},
         {1.f, 0.5f},
         {0.f, 0.5f},
         {-40.f, 20.f},
         {20.f, 0.f},
         {0.f, -10.f, 160.f, 20.f},
         {-80.f, 0.f}},
        {"parent pivot at its corner",
         {0.f, 0.f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {100.f, 100.f},
         {0.f, 0.f},
         {-50.f, -50.f, 100.f, 100.f},
         {100.f, 50.f}},
        {"partial span, off-centre pivot",
         {0.5f, 0.5f},
         {0.25f, 0.25f},
         {0.75f, 0.75f},
         {0.25f, 0.75f},
         {10.f, 10.f},
         {3.f, 4.f},
         {-27.5f, -45.f, 110.f, 60.f},
         {-22.f, 16.5f}},
    };
    Testing::TestRuntime runtime;
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new panel and child per row keep layout values from leaking between rows, although the
        // runtime is shared.
        RectTransform& parent = UiTest::MakePanel(runtime, {200.f, 100.f}, c.parentPivot);
        RectTransform& child = UiTest::MakeChild(parent.SceneObject());
        child.SetAnchorMin(c.anchorMin);
        child.SetAnchorMax(c.anchorMax);
        child.SetPivot(c.pivot);
        child.SetSizeDelta(c.sizeDelta);
        child.SetAnchoredPosition(c.anchoredPosition);

        // No UpdateLayout() comes first: the rectangle and the Transform must be current as soon
        // as the setters have returned.
        ExpectRect(child.Rect(), c.expectedRect);
        ExpectVector(LocalXY(child), c.expectedLocal);
        // The Transform holds the derived position, so this checks the way back: the corner row
        // stores 95, 45 there and must still read -5, -5.
        ExpectVector(child.AnchoredPosition(), c.anchoredPosition);
    }
}

struct SizeCase {
    std::string name;
    Vector2 anchorMin;
    Vector2 anchorMax;
    RectTransform::Axis axis;
    float size;
    // On the chosen axis this is size minus the anchored span of the parent; the other axis keeps
    // its starting value.
    Vector2 expectedSizeDelta; // from a starting sizeDelta of (7, 9)
};

// The call has to undo the anchors' contribution: a child stretched over 200 units needs 150 - 200
// = -50 to become 150 wide, and one spanning half of 100 needs 80 - 50 = 30 to become 80 high.
TEST(RectTransform, SetSizeWithCurrentAnchorsSizesOneAxisInTheParent) {
    const std::vector<SizeCase> cases = {
        {"point anchors, width",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         RectTransform::Axis::Horizontal,
         150.f,
         {150.f, 9.f}},
        {"stretched, width", {0.f, 0.f}, {1.f, 1.f}, RectTransform::Axis::Horizontal, 150.f, {-50.f, 9.f}},
        {"half span, height",
         {0.25f, 0.25f},
         {0.75f, 0.75f},
         RectTransform::Axis::Vertical,
         80.f,
         {7.f, 30.f}},
    };
    Testing::TestRuntime runtime;
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        RectTransform& parent = UiTest::MakePanel(runtime, {200.f, 100.f});
        RectTransform& child = UiTest::MakeChild(parent.SceneObject());
        child.SetAnchorMin(c.anchorMin);
        child.SetAnchorMax(c.anchorMax);
        // Two different non-zero values expose a write to the wrong axis.
        child.SetSizeDelta({7.f, 9.f});
        child.SetSizeWithCurrentAnchors(c.axis, c.size);

        ExpectVector(child.SizeDelta(), c.expectedSizeDelta);
        const Vector2 size = child.Rect().Size();
        EXPECT_FLOAT_EQ(c.axis == RectTransform::Axis::Horizontal ? size.x : size.y, c.size);
    }
}

// With both anchors at the parent's corners, an offset is the distance from an anchor to the
// matching corner of the child. Setting the second offset must leave the first corner in place, so
// size and position have to change together: the child ends up 170 × 85 with corners at (-90, -40)
// and (80, 45).
TEST(RectTransform, OffsetsMoveOneCornerEach) {
    Testing::TestRuntime runtime;
    RectTransform& parent = UiTest::MakePanel(runtime, {200.f, 100.f});
    RectTransform& child = UiTest::MakeChild(parent.SceneObject());
    child.SetAnchorMin({0.f, 0.f});
    child.SetAnchorMax({1.f, 1.f});
    child.SetSizeDelta({0.f, 0.f});

    child.SetOffsetMin({10.f, 10.f});
    child.SetOffsetMax({-20.f, -5.f});

    // Corners in the parent's space: the parent's (-100, -50)…(100, 50), inset by the offsets.
    const Rect rect = child.Rect();
    // The rectangle is relative to the child's own pivot, so adding the local position brings its
    // corners into the parent's space.
    ExpectVector(LocalXY(child) + rect.Min(), {-90.f, -40.f});
    ExpectVector(LocalXY(child) + rect.Max(), {80.f, 45.f});
    ExpectVector(child.OffsetMin(), {10.f, 10.f});
    ExpectVector(child.OffsetMax(), {-20.f, -5.f});
}

// A position written straight to the Transform becomes the new anchoredPosition instead of being
// overwritten by layout. From then on the distance to the anchor is what stays fixed, not the
// local position.
TEST(RectTransform, TransformMovedByOtherCodeIsAdoptedAndFollowsItsAnchorWhenTheParentResizes) {
    Testing::TestRuntime runtime;
    RectTransform& parent = UiTest::MakePanel(runtime, {200.f, 100.f});
    RectTransform& child = UiTest::MakeChild(parent.SceneObject());
    child.SetAnchorMin({1.f, 1.f});
    child.SetAnchorMax({1.f, 1.f});

    child.Transform().SetLocalPosition({50.f, 20.f, 7.f});
    // The upper-right anchor sits at (100, 50) in the parent.
    ExpectVector(child.AnchoredPosition(), {-50.f, -30.f});

    // Doubling the parent moves its upper-right anchor from (100, 50) to (200, 100), so the child
    // belongs at 200 - 50 = 150 and 100 - 30 = 70.
    parent.SetSizeDelta({400.f, 200.f});
    child.UpdateLayout();

    ExpectVector(child.AnchoredPosition(), {-50.f, -30.f});
    const Vector3& local = child.Transform().LocalPosition();
    EXPECT_FLOAT_EQ(local.x, 150.f);
    EXPECT_FLOAT_EQ(local.y, 70.f);
    EXPECT_FLOAT_EQ(local.z, 7.f) << "layout owns x and y only";
}

// The last writer wins: the pending move to (33, 44) must not come back once anchoredPosition is
// set. The lower-left anchor is at (-100, -50), which puts the child at (-99, -48).
TEST(RectTransform, SetAnchoredPositionOverridesAnEarlierTransformMove) {
    Testing::TestRuntime runtime;
    RectTransform& parent = UiTest::MakePanel(runtime, {200.f, 100.f});
    RectTransform& child = UiTest::MakeChild(parent.SceneObject());
    child.SetAnchorMin({0.f, 0.f});
    child.SetAnchorMax({0.f, 0.f});
    child.Transform().SetLocalPosition({33.f, 44.f, 0.f});

    child.SetAnchoredPosition({1.f, 2.f});

    ExpectVector(child.AnchoredPosition(), {1.f, 2.f});
    ExpectVector(LocalXY(child), {-99.f, -48.f});
}

// A refused call must change nothing, not even its finite component: accepting the 10 or the 0
// would alter the height or the rectangle's left edge.
TEST(RectTransform, NonFiniteValuesAreRefusedAndReported) {
    Testing::TestRuntime runtime;
    RectTransform& rect = UiTest::MakePanel(runtime, {200.f, 100.f});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    rect.SetSizeDelta({nan, 10.f});
    rect.SetPivot({0.f, inf});
    rect.SetAnchoredPosition({nan, nan});
    rect.SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, inf);

    // One line per refused call, not per component, so the pair of NaNs counts once.
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Error, "not a finite number"), 4);
    ExpectRect(rect.Rect(), {-100.f, -50.f, 200.f, 100.f});
    ExpectVector(rect.AnchoredPosition(), {0.f, 0.f});
}

// The 540 × 960 screen is half the reference in both directions, so the 100 × 50 badge covers 50 ×
// 25 pixels. Its pivot and anchors sit in the upper-right corner, so it reaches from (490, 935) to
// (540, 960).
TEST(RectTransform, WorldCornersUnderAScaledScreenCanvasAreScreenPixels) {
    Testing::TestRuntime runtime(UiTest::Screen(540, 960));
    auto& canvasObject = runtime.Create("canvas");
    canvasObject.AddComponent<Engine::Canvas>();
    auto& scaler = canvasObject.AddComponent<Engine::CanvasScaler>();
    scaler.SetUiScaleMode(Engine::CanvasScaleMode::ScaleWithScreenSize);
    scaler.SetReferenceResolution({1080.f, 1920.f}); // factor 0.5

    RectTransform& badge = UiTest::MakeChild(canvasObject, "badge");
    badge.SetAnchorMin({1.f, 1.f});
    badge.SetAnchorMax({1.f, 1.f});
    badge.SetPivot({1.f, 1.f});
    badge.SetSizeDelta({100.f, 50.f});

    const auto corners = badge.WorldCorners();
    // The order is part of the contract: lower left, upper left, upper right, lower right.
    const Vector2 expected[4] = {{490.f, 935.f}, {490.f, 960.f}, {540.f, 960.f}, {540.f, 935.f}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("corner " + std::to_string(i));
        ExpectVector({corners[i].x, corners[i].y}, expected[i]);
    }
}

struct HitCase {
    std::string name;
    Vector3 eulerDegrees;
    Vector3 scale;
    Vector2 point;
    bool expected;
};

// Unturned, the element covers x from 490 to 590 and y from 1180 to 1220, with the lower edge
// inside and the right edge outside. A quarter turn swaps the extents to 520 to 560 and 1150 to
// 1250, so (540, 1240) hits and (580, 1200) misses. A zero scale or an edge-on element has no area
// on screen and must report a miss, even at its centre.
TEST(RectTransform, ContainsScreenPointHonoursScaleAndRotation) {
    // A 100 × 40 element at the centre (540, 1200) of a 1080 × 2400 screen, one canvas unit per pixel.
    const std::vector<HitCase> cases = {
        {"centre", {0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}, {540.f, 1200.f}, true},
        {"just inside the right edge", {0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}, {589.9f, 1200.f}, true},
        {"on the right edge", {0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}, {590.f, 1200.f}, false},
        {"on the lower edge", {0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}, {540.f, 1180.f}, true},
        {"above", {0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}, {540.f, 1221.f}, false},
        {"turned a quarter: long side vertical", {0.f, 0.f, 90.f}, {1.f, 1.f, 1.f}, {540.f, 1240.f}, true},
        {"turned a quarter: short side horizontal",
         {0.f, 0.f, 90.f},
         {1.f, 1.f, 1.f},
         {580.f, 1200.f},
         false},
        {"scaled twice as wide", {0.f, 0.f, 0.f}, {2.f, 1.f, 1.f}, {620.f, 1200.f}, true},
        {"mirrored", {0.f, 0.f, 0.f}, {-1.f, 1.f, 1.f}, {500.f, 1190.f}, true},
        {"scaled to nothing", {0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, {540.f, 1200.f}, false},
        {"edge-on", {0.f, 90.f, 0.f}, {1.f, 1.f, 1.f}, {540.f, 1200.f}, false},
    };
    Testing::TestRuntime runtime(UiTest::Screen(1080, 2400));
    auto& canvasObject = runtime.Create("canvas");
    canvasObject.AddComponent<Engine::Canvas>();
    RectTransform& element = UiTest::MakeChild(canvasObject, "element");
    element.SetSizeDelta({100.f, 40.f});
    for (const HitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Rotation and scale are both written in each round because the element is shared, and a
        // leftover turn would falsify the next row.
        element.Transform().SetLocalEulerAngles(c.eulerDegrees);
        element.Transform().SetLocalScale(c.scale);
        EXPECT_EQ(element.ContainsScreenPoint(c.point), c.expected);
    }
}

} // namespace
