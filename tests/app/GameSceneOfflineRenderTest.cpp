// The real game scene on a device without network, drawn by the GL ES renderer offscreen: after the
// first level pass the no-connection window blocks the game, and its Japanese message is drawn as
// glyphs, not left blank.

#include "ads/NoConnectionWindow.h"
#include "app/GameScene.h"
#include "game/Main.h"
#include "platform/core/RenderProfiles.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/render/gles/GlesRenderer.h"
#include "platform/sdk/Reachability.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "service/SystemService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "GameScenePictureFixture.h"
#include "render_gles/GlesTestSupport.h"
#include "support/TestRuntime.h"

namespace {

using Engine::Gles::PixelImage;

using GameScenePictures::kHeight;
using GameScenePictures::kWidth;

/// A pixel rectangle of the window picture (rows counted from the top).
struct PixelRect {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
};

class GameSceneOfflineRenderTest : public ::testing::Test, protected GameScenePictures::Fixture {
protected:
    void SetUp() override {
        if (!GlesTest::OffscreenContext::Get().Ready()) {
            GTEST_SKIP() << "no OpenGL ES 3 context can be created here: "
                         << GlesTest::OffscreenContext::Get().Reason();
        }
        Engine::RuntimeSettings settings = PictureSettings();
        settings.systemLanguage = Engine::SystemLanguage::Japanese;
        OpenRenderer(settings);
        // What --offline installs: the device reports no network.
        Sdk::ReachabilitySettings reachability;
        reachability.offline = true;
        runtime->Runtime().AddSystem<Sdk::Reachability>(runtime->Runtime(), reachability);
        App::GameSceneSettings scene;
        scene.autopilot = true;
        // A second offline is more than tolerated.
        scene.noConnectionToleranceSeconds = 0;
        BuildScene(scene);
        // The level is only the way to the window: small shadow maps keep llvmpipe's frames short.
        Engine::RenderProfiles& profiles = runtime->Runtime().RenderProfiles();
        for (int i = 0; i < profiles.Count(); ++i) {
            profiles.At(i).shadowMapResolution = 256;
        }
        window = game.noConnectionWindow.Get();
        ASSERT_NE(window, nullptr) << "the hub built no no-connection window";
    }

    /// The screen rectangle of a canvas element in the window picture, kept inside the picture.
    static PixelRect OnPicture(Engine::RectTransform& element) {
        const auto corners = element.WorldCorners();
        float left = corners[0].x;
        float right = corners[0].x;
        float bottom = corners[0].y;
        float top = corners[0].y;
        for (const Engine::Vector3& corner : corners) {
            left = std::min(left, corner.x);
            right = std::max(right, corner.x);
            bottom = std::min(bottom, corner.y);
            top = std::max(top, corner.y);
        }
        const auto clampX = [](float x) { return std::clamp(static_cast<int>(x), 0, kWidth); };
        const auto clampY = [](float y) { return std::clamp(static_cast<int>(y), 0, kHeight); };
        return {clampX(left), clampY(static_cast<float>(kHeight) - top), clampX(right),
                clampY(static_cast<float>(kHeight) - bottom)};
    }

    Quelt::NoConnectionWindow* window = nullptr;
};

TEST_F(GameSceneOfflineRenderTest, TheJapaneseMessageIsDrawnInTheNoConnectionWindowAfterTheFirstPass) {
    const int firstLevel = game.main->LevelIndex();
    int frames = 0;
    const auto step = [&] {
        runtime->Step(1.0 / 60.0);
        ++frames;
    };
    // The window waits for the interstitial opportunity after the level: never over the level itself.
    while (!window->Visible() && frames < 3000) {
        step();
    }
    ASSERT_TRUE(window->Visible()) << "no no-connection window after the first level";
    EXPECT_GT(game.main->LevelIndex(), firstLevel) << "the window showed before the level was complete";
    EXPECT_EQ(game.main->PassesFinished(), 0) << "the window did not hold the pass";
    // Fully open: the frame grows to its full scale in well under a second.
    for (int i = 0; i < 60; ++i) {
        step();
    }
    ASSERT_TRUE(window->Visible()) << "the window closed while the device is still offline";
    Engine::Text* text = window->text.Get();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), Quelt::NoConnectionWindow::kJapaneseMessage);

    const PixelImage image = renderer->ReadWindowPixels();
    const std::filesystem::path folder = std::filesystem::path(MOSQUITO_TEST_PROGRAM_DIR) / "pictures";
    std::filesystem::create_directories(folder);
    (void)image.WritePng((folder / "no-connection.png").string());

    // The window's own background: the frame's colour just inside its left edge, halfway down,
    // where neither the icon nor the message is.
    const PixelRect frame = OnPicture(*window->frameTransform.Get());
    auto* messageTransform = text->SceneObject().GetComponent<Engine::RectTransform>();
    ASSERT_NE(messageTransform, nullptr);
    const PixelRect message = OnPicture(*messageTransform);
    ASSERT_GT(frame.x1 - frame.x0, kWidth / 4) << "the window frame is too small on screen";
    ASSERT_GT(message.x1 - message.x0, 10);
    ASSERT_GT(message.y1 - message.y0, 5);
    const PixelImage::Pixel background = image.At(frame.x0 + 2, (frame.y0 + frame.y1) / 2);
    EXPECT_GT(background.r, 150) << "the frame is not its light grey";

    const auto differs = [&](PixelImage::Pixel p) {
        return std::abs(p.r - background.r) + std::abs(p.g - background.g) + std::abs(p.b - background.b) >
               90;
    };
    int ink = 0;
    for (int y = message.y0; y < message.y1; ++y) {
        for (int x = message.x0; x < message.x1; ++x) {
            ink += differs(image.At(x, y)) ? 1 : 0;
        }
    }
    const int area = (message.x1 - message.x0) * (message.y1 - message.y0);
    // Two lines of CJK glyphs: a blank box (tofu missing) or no text leaves almost nothing.
    EXPECT_GT(ink, area / 50) << ink << " of " << area << " message pixels differ from the background";
    EXPECT_LT(ink, area * 2 / 3) << "the message area is not the window's background with text on it";
}

} // namespace
