// The rooms as a player sees them when a level starts, drawn by the GL ES renderer offscreen: the upper
// part of the view, above the human, shows a dressed wall (windows, frames, shelves) rather than one
// flat stretch of paint.

#include "app/GameScene.h"
#include "game/Level.h"
#include "game/Main.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/render/gles/GlesRenderer.h"
#include "platform/render/gles/PixelImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "GameScenePictureFixture.h"
#include "render_gles/GlesTestSupport.h"

namespace {

using Engine::Gles::PixelImage;

using GameScenePictures::kHeight;
using GameScenePictures::kWidth;

/// How far apart two pixels' colours must lie (the sum over the channels) to count as an edge: well
/// above the shading across a lit wall between neighbouring pixels.
constexpr int kEdgeContrast = 36;
/// Pixels between the two compared.
constexpr int kEdgeStep = 2;

/// The share of `rect`'s pixels that differ clearly from the pixel to their right or below: the
/// outlines of things in the view. A bare wall has almost none.
float EdgeShare(const PixelImage& image, const GameScenePictures::PixelRect& rect) {
    const auto contrast = [](const auto& a, const auto& b) {
        return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    };
    int edges = 0;
    int counted = 0;
    for (int y = rect.y0; y + kEdgeStep < rect.y1; ++y) {
        for (int x = rect.x0; x + kEdgeStep < rect.x1; ++x) {
            const auto here = image.At(x, y);
            const bool edge = contrast(here, image.At(x + kEdgeStep, y)) > kEdgeContrast ||
                              contrast(here, image.At(x, y + kEdgeStep)) > kEdgeContrast;
            edges += edge ? 1 : 0;
            ++counted;
        }
    }
    return counted == 0 ? 0.f : static_cast<float>(edges) / static_cast<float>(counted);
}

class GameSceneRoomRenderTest : public ::testing::TestWithParam<std::string>,
                                protected GameScenePictures::Fixture {
protected:
    void SetUp() override {
        if (!GlesTest::OffscreenContext::Get().Ready()) {
            GTEST_SKIP() << "no OpenGL ES 3 context can be created here: "
                         << GlesTest::OffscreenContext::Get().Reason();
        }
        OpenRenderer(PictureSettings());
        BuildScene({});
    }
};

TEST_P(GameSceneRoomRenderTest, TheUpperThirdOfTheStartViewIsNotBareWall) {
    const std::string name = GetParam();
    ASSERT_TRUE(PlayOnly({name}));
    ASSERT_TRUE(StepUntil([&] {
        const Level* level = game.main->CurrentLevel();
        return level && level->SceneObject().Name() == name;
    }));
    runtime->StepFrames(29);
    const PixelImage drawn = renderer->ReadScenePixels();
    Save(drawn, "room-" + name);

    const float upper = EdgeShare(drawn, {0, 0, kWidth, kHeight / 3});
    // The human and the furniture in the lower two thirds, for scale: the dressed wall above holds
    // about as much to see.
    const float lower = EdgeShare(drawn, {0, kHeight / 3, kWidth, kHeight});
    EXPECT_GT(upper, 0.05f) << "outlines cover " << upper * 100.f << " % of the upper third (the rest of the "
                            << "view " << lower * 100.f << " %)";
}

INSTANTIATE_TEST_SUITE_P(GameSceneRoom, GameSceneRoomRenderTest, testing::Values("Bed", "Sofa"),
                         [](const testing::TestParamInfo<std::string>& param) { return param.param; });

} // namespace
