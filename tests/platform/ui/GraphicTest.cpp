/*
 * Checks the quad and the hit test of a plain graphic, using an Image without a sprite. One test
 * compares the vertices, texture coordinates and indices of the mesh; the other places an image on
 * a canvas, changes one property per case and asks the image itself whether a point hits it, with
 * no raycaster in between.
 */
#include "platform/ui/Graphic.h"

#include "platform/core/Runtime.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "support/TestRuntime.h"

namespace {

using Engine::Color;
using Engine::Image;
using Engine::Vector2;

TEST(Graphic, BaseMeshIsOneQuadOverTheRectangleInItsColour) {
    Testing::TestRuntime runtime;
    // An Image without a sprite draws the base graphic's quad.
    auto& graphic = runtime.Create("quad").AddComponent<Image>();
    graphic.RectTransform().SetSizeDelta({40.f, 20.f});
    // A pivot in the corner makes the local rectangle run from (0, 0) to (40, 20), so the expected
    // corners need no offset.
    graphic.RectTransform().SetPivot({0.f, 0.f});
    graphic.SetColor(Color::Green().WithAlpha(0.5f));

    const Engine::VertexHelper& mesh = graphic.Mesh();

    ASSERT_EQ(mesh.CurrentVertCount(), 4);
    const Vector2 expected[4] = {{0.f, 0.f}, {0.f, 20.f}, {40.f, 20.f}, {40.f, 0.f}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("vertex " + std::to_string(i));
        const Engine::UIVertex& v = mesh.Vertices()[static_cast<std::size_t>(i)];
        UiTest::ExpectVector({v.position.x, v.position.y}, expected[i]);
        // Dividing by the size gives the texture coordinate, as the rectangle starts at zero: (40,
        // 20) becomes (1, 1).
        UiTest::ExpectVector(v.uv, expected[i] / Vector2(40.f, 20.f));
        EXPECT_EQ(v.color, (Color{0.f, 1.f, 0.f, 0.5f}));
    }
    // The order of the vertices matters here: the two triangles share the diagonal from vertex 0
    // to vertex 2.
    EXPECT_EQ(mesh.Indices(), (std::vector<std::uint32_t>{0, 1, 2, 2, 3, 0}));
}

struct RaycastCase {
    std::string name;
    std::function<void(Image&)> setup;
    // A screen position. (510, 260) is 10 units from the image's centre both ways, while (700,
    // 260) is 200 to the right, beyond the half width of 50.
    Vector2 point;
    bool hit;
};

TEST(Graphic, RaycastHitsOnlyActiveEnabledTargetsUnderThePoint) {
    // A 100 × 100 image at the centre (500, 250) of a 1000 × 500 screen.
    const std::vector<RaycastCase> cases = {
        {"inside", [](Image&) {}, {510.f, 260.f}, true},
        {"outside", [](Image&) {}, {700.f, 260.f}, false},
        {"not a raycast target", [](Image& i) { i.SetRaycastTarget(false); }, {510.f, 260.f}, false},
        {"disabled", [](Image& i) { i.SetEnabled(false); }, {510.f, 260.f}, false},
        {"inactive", [](Image& i) { i.SceneObject().SetActive(false); }, {510.f, 260.f}, false},
        {"transparent still hits", [](Image& i) { i.SetColor(Color::Clear()); }, {510.f, 260.f}, true},
    };
    for (const RaycastCase& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::TestRuntime runtime(UiTest::Screen(1000, 500));
        auto& canvas = runtime.Create("canvas").AddComponent<Engine::Canvas>();
        auto& image = canvas.SceneObject().CreateChild("image").AddComponent<Image>();
        c.setup(image);
        // No frame has been stepped since the setup, so the answer must follow the change at once.
        EXPECT_EQ(image.Raycast(c.point), c.hit);
        EXPECT_EQ(image.Canvas(), &canvas);
    }
}

} // namespace
