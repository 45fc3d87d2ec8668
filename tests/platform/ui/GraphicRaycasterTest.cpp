/*
 * Tests which images of a screen canvas lie under a point, and in what order they are reported.
 * The fixture builds a canvas with a raycaster on a 1000 × 2000 screen; tests add images at pixel
 * positions, step the runtime so that the layout takes effect, and then compare the names found.
 * The step between a change and the query is part of what is tested, since hits are expected to
 * follow changes from the next frame on.
 */
#include "platform/ui/GraphicRaycaster.h"

#include "platform/core/Runtime.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerEventData.h"
#include "platform/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "support/TestRuntime.h"

namespace {

using Engine::Vector2;

class GraphicRaycasterTest : public ::testing::Test {
protected:
    GraphicRaycasterTest()
        : runtime(UiTest::Screen(1000, 2000)) {
        Engine::SceneObject& object = runtime.Create("Canvas");
        canvas = &object.AddComponent<Engine::Canvas>();
        raycaster = &object.AddComponent<Engine::GraphicRaycaster>();
        runtime.Step();
    }

    /// An image with its lower-left corner at (x, y) on the screen, `size` pixels square.
    Engine::Image& Add(Engine::SceneObject& parent, const std::string& name, Vector2 at, float size) {
        auto& image = parent.CreateChild(name).AddComponent<Engine::Image>();
        auto& rect = image.RectTransform();
        // With both anchors and the pivot at the lower-left corner, the anchored position is the
        // offset from the parent's corner and the size delta is the size itself. That equals
        // screen pixels only if the parent covers the screen, so a parent other than the root
        // canvas has to be stretched over it first.
        rect.SetAnchorMin({0.f, 0.f});
        rect.SetAnchorMax({0.f, 0.f});
        rect.SetPivot({0.f, 0.f});
        rect.SetSizeDelta({size, size});
        rect.SetAnchoredPosition(at);
        return image;
    }

    /// The objects under a point, best first, after a frame has laid out the canvas.
    std::vector<std::string> Hits(Vector2 at) {
        Engine::PointerEventData data;
        data.position = at;
        std::vector<Engine::RaycastResult> results;
        // The raycaster is called directly, so the order is its own and not the ranking of an
        // event system.
        raycaster->Raycast(data, results);
        std::vector<std::string> names;
        for (const auto& result : results) {
            names.push_back(result.GameObject()->Name());
        }
        return names;
    }

    Testing::TestRuntime runtime;
    Engine::Canvas* canvas = nullptr;
    Engine::GraphicRaycaster* raycaster = nullptr;
};

TEST_F(GraphicRaycasterTest, HitsByRectangleTopMostFirstHonouringTurnsAndScales) {
    Engine::SceneObject& root = canvas->SceneObject();
    Add(root, "back", {0, 0}, 500);
    Engine::Image& turned = Add(root, "turned", {600, 0}, 200); // turned 90° about its lower-left corner
    // The turn carries the square from x 600 to 800 over to x 400 to 600, with y still 0 to 200.
    // So (550, 100) hits it and (700, 100) no longer does.
    turned.Transform().SetLocalRotation(Engine::Math::Euler(0, 0, 90));
    Engine::Image& scaled = Add(root, "scaled", {0, 600}, 100);
    // Scaled about its left edge, the image reaches from x 0 to 300, so (250, 650) hits it
    // although its unscaled width is 100.
    scaled.Transform().SetLocalScale({3, 1, 1});
    Add(root, "front", {100, 100}, 100);
    runtime.Step();

    // Both images contain this point; "front" was added later and so lies on top.
    EXPECT_EQ(Hits({150, 150}), (std::vector<std::string>{"front", "back"}));
    EXPECT_EQ(Hits({499, 499}), (std::vector<std::string>{"back"}));
    EXPECT_TRUE(Hits({500, 300}).empty()) << "the upper and right edges belong to the neighbour";
    EXPECT_EQ(Hits({550, 100}), (std::vector<std::string>{"turned"}));
    EXPECT_TRUE(Hits({700, 100}).empty()) << "where it lay before it was turned";
    EXPECT_EQ(Hits({250, 650}), (std::vector<std::string>{"scaled"}));
    EXPECT_TRUE(Hits({-1, 100}).empty()) << "off the screen";
}

struct HiddenCase {
    std::string name;
    // Receives the image and the nested canvas made for the case; the case that disables the root
    // canvas reaches it through the fixture instead.
    std::function<void(Engine::Image&, Engine::Canvas& nested)> hide;
};

TEST_F(GraphicRaycasterTest, HiddenGraphicsAreNotHit) {
    const std::vector<HiddenCase> cases = {
        {"disabled nested canvas", [](Engine::Image&, Engine::Canvas& nested) { nested.SetEnabled(false); }},
        {"inactive parent",
         [](Engine::Image&, Engine::Canvas& nested) { nested.SceneObject().SetActive(false); }},
        {"disabled graphic", [](Engine::Image& image, Engine::Canvas&) { image.SetEnabled(false); }},
        {"not a raycast target",
         [](Engine::Image& image, Engine::Canvas&) { image.SetRaycastTarget(false); }},
        {"root canvas disabled", [this](Engine::Image&, Engine::Canvas&) { canvas->SetEnabled(false); }},
    };
    for (const HiddenCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the case that disables the root canvas, so that the cases may stand in any order.
        canvas->SetEnabled(true);
        Engine::SceneObject& group = canvas->SceneObject().CreateChild("group");
        auto& nested = group.AddComponent<Engine::Canvas>();
        nested.RectTransform().SetAnchorMin({0.f, 0.f}); // the nested canvas covers its parent
        nested.RectTransform().SetAnchorMax({1.f, 1.f});
        nested.RectTransform().SetSizeDelta({0.f, 0.f});
        Engine::Image& image = Add(group, "image", {0, 0}, 300);
        runtime.Step();
        // The image must be hit before it is hidden, or the empty result afterwards would prove
        // nothing.
        ASSERT_EQ(Hits({100, 100}), (std::vector<std::string>{"image"}));
        c.hide(image, nested);
        runtime.Step();
        EXPECT_TRUE(Hits({100, 100}).empty());
        // The image has to be gone before the next case puts its own at the same place, where a
        // leftover would be hit too.
        Engine::Destroy(group);
        runtime.Step();
    }
}

TEST_F(GraphicRaycasterTest, AMovedOrNewElementIsHitFromTheNextFrame) {
    Engine::Image& image = Add(canvas->SceneObject(), "image", {0, 0}, 100);
    runtime.Step();
    image.RectTransform().SetAnchoredPosition({500, 500});
    Add(canvas->SceneObject(), "late", {800, 800}, 100);
    runtime.Step();
    // The image now covers 500 to 600 both ways, and its old place must no longer answer.
    EXPECT_TRUE(Hits({50, 50}).empty());
    EXPECT_EQ(Hits({550, 550}), (std::vector<std::string>{"image"}));
    EXPECT_EQ(Hits({850, 850}), (std::vector<std::string>{"late"}));
}

} // namespace
