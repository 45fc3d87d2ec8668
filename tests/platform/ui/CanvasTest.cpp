/*
 * Checks which canvases and graphics are drawn and in what order, and how a root canvas maps its
 * units to screen pixels. The collecting tests build small object trees and compare the resulting
 * lists with the expected order. The layout tests set the screen size, place child rects by
 * anchors and read world positions, which for a root canvas are in pixels. Nested canvases take
 * part through their root, in drawing as well as in scale.
 */
#include "platform/ui/Canvas.h"

#include "platform/core/Runtime.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "support/TestRuntime.h"

namespace {

using Engine::Canvas;
using Engine::Vector2;
using Engine::Vector3;
using UiTest::ExpectVector;

// Without a parent the object is a root of the scene, which makes its canvas a root canvas; with a
// canvas object as parent it becomes a nested one.
Canvas& MakeCanvas(Testing::TestRuntime& runtime, const std::string& name, int sortingOrder,
                   Engine::SceneObject* parent = nullptr) {
    auto& canvas = runtime.Create(name, parent).AddComponent<Canvas>();
    canvas.SetSortingOrder(sortingOrder);
    return canvas;
}

std::vector<std::string> Names(const std::vector<Canvas*>& canvases) {
    std::vector<std::string> names;
    for (const Canvas* canvas : canvases) {
        names.push_back(canvas->SceneObject().Name());
    }
    return names;
}

TEST(Canvas, RootCanvasesDrawInSortingOrderThenHierarchyOrder) {
    Testing::TestRuntime runtime;
    // `a` and `c` share order 5, so their place in the hierarchy decides between them. The last
    // three must be left out: one is disabled, one is on an inactive object, and the nested one is
    // not a root, whatever its sorting order.
    Canvas& a = MakeCanvas(runtime, "a", 5);
    Canvas& b = MakeCanvas(runtime, "b", 0);
    MakeCanvas(runtime, "c", 5);
    MakeCanvas(runtime, "disabled", -1).SetEnabled(false);
    MakeCanvas(runtime, "inactive", 10).SceneObject().SetActive(false);
    MakeCanvas(runtime, "nested", 100, &b.SceneObject());

    std::vector<Canvas*> order;
    Canvas::CollectInDrawOrder(runtime.Scene(), order);
    EXPECT_EQ(Names(order), (std::vector<std::string>{"b", "a", "c"}));

    a.SetSortingOrder(-3);
    // The same vector is passed again and must be replaced, not added to: three names are
    // expected, not six.
    Canvas::CollectInDrawOrder(runtime.Scene(), order);
    EXPECT_EQ(Names(order), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(Canvas, CollectsTheGraphicsItDrawsInHierarchyOrder) {
    Testing::TestRuntime runtime;
    Canvas& canvas = MakeCanvas(runtime, "canvas", 0);
    auto& root = canvas.SceneObject();
    // Parents come before their children, so `firstChild` is drawn after `first` and before the
    // next sibling's contents.
    auto& first = root.CreateChild("first").AddComponent<Engine::Image>();
    auto& firstChild = first.SceneObject().CreateChild("firstChild").AddComponent<Engine::Image>();
    auto& group = root.CreateChild("inactiveGroup");
    group.CreateChild("hidden").AddComponent<Engine::Image>();
    group.SetActive(false);
    auto& nestedOn = root.CreateChild("nestedOn");
    // An enabled nested canvas does not cut off its subtree: its image is collected with the
    // root's.
    nestedOn.AddComponent<Canvas>();
    auto& inNested = nestedOn.CreateChild("inNested").AddComponent<Engine::Image>();
    auto& nestedOff = root.CreateChild("nestedOff");
    // A disabled nested canvas hides everything below it, even though the image there is itself
    // enabled.
    nestedOff.AddComponent<Canvas>().SetEnabled(false);
    nestedOff.CreateChild("inDisabledNested").AddComponent<Engine::Image>();
    root.CreateChild("disabledImage").AddComponent<Engine::Image>().SetEnabled(false);

    std::vector<Engine::Graphic*> graphics;
    canvas.CollectGraphics(graphics);

    EXPECT_EQ(graphics, (std::vector<Engine::Graphic*>{&first, &firstChild, &inNested}));
}

TEST(Canvas, RootScreenCanvasCoversTheScreenInCanvasUnits) {
    Testing::TestRuntime runtime(UiTest::Screen(1000, 500));
    Canvas& canvas = MakeCanvas(runtime, "canvas", 0);
    canvas.SetScaleFactor(2.f);
    Engine::RectTransform& full = UiTest::MakeChild(canvas.SceneObject(), "full");
    // Anchors at opposite corners with a size delta of zero make the child exactly as large as its
    // parent.
    full.SetAnchorMin({0.f, 0.f});
    full.SetAnchorMax({1.f, 1.f});
    full.SetSizeDelta({0.f, 0.f});

    // 1000 / 2 by 500 / 2 canvas units. The rect is measured from a central pivot, so it starts at
    // −250, −125; the root's scale of 2 turns the child's corners back into pixels.
    ExpectVector(canvas.Size(), {500.f, 250.f});
    UiTest::ExpectRect(canvas.RectTransform().Rect(), {-250.f, -125.f, 500.f, 250.f});
    const auto corners = full.WorldCorners();
    ExpectVector({corners[0].x, corners[0].y}, {0.f, 0.f});
    ExpectVector({corners[2].x, corners[2].y}, {1000.f, 500.f});
    const Vector3 scale = canvas.Transform().LocalScale();
    EXPECT_FLOAT_EQ(scale.x, 2.f);
}

TEST(Canvas, ScreenChangeMovesAnchoredElementsAtLateUpdateButKeepsMovedTransforms) {
    Testing::TestRuntime runtime(UiTest::Screen(1000, 500));
    Canvas& canvas = MakeCanvas(runtime, "canvas", 0);
    Engine::RectTransform& corner = UiTest::MakeChild(canvas.SceneObject(), "corner");
    // Anchors and pivot all sit in the top right corner, so the pivot's world position should
    // equal the screen size.
    corner.SetAnchorMin({1.f, 1.f});
    corner.SetAnchorMax({1.f, 1.f});
    corner.SetPivot({1.f, 1.f});
    Engine::RectTransform& cursor = UiTest::MakeChild(canvas.SceneObject(), "cursor");
    // One frame at the first resolution, so that the next one has a real change to react to.
    runtime.Step();

    runtime->Screen().SetResolution(800, 400, true);
    runtime.Step();
    const Vector3 cornerPivot = corner.Transform().Position();
    ExpectVector({cornerPivot.x, cornerPivot.y}, {800.f, 400.f});

    // Written directly to the transform, past the anchors. The following frame has no screen
    // change and must not put the element back.
    cursor.Transform().SetPosition({300.f, 200.f, 0.f});
    runtime.Step();
    const Vector3 cursorPosition = cursor.Transform().Position();
    ExpectVector({cursorPosition.x, cursorPosition.y}, {300.f, 200.f});
    // The position is read back relative to the anchor at the screen centre (400, 200): 300 − 400
    // = −100 and 200 − 200 = 0.
    ExpectVector(cursor.AnchoredPosition(), {-100.f, 0.f});
}

TEST(Canvas, NestedCanvasBelongsToItsRoot) {
    Testing::TestRuntime runtime;
    Canvas& root = MakeCanvas(runtime, "root", 0);
    root.SetScaleFactor(3.f);
    Canvas& nested = MakeCanvas(runtime, "nested", 0, &root.SceneObject());

    EXPECT_TRUE(root.IsRootCanvas());
    EXPECT_FALSE(nested.IsRootCanvas());
    EXPECT_EQ(nested.RootCanvas(), &root);
    // The nested canvas was given no factor of its own; it reports the root's.
    EXPECT_FLOAT_EQ(nested.ScaleFactor(), 3.f);
}

TEST(Canvas, InvalidScaleFactorIsRefusedAndReported) {
    Testing::TestRuntime runtime;
    Canvas& canvas = MakeCanvas(runtime, "canvas", 0);
    // Set to something other than 1 first, so that a refused value can be told apart from a reset.
    canvas.SetScaleFactor(1.5f);
    for (const float bad :
         {0.f, -1.f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        canvas.SetScaleFactor(bad);
    }
    // One error for each of the four bad values: zero, negative, NaN and infinite.
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Error, "SetScaleFactor"), 4);
    EXPECT_FLOAT_EQ(canvas.ScaleFactor(), 1.5f);
}

} // namespace
