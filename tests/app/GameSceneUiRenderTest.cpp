// The game scene's overlays drawn by the GL ES renderer offscreen: the swipe hint's finger over the
// joystick when the first level starts, gone after the first press on the stick; and the service
// canvas's level buttons and emergency skip button drawn with their art.

#include "ads/AdService.h"
#include "app/GameScene.h"
#include "game/Instruction.h"
#include "game/SwipeHintDriver.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/input/Input.h"
#include "platform/render/gles/GlesRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "service/SystemService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "GameScenePictureFixture.h"
#include "render_gles/GlesTestSupport.h"
#include "support/TestRuntime.h"

namespace {

using Engine::Gles::PixelImage;

using GameScenePictures::kHeight;
using GameScenePictures::kWidth;
using GameScenePictures::PixelRect;

class GameSceneUiRenderTest : public ::testing::Test, protected GameScenePictures::Fixture {
protected:
    void SetUp() override {
        if (!GlesTest::OffscreenContext::Get().Ready()) {
            GTEST_SKIP() << "no OpenGL ES 3 context can be created here: "
                         << GlesTest::OffscreenContext::Get().Reason();
        }
        OpenRenderer(PictureSettings());
        BuildScene({}); // the player steers: no autopilot
    }
};

TEST_F(GameSceneUiRenderTest, TheSwipeFingerShowsWhenTheLevelStartsAndIsGoneAfterTheFirstPress) {
    ASSERT_NE(game.swipeHint, nullptr);
    Quelt::HyperCasual::Instruction* hint = game.swipeHint->instruction.Get();
    ASSERT_NE(hint, nullptr);
    ASSERT_TRUE(StepUntil([&] { return hint->Visible(); }, 300)) << "no hint when the level starts";
    runtime->Step(1.0 / 60.0); // early in the first stroke, the finger nearly opaque

    Engine::Image* finger = hint->fingerImage.Get();
    ASSERT_NE(finger, nullptr);
    ASSERT_NE(finger->Sprite(), nullptr);
    const PixelRect where = OnPicture(finger->RectTransform());
    ASSERT_GT(where.Area(), 400) << "the finger is too small to see";
    ASSERT_GT(where.y0, kHeight / 2) << "the finger is not over the joystick's half";
    const auto white = [](PixelImage::Pixel p) {
        return p.r > 200 && p.g > 200 && p.b > 200 &&
               std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) < 45;
    };
    const PixelImage shown = renderer->ReadWindowPixels();
    Save(shown, "swipe-hint");
    const int whiteShown = Count(shown, where, white);
    // The hand covers about a sixth of its square, most of it white.
    EXPECT_GT(whiteShown, where.Area() / 14) << "the white finger is not drawn there";

    // A press on the stick, well to the right of the finger and below it, where the stick's ring
    // appears: the hint goes at once, and it stays gone after the finger lifts.
    Engine::Input& input = Engine::Input::Of(runtime->Runtime());
    input.TouchDown(0, {static_cast<float>(kWidth) * 0.85f, static_cast<float>(kHeight) * 0.06f});
    runtime->Step(1.0 / 60.0);
    EXPECT_FALSE(hint->Visible()) << "the hint stays after the first press";
    input.TouchUp(0);
    runtime->StepFrames(3, 1.0 / 60.0);
    EXPECT_FALSE(hint->Visible());
    const PixelImage gone = renderer->ReadWindowPixels();
    Save(gone, "swipe-hint-gone");
    EXPECT_LT(Count(gone, where, white), whiteShown / 4) << "the finger is still drawn";
}

TEST_F(GameSceneUiRenderTest, TheLevelButtonsAndTheSkipButtonAreDrawnWithTheirArt) {
    runtime->StepFrames(3, 1.0 / 60.0);
    // What the debug menu's level toggle and an ad that plays too long do.
    game.systemService->SetEnableLevelMoveDebug(true);
    Engine::Button* skip = game.adService->emergencyNextButton.Get();
    ASSERT_NE(skip, nullptr);
    skip->SceneObject().SetActive(true);
    runtime->StepFrames(2, 1.0 / 60.0);
    const PixelImage image = renderer->ReadWindowPixels();
    Save(image, "service-buttons");

    const auto blue = [](PixelImage::Pixel p) { return p.b > 150 && p.b > p.r + 50 && p.b > p.g + 20; };
    for (const char* name : {"PrevLevelButton", "NextLevelButton"}) {
        Engine::SceneObject* object =
            runtime->Scene().Find(std::string("GameScene/ServiceCanvas/LevelButtons/") + name);
        ASSERT_NE(object, nullptr) << name;
        auto* art = object->GetComponent<Engine::Image>();
        ASSERT_NE(art, nullptr) << name;
        EXPECT_NE(art->Sprite(), nullptr) << name << " has no sprite";
        const PixelRect where = OnPicture(art->RectTransform());
        ASSERT_GT(where.Area(), 300) << name << " is too small to read";
        EXPECT_GT(Count(image, where, blue), where.Area() / 3) << name << " is not its blue button";
    }

    auto* skipArt = skip->SceneObject().GetComponent<Engine::Image>();
    ASSERT_NE(skipArt, nullptr);
    EXPECT_NE(skipArt->Sprite(), nullptr) << "the skip button has no sprite";
    const PixelRect where = OnPicture(skipArt->RectTransform());
    ASSERT_GT(where.Area(), 300) << "the skip button is too small to read";
    // A dark pill with a white rim, word and mark.
    const auto dark = [](PixelImage::Pixel p) { return p.r < 70 && p.g < 70 && p.b < 80; };
    const auto white = [](PixelImage::Pixel p) { return p.r > 210 && p.g > 210 && p.b > 210; };
    EXPECT_GT(Count(image, where, dark), where.Area() / 5) << "the skip button's dark pill is not drawn";
    EXPECT_GT(Count(image, where, white), where.Area() / 10)
        << "the skip button's word and mark are not drawn";
}

} // namespace
