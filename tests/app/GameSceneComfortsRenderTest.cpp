// The level UI's pause and words drawn by the GL ES renderer offscreen: the pause button over the level
// and the pause panel with its controls; the level's number and name and the banner's words drawn by the
// font renderer in English and in Japanese.

#include "app/GameScene.h"
#include "game/CommonUIManager.h"
#include "game/LevelComplete.h"
#include "game/LevelTitle.h"
#include "game/Main.h"
#include "game/PausePanel.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/VirtualJoystick.h"
#include "service/SystemService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "GameScenePictureFixture.h"
#include "render_gles/GlesTestSupport.h"
#include "support/TestRuntime.h"

namespace {

using Engine::Gles::PixelImage;
using GameScenePictures::kHeight;
using GameScenePictures::kWidth;
using GameScenePictures::PixelRect;

// For solid white marks and large letters: each channel must be above 215, which leaves room for
// slight blending but rejects coloured pixels.
bool White(PixelImage::Pixel p) {
    return p.r > 215 && p.g > 215 && p.b > 215;
}

// The light grey to white of small anti-aliased words (thin CJK strokes never reach full white).
bool Light(PixelImage::Pixel p) {
    // The spread between the strongest and weakest channel keeps tinted pixels out: (200, 190,
    // 180) has a spread of 20 and counts, while (240, 240, 190) has 50 and doesn't.
    return p.r > 170 && p.g > 170 && p.b > 170 && std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) < 40;
}

// Brings the scene to a running level in a chosen language and offers touch input and rectangle
// lookup in picture coordinates. The tests share one method: find where a control should be, then
// count the pixels of its colour inside that rectangle.
class GameSceneComfortsRenderTest : public ::testing::Test, protected GameScenePictures::Fixture {
protected:
    void Open(Engine::SystemLanguage language) {
        if (!GlesTest::OffscreenContext::Get().Ready()) {
            GTEST_SKIP() << "no OpenGL ES 3 context can be created here: "
                         << GlesTest::OffscreenContext::Get().Reason();
        }
        Engine::RuntimeSettings settings = PictureSettings();
        // The language goes into the settings before they are handed to OpenRenderer, ahead of
        // building the scene whose words depend on it.
        settings.systemLanguage = language;
        OpenRenderer(settings);
        BuildScene({});
        // The title and pause button belong to a level, so the tests start only once there is one;
        // the two further frames let it be drawn.
        ASSERT_TRUE(StepUntil([&] { return game.main->CurrentLevel() != nullptr; }, 300));
        runtime->StepFrames(2, 1.0 / 60.0);
    }

    /// A finger's tap at the middle of a rectangle of the picture (the fixture's display is the window).
    void Tap(const PixelRect& rect) {
        Engine::Input& input = Engine::Input::Of(runtime->Runtime());
        // Picture rows count downwards but touch positions count upwards, so y is flipped. In a
        // picture 800 high, a rectangle from row 40 to 80 has its middle at row 60 and is touched
        // at 740.
        const Engine::Vector2 at{0.5f * static_cast<float>(rect.x0 + rect.x1),
                                 static_cast<float>(kHeight) - 0.5f * static_cast<float>(rect.y0 + rect.y1)};
        // A step follows both the press and the release, so that the game sees them in separate
        // frames.
        input.TouchDown(0, at);
        runtime->Step(1.0 / 60.0);
        input.TouchUp(0);
        runtime->Step(1.0 / 60.0);
    }

    // A wrong path fails the test without stopping it and yields a default rectangle. An object
    // that is found must have a RectTransform, since the result is dereferenced unchecked.
    PixelRect Where(const char* path) {
        Engine::SceneObject* object = runtime->Scene().Find(path);
        EXPECT_NE(object, nullptr) << path;
        return object ? OnPicture(*object->GetComponent<Engine::RectTransform>()) : PixelRect{};
    }
};

// Follows one pause from start to end: the playing picture is the baseline, and the pictures after
// pausing and resuming are measured in rectangles taken from it or from the open panel. Buttons
// are clicked directly here, without touch input.
TEST_F(GameSceneComfortsRenderTest, ThePauseButtonAndThePausePanelAreDrawnOverTheLevel) {
    Open(Engine::SystemLanguage::English);
    PausePanel& pause = *game.pausePanel;
    const PixelRect button =
        OnPicture(pause.pauseButton->SceneObject().GetComponent<Engine::Image>()->RectTransform());
    ASSERT_GT(button.Area(), 300) << "the pause button is too small to hit";
    EXPECT_LT(button.y1, kHeight / 4) << "the pause button is not at the top";
    const PixelImage playing = renderer->ReadWindowPixels();
    Save(playing, "pause-button");
    // Blue must lead red by more than 40, which leaves out the white bars: (60, 90, 150) counts,
    // (255, 255, 255) doesn't.
    const auto slate = [](PixelImage::Pixel p) { return p.b > 100 && p.b > p.r + 40; };
    EXPECT_GT(Count(playing, button, slate), button.Area() / 3) << "the round blue pause button is not drawn";
    EXPECT_GT(Count(playing, button, White), button.Area() / 20) << "the pause bars are not drawn";

    ASSERT_TRUE(pause.pauseButton->Click());
    runtime->StepFrames(2, 1.0 / 60.0);
    const PixelImage paused = renderer->ReadWindowPixels();
    Save(paused, "pause-panel");
    // The rectangle is the one measured while playing, and a tenth is allowed because the dimmed
    // level behind it may hold some bluish pixels.
    EXPECT_LT(Count(paused, button, slate), button.Area() / 10) << "the pause button shows while paused";

    const PixelRect frame = Where("GameScene/LevelUI/Pause/Panel/Frame");
    // The upper limits matter as much as the lower one: (20, 30, 60) counts, but brighter blues
    // and near-black don't.
    const auto navy = [](PixelImage::Pixel p) { return p.r < 50 && p.g < 55 && p.b > 30 && p.b < 80; };
    EXPECT_GT(Count(paused, frame, navy), frame.Area() / 2) << "the panel's frame is not drawn";
    const PixelRect resume = Where("GameScene/LevelUI/Pause/Panel/Frame/ResumeButton");
    const auto green = [](PixelImage::Pixel p) { return p.g > 140 && p.g > p.r + 50 && p.g > p.b + 40; };
    EXPECT_GT(Count(paused, resume, green), resume.Area() / 3) << "the green resume button is not drawn";
    // White is counted apart from green, so a plain green button without its mark and word would
    // fail.
    EXPECT_GT(Count(paused, resume, White), 30) << "the resume button's mark and word are not drawn";
    for (const char* control : {"SoundButton", "VibrationButton"}) {
        const PixelRect where =
            Where((std::string("GameScene/LevelUI/Pause/Panel/Frame/") + control).c_str());
        EXPECT_GT(Count(paused, where, Light), 50) << control << ": its icon and word are not drawn";
    }
    const PixelRect title = Where("GameScene/LevelUI/Pause/Panel/Frame/Title");
    EXPECT_GT(Count(paused, title, White), 60) << "the panel's title is not written";
    // Around the panel the level is dimmed, not hidden: darker than before, not black.
    const PixelRect below{0, frame.y1 + 8, kWidth, kHeight};
    // The mean of red, green and blue added together per pixel, from 0 for black to 765 for white.
    // The divisor is at least 1, so an empty rectangle gives 0 instead of dividing by zero.
    const auto brightness = [](const PixelImage& image, const PixelRect& rect) {
        long sum = 0;
        for (int y = rect.y0; y < rect.y1; ++y) {
            for (int x = rect.x0; x < rect.x1; ++x) {
                const PixelImage::Pixel p = image.At(x, y);
                sum += p.r + p.g + p.b;
            }
        }
        return static_cast<double>(sum) / std::max(1, rect.Area());
    };
    // The two limits hold the dimming between them: if the strip measured 300 while playing, it
    // must now be below 210 but above 15.
    EXPECT_LT(brightness(paused, below), brightness(playing, below) * 0.7) << "the level is not dimmed";
    EXPECT_GT(brightness(paused, below), 15.0) << "the level is hidden behind the panel";

    // The sound switch shows its new state at once.
    ASSERT_TRUE(pause.soundButton->Click());
    runtime->StepFrames(1, 1.0 / 60.0);
    Save(renderer->ReadWindowPixels(), "pause-panel-sound-off");
    ASSERT_TRUE(pause.resumeButton->Click());
    runtime->StepFrames(2, 1.0 / 60.0);
    // Reuses the frame's rectangle from when the panel was open, because the question is whether
    // navy is still drawn in that place.
    EXPECT_LT(Count(renderer->ReadWindowPixels(), frame, navy), frame.Area() / 10)
        << "the panel stays after resume";
}

// Goes through real touch positions taken from the drawn rectangles, so it fails if a button is
// drawn in one place but takes presses in another.
TEST_F(GameSceneComfortsRenderTest, AFingerPausesWhereThePauseButtonIsDrawnAndResumesOnThePanel) {
    Open(Engine::SystemLanguage::English);
    PausePanel& pause = *game.pausePanel;
    Tap(OnPicture(pause.pauseButton->SceneObject().GetComponent<Engine::Image>()->RectTransform()));
    ASSERT_TRUE(pause.IsPaused()) << "a tap on the pause button does not pause";

    // The panel takes every press: a drag in the stick's half steers nothing.
    Engine::Input& input = Engine::Input::Of(runtime->Runtime());
    // The finger goes down in the middle near the bottom and then slides right by 40 % of the
    // width, far enough that a listening stick would report a horizontal value.
    input.TouchDown(0, {static_cast<float>(kWidth) * 0.5f, static_cast<float>(kHeight) * 0.1f});
    runtime->Step(1.0 / 60.0);
    input.TouchMove(0, {static_cast<float>(kWidth) * 0.9f, static_cast<float>(kHeight) * 0.1f});
    runtime->Step(1.0 / 60.0);
    EXPECT_EQ(game.joystick->Horizontal(), 0.f) << "the stick moves behind the pause panel";
    // Tap uses finger 0 as well, so this finger has to be lifted and the release stepped before
    // the next tap.
    input.TouchUp(0);
    runtime->Step(1.0 / 60.0);

    Tap(Where("GameScene/LevelUI/Pause/Panel/Frame/SoundButton"));
    // The sound is expected to be on at the start, so a single tap must leave it off.
    EXPECT_FALSE(game.systemService->SoundEnabled()) << "a tap on the sound switch does not switch it";
    Tap(Where("GameScene/LevelUI/Pause/Panel/Frame/ResumeButton"));
    EXPECT_FALSE(pause.IsPaused()) << "a tap on Resume does not resume";
}

// The name ends up in the picture file names and in the test's own name, so it has to consist of
// letters, digits or underscores.
struct WordsCase {
    const char* name;
    Engine::SystemLanguage language;
};

class GameSceneWordsRenderTest : public GameSceneComfortsRenderTest,
                                 public ::testing::WithParamInterface<WordsCase> {};

// Runs once per language and checks that light pixels appear where the texts are placed. It shows
// that something is written there, not that the words are right; the failure messages print the
// text that was set.
TEST_P(GameSceneWordsRenderTest, TheLevelsNumberNameAndBannerAreWrittenByTheFontRenderer) {
    Open(GetParam().language);
    const std::string suffix = GetParam().name;
    LevelTitle& title = *game.levelTitle;
    const PixelImage level = renderer->ReadWindowPixels();
    Save(level, "level-title-" + suffix);
    const PixelRect number = OnPicture(title.numberText->RectTransform());
    const PixelRect name = OnPicture(title.nameText->RectTransform());
    ASSERT_GT(number.Area(), 100);
    EXPECT_GT(Count(level, number, Light), 40)
        << "the level's number is not written: " << title.numberText->GetText();
    // The name needs fewer light pixels than the number above, 15 against 40, so thin strokes
    // still pass.
    EXPECT_GT(Count(level, name, Light), 15)
        << "the level's name is not written: " << title.nameText->GetText();

    Quelt::HyperCasual::LevelComplete& banner = *game.main->commonUIManager->LevelComplete();
    // Completes the level directly instead of playing it, since only the banner's look is tested.
    game.main->LevelComplete();
    ASSERT_TRUE(StepUntil([&] { return banner.main->Enabled(); }, 120)) << "no banner";
    // Forty frames at 60 per second are about two thirds of a second. The label's rectangle is
    // read only after that, so it matches the banner as pictured.
    runtime->StepFrames(40, 1.0 / 60.0); // popped up to full size
    const PixelImage shown = renderer->ReadWindowPixels();
    Save(shown, "banner-" + suffix);
    const PixelRect words = OnPicture(banner.label->RectTransform());
    ASSERT_GT(words.Area(), 300);
    // The limit grows with the label: a rectangle of 4000 pixels needs more than 100 light ones.
    EXPECT_GT(Count(shown, words, Light), words.Area() / 40)
        << "the banner's words are not written: " << banner.label->GetText();
}

INSTANTIATE_TEST_SUITE_P(Languages, GameSceneWordsRenderTest,
                         ::testing::Values(WordsCase{"en", Engine::SystemLanguage::English},
                                           WordsCase{"ja", Engine::SystemLanguage::Japanese}),
                         [](const ::testing::TestParamInfo<WordsCase>& named) {
                             // Names the tests by language instead of by index, so a failure shows
                             // "en" or "ja".
                             return std::string(named.param.name);
                         });

} // namespace
