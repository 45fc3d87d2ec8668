/*
 * Pins down the mesh a text component builds: a background quad over the whole rectangle, then one
 * textured quad per drawn character. The fixture puts the component on a canvas inside a test
 * runtime, and ExpectMesh recomputes positions, atlas coordinates, colours and indices from a
 * plain list of glyphs, so a case states only where glyphs go and which codes they show. The
 * layout cases set a text and compare the complete mesh, while the later tests cover another
 * pivot, when a rebuild happens and direct calls to FillChar.
 */
#include "service/DebugText.h"

#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestRuntime.h"

namespace {

using Quelt::HyperCasual::DebugText;

// The two colours differ in all four channels, so a glyph drawn in the background colour, or the
// reverse, fails the exact comparison.
constexpr Engine::Color kBack{0.f, 0.f, 0.f, 0.5f};
constexpr Engine::Color kInk{0.2f, 1.f, 0.4f, 1.f};

/// A 200 × 100 DebugText with its pivot at the centre, on a canvas.
class DebugTextTest : public ::testing::Test {
protected:
    // With the pivot in the middle, a 200 by 100 size gives local corners from (-100, 50) to (100,
    // -50), the numbers the layout cases use.
    DebugTextTest() {
        Engine::SceneObject& canvasObject = runtime.Create("Canvas");
        canvasObject.AddComponent<Engine::Canvas>();
        Engine::SceneObject& object = runtime.Create("Text", &canvasObject);
        text = &object.AddComponent<DebugText>();
        text->RectTransform().SetSizeDelta({200.f, 100.f});
        text->SetBackGroundColor(kBack);
        text->SetColor(kInk);
    }

    struct Glyph {
        float x, y; // top-left corner
        int code;
    };

    /// Checks the whole mesh: the background quad, then exactly the glyph quads given, in order.
    void ExpectMesh(const std::vector<Glyph>& glyphs, float left, float top, float right, float bottom) {
        const Engine::VertexHelper& mesh = text->Mesh();
        // The counts are asserted, not just expected, because the code below indexes vertices and
        // indices directly. A failed assert leaves only this helper, and the calling test goes on.
        // "AB" needs 4 + 8 = 12 vertices and 6 + 12 = 18 indices.
        ASSERT_EQ(mesh.CurrentVertCount(), 4 + 4 * static_cast<int>(glyphs.size()));
        ASSERT_EQ(mesh.CurrentIndexCount(), 6 + 6 * static_cast<int>(glyphs.size()));
        const auto& v = mesh.Vertices();
        const float corners[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(v[i].position.x, corners[i][0]) << "background corner " << i;
            EXPECT_FLOAT_EQ(v[i].position.y, corners[i][1]) << "background corner " << i;
            EXPECT_EQ(v[i].color, kBack);
            // All four background corners share one atlas point, so the quad takes a single texel
            // colour. 0.96875 is 15.5 / 16 and 0.53125 is 1 - 7.5 / 16, the centre of column 15 in
            // row 7, which is the cell of code 7 * 16 + 15 = 127.
            EXPECT_FLOAT_EQ(v[i].uv.x, 0.96875f);
            EXPECT_FLOAT_EQ(v[i].uv.y, 0.53125f);
        }
        const std::vector<std::uint32_t> background{0, 1, 2, 2, 3, 0};
        EXPECT_EQ(std::vector<std::uint32_t>(mesh.Indices().begin(), mesh.Indices().begin() + 6), background);
        for (std::size_t g = 0; g < glyphs.size(); ++g) {
            const Glyph& glyph = glyphs[g];
            const std::size_t n = 4 + 4 * g;
            // The atlas is a 16 by 16 grid with row 0 at the top, while v grows upwards, hence the
            // "1 -" below. 'A' is 65, so column 1 and row 4: u runs from 0.0625 to 0.125 and v
            // from 0.75 down to 0.6875.
            const float column = static_cast<float>(glyph.code % 16);
            const float row = static_cast<float>(glyph.code / 16);
            // top-left, top-right, bottom-right, bottom-left: 16 wide, 32 tall.
            const float expected[4][4] = {
                {glyph.x, glyph.y, column / 16.f, 1.f - row / 16.f},
                {glyph.x + 16.f, glyph.y, (column + 1.f) / 16.f, 1.f - row / 16.f},
                {glyph.x + 16.f, glyph.y - 32.f, (column + 1.f) / 16.f, 1.f - (row + 1.f) / 16.f},
                {glyph.x, glyph.y - 32.f, column / 16.f, 1.f - (row + 1.f) / 16.f},
            };
            for (std::size_t k = 0; k < 4; ++k) {
                const Engine::UIVertex& vertex = v[n + k];
                EXPECT_FLOAT_EQ(vertex.position.x, expected[k][0]) << "glyph " << g << " vertex " << k;
                EXPECT_FLOAT_EQ(vertex.position.y, expected[k][1]) << "glyph " << g << " vertex " << k;
                EXPECT_FLOAT_EQ(vertex.uv.x, expected[k][2]) << "glyph " << g << " vertex " << k;
                EXPECT_FLOAT_EQ(vertex.uv.y, expected[k][3]) << "glyph " << g << " vertex " << k;
                EXPECT_EQ(vertex.color, kInk);
            }
            const auto first = static_cast<std::uint32_t>(n);
            const std::vector<std::uint32_t> triangles{first,     first + 1, first + 2,
                                                       first + 2, first + 3, first};
            // Skips the six background indices and takes the six of this glyph. For g = 0 that is
            // the range 6 to 12, which must hold 4, 5, 6, 6, 7, 4.
            EXPECT_EQ(std::vector<std::uint32_t>(mesh.Indices().begin() + static_cast<long>(6 + 6 * g),
                                                 mesh.Indices().begin() + static_cast<long>(12 + 6 * g)),
                      triangles)
                << "glyph " << g;
        }
    }

    Testing::TestRuntime runtime;
    DebugText* text = nullptr;
};

struct LayoutCase {
    const char* name;
    std::string text;
    /// Glyphs relative to the pen's start (left + 8, top − 8).
    std::vector<std::array<float, 2>> offsets;
    // Runs parallel to offsets: the test loops over the codes and reads the offset at the same
    // index, so both lists need the same length.
    std::vector<int> codes;
};

class DebugTextLayoutTest : public DebugTextTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(DebugTextLayoutTest, FillsExactlyTheGlyphQuadsOfItsText) {
    text->SetText(GetParam().text);
    std::vector<Glyph> glyphs;
    for (std::size_t i = 0; i < GetParam().codes.size(); ++i) {
        // The pen starts 8 units inside the top-left corner (-100, 50), which gives (-92, 42).
        glyphs.push_back(
            {-92.f + GetParam().offsets[i][0], 42.f + GetParam().offsets[i][1], GetParam().codes[i]});
    }
    ExpectMesh(glyphs, -100.f, 50.f, 100.f, -50.f);
}

// A character advances the pen by 17, its width of 16 plus 1, and a line feed lowers it by 36, its
// height of 32 plus 4. The literals that end in a separate "a" are split because 'a' is a hex
// digit and would otherwise be read as part of the escape before it. The case names become test
// names, so they hold letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    Texts, DebugTextLayoutTest,
    ::testing::Values(LayoutCase{"Empty", "", {}, {}},
                      LayoutCase{"TwoLetters", "AB", {{0, 0}, {17, 0}}, {'A', 'B'}},
                      LayoutCase{"SpaceAdvancesWithoutDrawing", " A", {{17, 0}}, {'A'}},
                      LayoutCase{"ControlCharactersAdvanceToo", "\tA", {{17, 0}}, {'A'}},
                      LayoutCase{
                          "LineFeedResetsXAndLowersY", "AB\nC", {{0, 0}, {17, 0}, {0, -36}}, {'A', 'B', 'C'}},
                      LayoutCase{"TheSolidCellIsAGlyphToo", "\x7f", {{0, 0}}, {127}},
                      LayoutCase{"Latin1FromUtf8", "\xc3\xa9!", {{0, 0}, {17, 0}}, {0xE9, '!'}},
                      LayoutCase{"BeyondTheAtlasIsAQuestionMark",
                                 "\xe4\xb8\xad"
                                 "a",
                                 {{0, 0}, {17, 0}},
                                 {'?', 'a'}},
                      LayoutCase{"BrokenUtf8IsAQuestionMark",
                                 "\xc3"
                                 "a",
                                 {{0, 0}, {17, 0}},
                                 {'?', 'a'}}),
    [](const auto& param) { return std::string(param.param.name); });

// Pivot (0, 1) moves the local origin to the top-left corner, so the same rectangle now spans 0 to
// 200 and 0 to -100, and the pen starts at (8, -8).
TEST_F(DebugTextTest, OtherPivotsKeepTheCornersAndThePenAtTheTopLeft) {
    text->RectTransform().SetPivot({0.f, 1.f});
    text->SetText("A");
    ExpectMesh({{8.f, -8.f, 'A'}}, 0.f, 0.f, 200.f, -100.f);
}

// Mesh() is read after each SetText so that a rebuild put off until the mesh is needed would still
// be counted. Setting an equal text must leave the version alone, and a different one must raise
// it by exactly one.
TEST_F(DebugTextTest, TheMeshIsRebuiltOnlyWhenTheTextChanges) {
    text->SetText("60.0");
    (void)text->Mesh();
    const auto version = text->MeshVersion();
    text->SetText("60.0");
    (void)text->Mesh();
    EXPECT_EQ(text->MeshVersion(), version);
    text->SetText("59.9");
    (void)text->Mesh();
    EXPECT_EQ(text->MeshVersion(), version + 1);
}

TEST_F(DebugTextTest, FillCharAppendsAfterTheVerticesAlreadyThere) {
    Engine::VertexHelper helper;
    Engine::UIVertex vertex;
    vertex.color = kInk;
    text->FillChar(helper, vertex, 0.f, 0.f, 'x');
    // Code 255 is column 15 in row 15, so u spans 15/16 to 1 and v spans 1/16 to 0.
    text->FillChar(helper, vertex, 10.f, 5.f, 255);
    ASSERT_EQ(helper.CurrentVertCount(), 8);
    // The second quad's indices are the first's plus 4, which shows that they are based on the
    // vertices already in the helper and not on zero.
    const std::vector<std::uint32_t> triangles{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4};
    EXPECT_EQ(helper.Indices(), triangles);
    // Code 255 is the bottom-right cell.
    EXPECT_FLOAT_EQ(helper.Vertices()[6].uv.x, 1.f);
    EXPECT_FLOAT_EQ(helper.Vertices()[6].uv.y, 0.f);
    EXPECT_FLOAT_EQ(helper.Vertices()[4].uv.x, 15.f / 16.f);
    EXPECT_FLOAT_EQ(helper.Vertices()[4].uv.y, 1.f / 16.f);
    EXPECT_FLOAT_EQ(helper.Vertices()[6].position.y, 5.f - 32.f);
}

} // namespace
