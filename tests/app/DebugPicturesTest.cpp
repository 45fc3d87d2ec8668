// Pictures of the debug menu with the FPS overlay and of the tap cursor over the game, drawn by the
// GL ES renderer offscreen and written next to the test programs (tests/pictures/).

#include "app/GameScene.h"
#include "cinema/Cursor.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/input/Input.h"
#include "platform/render/gles/GlesRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Toggle.h"
#include "service/DebugMenuBase.h"
#include "service/SystemService.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "render_gles/GlesTestSupport.h"
#include "support/TempDirectory.h"
#include "support/TestRuntime.h"

namespace {

using Engine::Gles::PixelImage;

constexpr int kWidth = 270;
constexpr int kHeight = 600;

/// The game scene on a small phone screen with the GL renderer, the project's resource folder and a
/// fresh data folder.
class DebugPicturesTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!GlesTest::OffscreenContext::Get().Ready()) {
            GTEST_SKIP() << "no OpenGL ES 3 context can be created here: "
                         << GlesTest::OffscreenContext::Get().Reason();
        }
    }

    void Build(bool tapCursor) {
        Engine::RuntimeSettings settings;
        settings.display = {kWidth, kHeight, 160.f, {60, 1}};
        settings.resourceDirectory = std::string(MOSQUITO_ASSETS_DIR) + "/Resources";
        runtime = std::make_unique<Testing::TestRuntime>(settings);
        auto created = Engine::Gles::GlesRenderer::Create(runtime->Runtime());
        ASSERT_TRUE(created) << created.ErrorMessage();
        renderer = &runtime->Runtime().AddSystem<Engine::Gles::GlesRenderer>(std::move(created.Value()));
        renderer->SetDrawableSize(kWidth, kHeight);
        App::RegisterGameTemplates(runtime->Runtime());
        App::GameSceneSettings scene;
        scene.tapCursor = tapCursor;
        game = App::BuildGameScene(runtime->Runtime(), scene);
        runtime->StepFrames(3);
    }

    /// The window's picture, written to tests/pictures/<name>.png.
    PixelImage Picture(const std::string& name) {
        PixelImage image = renderer->ReadWindowPixels();
        const std::filesystem::path folder = std::filesystem::path(MOSQUITO_TEST_PROGRAM_DIR) / "pictures";
        std::filesystem::create_directories(folder);
        auto written = image.WritePng((folder / (name + ".png")).string());
        EXPECT_TRUE(written) << written.ErrorMessage();
        return image;
    }

    /// Pixels in the box (x, y from the window's top-left) for which `match` holds.
    template <class Match>
    static int Count(const PixelImage& image, int x0, int y0, int x1, int y1, Match match) {
        int count = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                count += match(image.At(x, y)) ? 1 : 0;
            }
        }
        return count;
    }

    std::unique_ptr<Testing::TestRuntime> runtime;
    Engine::Gles::GlesRenderer* renderer = nullptr;
    App::GameScene game;
};

TEST_F(DebugPicturesTest, TheMenuWithTheFpsOverlayDrawsItsPanelTextsAndBitmapGlyphs) {
    Build(false);
    game.systemService->ShowDebugMenu();
    auto* menu = runtime->Scene().FindObjectOfType<Quelt::DebugMenuBase>(true);
    ASSERT_NE(menu, nullptr);
    menu->fpsToggle->Click();
    runtime->StepFrames(30);
    const PixelImage image = Picture("debug-menu");
    ASSERT_EQ(image.width, kWidth);

    // The panel darkens the whole screen; the versions text is bright on it.
    const auto dark = [](const PixelImage::Pixel& p) { return GlesTest::Luminance(p) < 40; };
    EXPECT_GT(Count(image, 0, kHeight / 2, kWidth, kHeight, dark), kWidth * kHeight / 4);
    const auto white = [](const PixelImage::Pixel& p) { return p.r > 160 && p.g > 160 && p.b > 160; };
    EXPECT_GT(Count(image, 0, 0, kWidth, kHeight, white), 200) << "the menu's texts";
    // The overlay's glyphs come from the baked atlas in its light green, over its dark background in
    // the top-left corner.
    const auto green = [](const PixelImage::Pixel& p) {
        return p.g > 150 && p.r < p.g - 40 && p.b < p.g - 40;
    };
    EXPECT_GT(Count(image, 12, 12, 12 + 270, 12 + 196, green), 150) << "FPS overlay glyphs";
    // The toggle's checkmark shows it on.
    const auto check = [](const PixelImage::Pixel& p) { return p.g > 150 && p.r < 120 && p.b < 140; };
    EXPECT_GT(Count(image, 0, 0, kWidth, kHeight, check), 20);
}

TEST_F(DebugPicturesTest, TheTapCursorIsDrawnOverTheGameWithItsTapEffect) {
    Build(true);
    Engine::Input& input = Engine::Input::Of(runtime->Runtime());
    input.SetMousePosition({135.f, 250.f});
    runtime->StepFrames(2);
    // The first tap shows the effect untinted at the image's default size; the second in its tint.
    input.SetMouseButton(Engine::MouseButton::Left, true);
    runtime->StepFrames(2);
    input.SetMouseButton(Engine::MouseButton::Left, false);
    runtime->StepFrames(2);
    input.SetMouseButton(Engine::MouseButton::Left, true);
    runtime->StepFrames(6);
    const PixelImage image = Picture("tap-cursor");
    ASSERT_EQ(image.width, kWidth);
    // The pressed hand: its fingertip is on the pointer (the asset's pivot), the skin just below it.
    const auto skin = [](const PixelImage::Pixel& p) {
        return p.r > 200 && p.g > 170 && p.b > 130 && p.r > p.b + 20;
    };
    const int tipRow = kHeight - 1 - 250;
    EXPECT_GT(Count(image, 125, tipRow + 40, 145, tipRow + 60, skin), 100) << "skin of the finger";
    // The tap effect in its amber tint around the fingertip.
    const auto amber = [](const PixelImage::Pixel& p) { return p.r > 200 && p.g > 150 && p.b < 140; };
    EXPECT_GT(Count(image, 135 - 60, tipRow - 60, 135 + 60, tipRow + 60, amber), 40) << "tap effect";
}

} // namespace
