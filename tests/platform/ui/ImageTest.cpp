/*
 * Tests how an image sizes itself to its sprite, cuts its quad to a fill amount, keeps the
 * sprite's aspect ratio and marks itself dirty. Most checks go through the mesh: a test sets
 * properties, asks for the mesh, and compares the bounds of its positions and texture coordinates
 * with rectangles worked out by hand. The images share one layout, 200 × 100 inside a panel of 300
 * × 200, and the expected numbers depend on it.
 */
#include "platform/ui/Image.h"

#include "platform/core/Runtime.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/VertexHelper.h"

#include <glm/common.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "support/TestRuntime.h"

namespace {

using Engine::FillMethod;
using Engine::FillOrigin;
using Engine::Image;
using Engine::Rect;
using Engine::Vector2;
using UiTest::ExpectRect;
using UiTest::ExpectVector;

/// The bounds of a mesh's positions and texture coordinates.
struct Bounds {
    Rect positions;
    Rect uvs;
};

Bounds BoundsOf(const Engine::VertexHelper& mesh) {
    // The extremes start inverted so that the first vertex replaces them all. A mesh without
    // vertices leaves them that way, and its bounds then mean nothing.
    Vector2 pMin{1e9f, 1e9f}, pMax{-1e9f, -1e9f}, uMin{1e9f, 1e9f}, uMax{-1e9f, -1e9f};
    for (const Engine::UIVertex& v : mesh.Vertices()) {
        pMin = glm::min(pMin, Vector2(v.position));
        pMax = glm::max(pMax, Vector2(v.position));
        uMin = glm::min(uMin, v.uv);
        uMax = glm::max(uMax, v.uv);
    }
    return {Rect::MinMax(pMin, pMax), Rect::MinMax(uMin, uMax)};
}

class ImageTest : public ::testing::Test {
protected:
    /// An image of 200 × 100 inside a 300 × 200 panel.
    Image& MakeImage(const Vector2& pivot = {0.5f, 0.5f}) {
        // Each call makes a panel of its own, so a test may ask for an image per case within one
        // runtime.
        Engine::RectTransform& panel = UiTest::MakePanel(runtime, {300.f, 200.f});
        auto& image = panel.SceneObject().CreateChild("image").AddComponent<Image>();
        image.RectTransform().SetSizeDelta({200.f, 100.f});
        image.RectTransform().SetPivot(pivot);
        return image;
    }

    Testing::TestRuntime runtime;
};

TEST_F(ImageTest, AddsTheRectTransformItNeeds) {
    auto& image = runtime.Create("bare").AddComponent<Image>();
    EXPECT_EQ(image.SceneObject().GetComponent<Engine::RectTransform>(), &image.RectTransform());
}

struct NativeSizeCase {
    std::string name;
    Vector2 anchorMin;
    Vector2 anchorMax;
    int spriteWidth;
    int spriteHeight;
};

TEST_F(ImageTest, SetNativeSizeSizesTheElementToTheSpriteWhateverItsAnchors) {
    const std::vector<NativeSizeCase> cases = {
        {"point anchors", {0.5f, 0.5f}, {0.5f, 0.5f}, 64, 32},
        {"stretched anchors collapse", {0.f, 0.f}, {1.f, 1.f}, 17, 250},
        {"partial span", {0.2f, 0.1f}, {0.4f, 0.9f}, 1, 1},
    };
    for (const NativeSizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Image& image = MakeImage();
        image.RectTransform().SetAnchorMin(c.anchorMin);
        image.RectTransform().SetAnchorMax(c.anchorMax);
        // The sprite has to be set first, since SetNativeSize takes the size from it.
        image.SetSprite(UiTest::MakeSprite(c.spriteWidth, c.spriteHeight));

        image.SetNativeSize();

        const Vector2 expected{static_cast<float>(c.spriteWidth), static_cast<float>(c.spriteHeight)};
        ExpectVector(image.RectTransform().Rect().Size(), expected);
        // The upper anchor must have moved onto the lower one, for only then is the size delta the
        // size itself. In "partial span" the anchors are 0.2 × 300 = 60 and 0.8 × 200 = 160 apart;
        // left like that, a size of 1 × 1 would need a delta of (-59, -159).
        ExpectVector(image.RectTransform().AnchorMax(), c.anchorMin);
        ExpectVector(image.RectTransform().SizeDelta(), expected);
    }
}

TEST_F(ImageTest, SetNativeSizeWithoutASpriteIsReportedAndChangesNothing) {
    Image& image = MakeImage();
    image.SetNativeSize();
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Warning, "SetNativeSize needs a sprite"), 1);
    ExpectVector(image.RectTransform().SizeDelta(), {200.f, 100.f});
}

struct FillCase {
    std::string name;
    FillMethod method;
    FillOrigin origin;
    float amount;
    // Rectangles are given as x, y, width and height, so {50, -50, 50, 100} runs from x 50 to x
    // 100.
    Rect positions;
    Rect uvs;
};

TEST_F(ImageTest, FilledImageShowsTheFillAmountFromItsOrigin) {
    // The image's rectangle is (-100, -50) to (100, 50).
    const std::vector<FillCase> cases = {
        {"left quarter",
         FillMethod::Horizontal,
         FillOrigin::Start,
         0.25f,
         {-100.f, -50.f, 50.f, 100.f},
         {0.f, 0.f, 0.25f, 1.f}},
        {"right quarter",
         FillMethod::Horizontal,
         FillOrigin::End,
         0.25f,
         {50.f, -50.f, 50.f, 100.f},
         {0.75f, 0.f, 0.25f, 1.f}},
        {"bottom half",
         FillMethod::Vertical,
         FillOrigin::Start,
         0.5f,
         {-100.f, -50.f, 200.f, 50.f},
         {0.f, 0.f, 1.f, 0.5f}},
        {"top half",
         FillMethod::Vertical,
         FillOrigin::End,
         0.5f,
         {-100.f, 0.f, 200.f, 50.f},
         {0.f, 0.5f, 1.f, 0.5f}},
        {"full",
         FillMethod::Horizontal,
         FillOrigin::End,
         1.f,
         {-100.f, -50.f, 200.f, 100.f},
         {0.f, 0.f, 1.f, 1.f}},
    };
    // One image serves all cases, so each must set method, origin and amount, and each change must
    // reach the mesh.
    Image& image = MakeImage();
    image.SetType(Engine::ImageType::Filled);
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        image.SetFillMethod(c.method);
        image.SetFillOrigin(c.origin);
        image.SetFillAmount(c.amount);
        const Engine::VertexHelper& mesh = image.Mesh();
        ASSERT_EQ(mesh.CurrentVertCount(), 4);
        EXPECT_EQ(mesh.CurrentIndexCount(), 6);
        const Bounds bounds = BoundsOf(mesh);
        // For "right quarter" the visible width is 0.25 × 200 = 50, so the quad starts at 100 - 50
        // = 50.
        ExpectRect(bounds.positions, c.positions);
        // The texture coordinates are cut by the same fraction as the positions, so the fill
        // uncovers the picture instead of squeezing it: the right quarter shows u from 0.75 to 1.
        ExpectRect(bounds.uvs, c.uvs);
    }
}

TEST_F(ImageTest, EmptyFillDrawsNothing) {
    Image& image = MakeImage();
    image.SetType(Engine::ImageType::Filled);
    image.SetFillAmount(0.f);
    // A fill of zero gives no vertices at all, not a quad of zero width.
    EXPECT_EQ(image.Mesh().CurrentVertCount(), 0);
}

TEST_F(ImageTest, FillAmountIsLimitedToZeroToOneAndNaNIsRefused) {
    Image& image = MakeImage();
    image.SetFillAmount(1.5f);
    EXPECT_FLOAT_EQ(image.FillAmount(), 1.f);
    image.SetFillAmount(-0.2f);
    EXPECT_FLOAT_EQ(image.FillAmount(), 0.f);
    // A value between the limits, so that a NaN turned into 0 or 1 would be noticed.
    image.SetFillAmount(0.4f);
    image.SetFillAmount(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(image.FillAmount(), 0.4f);
    // Exactly one line: the NaN is reported, while the two values out of range were limited
    // silently.
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Error, "SetFillAmount"), 1);
}

struct AspectCase {
    std::string name;
    Vector2 pivot;
    int spriteWidth;
    int spriteHeight;
    Rect expected; // in the image's local space
};

// The sprite is scaled by the smaller of the two ratios and the result laid about the pivot. For
// the tall sprite these are 200 / 50 = 4 and 100 / 200 = 0.5, which gives 25 × 100 starting at x
// -0.5 × 25 = -12.5. The wide sprite becomes 200 × 50, starting at y -25 with a centred pivot and
// at 0 with a bottom one.
TEST_F(ImageTest, PreserveAspectFitsTheSpriteKeepingThePivotInPlace) {
    // The 200 × 100 rectangle; a square sprite narrows it to 100 × 100.
    const std::vector<AspectCase> cases = {
        {"square, centred", {0.5f, 0.5f}, 100, 100, {-50.f, -50.f, 100.f, 100.f}},
        {"square, left pivot", {0.f, 0.5f}, 100, 100, {0.f, -50.f, 100.f, 100.f}},
        {"square, right pivot", {1.f, 0.5f}, 100, 100, {-100.f, -50.f, 100.f, 100.f}},
        {"tall sprite", {0.5f, 0.5f}, 50, 200, {-12.5f, -50.f, 25.f, 100.f}},
        {"wide sprite", {0.5f, 0.5f}, 400, 100, {-100.f, -25.f, 200.f, 50.f}},
        {"wide sprite, bottom pivot", {0.5f, 0.f}, 400, 100, {-100.f, 0.f, 200.f, 50.f}},
    };
    for (const AspectCase& c : cases) {
        SCOPED_TRACE(c.name);
        Image& image = MakeImage(c.pivot);
        image.SetSprite(UiTest::MakeSprite(c.spriteWidth, c.spriteHeight));
        image.SetPreserveAspect(true);
        ExpectRect(BoundsOf(image.Mesh()).positions, c.expected);
    }
}

TEST_F(ImageTest, ChangingTheSpriteDirtiesTheMaterialAndTheMesh) {
    Image& image = MakeImage();
    const auto sprite = UiTest::MakeSprite(8, 8);
    image.SetSprite(sprite);
    // Building the mesh clears the vertex flag, and the next line the material flag, so the checks
    // below see only what later calls set.
    image.Mesh();
    image.ClearMaterialDirty();

    image.SetSprite(sprite);
    EXPECT_FALSE(image.IsMaterialDirty()) << "the same sprite again is no change";
    EXPECT_FALSE(image.IsVerticesDirty());

    // Another sprite of equal size is still a change, since it brings its own texture.
    image.SetSprite(UiTest::MakeSprite(8, 8));
    EXPECT_TRUE(image.IsMaterialDirty());
    EXPECT_TRUE(image.IsVerticesDirty());
    EXPECT_EQ(image.MainTexture(), image.Sprite()->Texture());

    image.SetSprite(nullptr);
    EXPECT_EQ(image.MainTexture(), nullptr);
}

} // namespace
