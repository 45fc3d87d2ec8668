// F5's reload message drawn by the GL ES renderer offscreen: a level file that fails the check shows
// its error in red on a dark panel near the top of the screen, over the level that plays on.

#include "app/GameScene.h"
#include "app/LevelFileReloader.h"
#include "platform/input/Input.h"
#include "platform/render/gles/GlesRenderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "GameScenePictureFixture.h"
#include "render_gles/GlesTestSupport.h"
#include "support/TempDirectory.h"

namespace {

namespace fs = std::filesystem;
using Engine::Gles::PixelImage;
using GameScenePictures::kHeight;
using GameScenePictures::kWidth;

// Each test plays on its own copy of the level files, so it can break one and press F5 without
// changing the shipped assets.
class GameSceneReloadRenderTest : public ::testing::Test, protected GameScenePictures::Fixture {
protected:
    void SetUp() override {
        // Skipping in SetUp also keeps the test body from running, so the body can rely on the
        // renderer and scene being there.
        if (!GlesTest::OffscreenContext::Get().Ready()) {
            GTEST_SKIP() << "no OpenGL ES 3 context can be created here: "
                         << GlesTest::OffscreenContext::Get().Reason();
        }
        // The copy has to be complete before BuildScene, which is handed this folder through the
        // settings.
        fs::copy(std::string(MOSQUITO_ASSETS_DIR) + "/Resources/Levels", levels.Path(),
                 fs::copy_options::recursive);
        OpenRenderer(PictureSettings());
        App::GameSceneSettings settings;
        settings.levelsDirectory = levels.String();
        BuildScene(settings);
    }

    // The rows of the picture the panel covers (rows counted from the top), across its width.
    int RedPixelsInPanel(const PixelImage& image) const {
        const auto corners = game.levelReloader->panel->RectTransform().WorldCorners();
        const Engine::Screen& screen = runtime->Runtime().Screen();
        // Corners are in screen units and the picture may differ in size, so both axes are scaled
        // to picture pixels.
        const float sx = static_cast<float>(kWidth) / static_cast<float>(screen.Width());
        const float sy = static_cast<float>(kHeight) / static_cast<float>(screen.Height());
        // Clamping keeps At inside the picture; a panel wholly outside gives an empty range and a
        // count of 0.
        const int x0 = std::clamp(static_cast<int>(corners[0].x * sx), 0, kWidth);
        const int x1 = std::clamp(static_cast<int>(corners[2].x * sx), 0, kWidth);
        // Corner y grows upwards while picture rows grow downwards, so the top corner gives the
        // first row: in a picture 600 high, a scaled y of 590 becomes row 10.
        const int y0 = std::clamp(kHeight - static_cast<int>(corners[2].y * sy), 0, kHeight);
        const int y1 = std::clamp(kHeight - static_cast<int>(corners[0].y * sy), 0, kHeight);
        int red = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const PixelImage::Pixel p = image.At(x, y);
                // The green and blue limits keep out white and other bright pixels: (200, 40, 40)
                // counts, (255, 255, 255) does not.
                red += p.r > 150 && p.g < 90 && p.b < 90;
            }
        }
        return red;
    }

    Testing::TempDirectory levels;
};

TEST_F(GameSceneReloadRenderTest, ARefusedReloadShowsItsErrorOnScreen) {
    runtime->StepFrames(5, 1.0 / 60.0);
    ASSERT_TRUE(game.levelReloader);
    const PixelImage before = renderer->ReadWindowPixels();
    // The colon after "name" is missing, so parsing fails. The temporary stream closes at the end
    // of this statement, so the text is on disk before the next step.
    std::ofstream(levels.Path() / "01-bed.json") << "{\n  \"name\" \"Bed\"\n}";
    Engine::Input& input = Engine::Input::Of(runtime->Runtime());
    input.SetKey(App::LevelFileReloader::kKeyF5, true);
    runtime->Step(1.0 / 60.0);
    input.SetKey(App::LevelFileReloader::kKeyF5, false);
    runtime->StepFrames(2, 1.0 / 60.0);
    const PixelImage shown = renderer->ReadWindowPixels();
    const fs::path folder = fs::path(MOSQUITO_TEST_PROGRAM_DIR) / "pictures";
    fs::create_directories(folder);
    (void)shown.WritePng((folder / "level-reload-refused.png").string());

    EXPECT_NE(game.levelReloader->message->GetText().find("not valid JSON"), std::string::npos);
    EXPECT_GT(RedPixelsInPanel(shown), 40) << "the red error text is not drawn";
    // The same rectangle in the picture taken before F5 has hardly any red, so the red counted
    // above comes from the message and not the level behind it.
    EXPECT_LT(RedPixelsInPanel(before), 10);
}

} // namespace
