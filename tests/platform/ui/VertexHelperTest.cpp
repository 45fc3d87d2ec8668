/*
 * Checks how VertexHelper collects vertices and indices for a mesh: quads append to what is there,
 * and triangles are accepted only if their vertices exist.
 */
#include "platform/ui/VertexHelper.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Engine::Color;
using Engine::VertexHelper;

TEST(VertexHelper, QuadsIndexFromTheVerticesAlreadyPresent) {
    VertexHelper helper;
    // A vertex added first makes the quad start at index 1; indices wrongly counted from zero
    // would go unnoticed in an empty helper.
    helper.AddVert({9.f, 9.f, 0.f}, Color::White(), {0.f, 0.f});
    helper.AddQuad({0.f, 0.f, 2.f, 1.f}, Color::Red());

    EXPECT_EQ(helper.CurrentVertCount(), 5);
    EXPECT_EQ(helper.Indices(), (std::vector<std::uint32_t>{1, 2, 3, 3, 4, 1}));
    EXPECT_EQ(helper.Vertices()[3].position, (Engine::Vector3{2.f, 1.f, 0.f})) << "third corner: upper-right";
    EXPECT_EQ(helper.Vertices()[3].uv, (Engine::Vector2{1.f, 1.f}));
}

// Three vertices allow the indices 0 to 2, so 3 is one too far, and -1 must be refused rather than
// converted to a large unsigned index. A refused triangle adds none of its indices, which keeps
// the count at 3.
TEST(VertexHelper, TrianglesOutsideTheVerticesAreRejectedAndCountedUntilClear) {
    VertexHelper helper;
    for (int i = 0; i < 3; ++i) {
        helper.AddVert({static_cast<float>(i), 0.f, 0.f}, Color::White(), {0.f, 0.f});
    }
    EXPECT_TRUE(helper.AddTriangle(0, 1, 2));
    EXPECT_FALSE(helper.AddTriangle(0, 1, 3));
    EXPECT_FALSE(helper.AddTriangle(-1, 1, 2));
    EXPECT_EQ(helper.CurrentIndexCount(), 3);
    EXPECT_EQ(helper.RejectedTriangles(), 2);

    helper.Clear();
    EXPECT_EQ(helper.CurrentVertCount(), 0);
    EXPECT_EQ(helper.CurrentIndexCount(), 0);
    EXPECT_EQ(helper.RejectedTriangles(), 0);
}

} // namespace
