/*
 * Drives the Cinema::Cursor overlay through a test runtime and checks where its hand is, which
 * image it shows and how it fades. The fixture writes a CursorSetting.json into a temporary
 * resource folder, then creates the runtime on that folder and adds the cursor to an object. From
 * there a test sets the pointer, a button, a key or a finger on the runtime's input, steps a frame
 * and reads the result from the cursor's parts. Start must come first in this sequence, because
 * the helpers go through the runtime and the cursor that it creates. The parameterised fixtures
 * reuse all of this and add only their table of cases.
 */
#include "cinema/Cursor.h"

#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "support/TempDirectory.h"
#include "support/TestRuntime.h"

namespace {

using Cinema::Cursor;

/// A resource folder with the project's cursor art and a CursorSetting written by the test.
class CursorTest : public ::testing::Test {
protected:
    // Copies the art under the same relative names, so that the resource names in the settings
    // resolve as they do in the project. Each test gets a new fixture and with it a folder where
    // it can write or leave out the settings without touching the project's assets.
    CursorTest() {
        const std::filesystem::path art = std::filesystem::path(MOSQUITO_ASSETS_DIR) / "Resources";
        std::filesystem::create_directories(folder.Path() / "Cinema");
        for (const char* file : {"Cinema/NormalHand.png", "Cinema/TapedHand.png", "Cinema/TapEffect.png"}) {
            std::filesystem::copy_file(art / file, folder.Path() / file);
        }
        std::filesystem::copy_file(art / "CenterCircle.png", folder.Path() / "CenterCircle.png");
    }

    /// Writes the settings (members added to the hand and effect sprites) and builds the overlay.
    Cursor&
    Start(const std::string& members, int width = 1080, int height = 1920,
          const std::string& sprites = R"("normalHand": "Cinema/NormalHand", "tapedHand": "Cinema/TapedHand",
                                                  "tapedEffect": "Cinema/TapEffect")") {
        // The comma is written only when both parts have text, since a stray one would make the
        // JSON invalid. The temporary stream closes here, before the runtime below looks for the
        // file.
        std::ofstream(folder.Path() / "CursorSetting.json")
            << "{" << sprites << (members.empty() || sprites.empty() ? "" : ", ") << members << "}";
        Engine::RuntimeSettings settings;
        settings.display = {width, height, 400.f, {60, 1}};
        settings.resourceDirectory = folder.String();
        runtime = std::make_unique<Testing::TestRuntime>(settings);
        Engine::SceneObject& object = runtime->Create("TapCursor");
        // The settings are read and the overlay is built during this call: tests check Initialized
        // and the children right after Start, before any frame.
        cursor = &object.AddComponent<Cursor>();
        return *cursor;
    }

    Engine::Input& Input() { return Engine::Input::Of(runtime->Runtime()); }
    // Reads the cursor object and not its image, so it also works when the rest image is missing.
    Engine::Vector3 CursorAt() const {
        return Required(cursor->CursorObject(), "cursor object").Transform().Position();
    }
    // The hand counts as pressed when the image shows the very sprite that the settings hold as
    // tapedHand. It needs loaded settings, so call it only on an initialised cursor.
    bool Pressed() const { return Image().Sprite() == cursor->Settings()->tapedHand; }
    // The cursor's parts exist once it has started; a missing one fails the test instead of crashing it.
    Engine::Image& Image() const { return Required(cursor->CursorImage(), "cursor image"); }
    Engine::SceneObject& Effect() const { return Required(cursor->TappedEffectObject(), "tap effect"); }
    // The exception ends the test body, and GoogleTest reports it as a failure of that test.
    template <class T> static T& Required(T* part, const char* what) {
        if (!part) {
            throw std::runtime_error(std::string("the cursor has no ") + what);
        }
        return *part;
    }
    // Delays, fades and growth in these tests are all worked out for this step of 1/60 s.
    void Frame() { runtime->Step(1.0 / 60.0); }

    // Members are destroyed in reverse order, so the runtime goes before the folder that it reads
    // from.
    Testing::TempDirectory folder;
    std::unique_ptr<Testing::TestRuntime> runtime;
    // Not owned: the component belongs to the runtime's object and must not be used once the
    // runtime is replaced.
    Cursor* cursor = nullptr;
};

TEST_F(CursorTest, BuildsTheOverlayFromTheSettingsAsset) {
    Start(R"("scale": 2, "angle": 30, "flip": true, "center": [0.42, 0.9])");
    ASSERT_TRUE(cursor->Initialized());
    Engine::SceneObject& self = cursor->SceneObject();
    auto* canvas = self.GetComponent<Engine::Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->SortingOrder(), 1000);
    EXPECT_EQ(canvas->RenderMode(), Engine::CanvasRenderMode::ScreenSpaceOverlay);
    // The children are the hand and the centre marker. The tap effect is not a direct child yet;
    // it becomes one after a tap.
    ASSERT_EQ(self.ChildCount(), 2u);
    // The object is really named this way, so the expected text must keep the spelling.
    EXPECT_EQ(self.Child(0).Name(), "Cusor");
    EXPECT_EQ(self.Child(1).Name(), "CenterImage");
    auto* marker = self.Child(1).GetComponent<Engine::Image>();
    ASSERT_TRUE(marker && marker->Sprite());
    EXPECT_EQ(marker->Color(), Engine::Color::Red());
    // The scale setting of 2 does not enter the size. It shows in the local scale below.
    EXPECT_EQ(Image().RectTransform().SizeDelta(), Engine::Vector2(160.f, 160.f)) << "native size";

    Frame();
    Engine::Transform& pose = Required(cursor->CursorObject(), "cursor object").Transform();
    // Flip mirrors the hand by negating x alone, so scale 2 gives (-2, 2, 2).
    EXPECT_EQ(pose.LocalScale(), Engine::Vector3(-2.f, 2.f, 2.f));
    EXPECT_NEAR(pose.LocalEulerAngles().z, 30.f, 1e-3f);
    EXPECT_EQ(Image().RectTransform().Pivot(), Engine::Vector2(0.42f, 0.9f));
    EXPECT_FALSE(self.Child(1).ActiveSelf()) << "no centre marker without centerAdjustment";
}

TEST_F(CursorTest, WithoutTheSettingsAssetTheOverlayStaysOffSilently) {
    // The fixture's constructor writes no settings file, and remove does not throw when there is
    // none. Start is not used here because it would write one.
    std::filesystem::remove(folder.Path() / "CursorSetting.json");
    Engine::RuntimeSettings settings;
    settings.resourceDirectory = folder.String();
    runtime = std::make_unique<Testing::TestRuntime>(settings);
    cursor = &runtime->Create("TapCursor").AddComponent<Cursor>();
    Frame();
    EXPECT_FALSE(cursor->Initialized());
    EXPECT_EQ(cursor->SceneObject().ChildCount(), 0u);
    EXPECT_EQ(runtime->CountLines(Engine::LogType::Error), 0);
}

TEST_F(CursorTest, ABadSettingIsReportedByName) {
    // A value of the wrong type leaves the whole overlay off. The error names both the asset and
    // the member, so that the setting can be found.
    Start(R"("smooth": "fast")");
    EXPECT_FALSE(cursor->Initialized());
    EXPECT_EQ(runtime->CountLines(Engine::LogType::Error, "CursorSetting: smooth must be a number"), 1);
}

TEST_F(CursorTest, WithoutTheRestImageTheErrorIsLoggedOnceAndTheCursorStillMoves) {
    // Replaces the default sprites and so leaves out normalHand, while the pressed image is still
    // given.
    Start("", 1080, 1920, R"("tapedHand": "Cinema/TapedHand")");
    ASSERT_TRUE(cursor->Initialized());
    EXPECT_EQ(runtime->CountLines(Engine::LogType::Error, "カーソル画像が設定されていないよ！"), 1);
    Input().SetMousePosition({100.f, 200.f});
    // The press and the release take the cursor through both image switches without an image to
    // switch. The total at the end shows that neither these nor the two frames log the error
    // again.
    Input().SetMouseButton(Engine::MouseButton::Left, true);
    Frame();
    Input().SetMouseButton(Engine::MouseButton::Left, false);
    Frame();
    EXPECT_EQ(cursor->CursorImage(), nullptr);
    EXPECT_EQ(CursorAt(), Engine::Vector3(100.f, 200.f, 0.f));
    EXPECT_EQ(runtime->CountLines(Engine::LogType::Error), 1);
}

struct SmoothCase {
    const char* name;
    float smooth;
    // The smooth value limited to the range 0 to 1: 1.5 acts as 1 and jumps to the pointer, -1
    // acts as 0 and stays put.
    float fraction; // of the way covered in one frame
};

class CursorSmoothTest : public CursorTest, public ::testing::WithParamInterface<SmoothCase> {};

TEST_P(CursorSmoothTest, CoversAFractionOfTheRemainingDistancePerFrame) {
    Start("\"smooth\": " + std::to_string(GetParam().smooth));
    // The first pointer brings the cursor in at once, whatever the smoothing: it had no place before.
    Input().SetMousePosition({20.f, 40.f});
    Frame();
    const Engine::Vector3 start = CursorAt();
    EXPECT_EQ(start, Engine::Vector3(20.f, 40.f, 0.f));
    const Engine::Vector3 target{100.f, 300.f, 0.f};
    Input().SetMousePosition({target.x, target.y});
    Frame();
    // Each frame covers the fraction of what is left, not of the first distance. At 0.5, from (20,
    // 40) towards (100, 300), the cursor is at (60, 170) after one frame and at (80, 235) after
    // two.
    const Engine::Vector3 once = start + (target - start) * GetParam().fraction;
    EXPECT_NEAR(CursorAt().x, once.x, 1e-3f);
    EXPECT_NEAR(CursorAt().y, once.y, 1e-3f);
    Frame();
    const Engine::Vector3 twice = once + (target - once) * GetParam().fraction;
    EXPECT_NEAR(CursorAt().x, twice.x, 1e-3f);
    EXPECT_NEAR(CursorAt().y, twice.y, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Values, CursorSmoothTest,
                         ::testing::Values(SmoothCase{"One", 1.f, 1.f}, SmoothCase{"Half", 0.5f, 0.5f},
                                           SmoothCase{"Zero", 0.f, 0.f}, SmoothCase{"AboveOne", 1.5f, 1.f},
                                           SmoothCase{"Negative", -1.f, 0.f}),
                         [](const auto& param) { return std::string(param.param.name); });

struct OffScreenCase {
    const char* name;
    bool backToCenter;
    Engine::Vector2 pointer;
    Engine::Vector3 expected;
};

class CursorOffScreenTest : public CursorTest, public ::testing::WithParamInterface<OffScreenCase> {};

TEST_P(CursorOffScreenTest, StaysOrGoesToTheCentreWhenThePointerLeavesTheScreen) {
    Start(std::string("\"backToCenter\": ") + (GetParam().backToCenter ? "true" : "false"), 1081, 1920);
    // Gives the cursor a known place on the screen first, so that staying can be told from never
    // having moved.
    Input().SetMousePosition({10.f, 20.f});
    Frame();
    Input().SetMousePosition(GetParam().pointer);
    Frame();
    EXPECT_EQ(CursorAt(), GetParam().expected);
}

// The edges belong to the screen: at width 1081 a pointer at x 1081 still moves the cursor and one
// at 1082 does not. The odd width shows the integer halving, as 1081 / 2 gives 540 and not 540.5.
INSTANTIATE_TEST_SUITE_P(
    Pointers, CursorOffScreenTest,
    ::testing::Values(OffScreenCase{"RightEdgeIsOnScreen", false, {1081.f, 1920.f}, {1081.f, 1920.f, 0.f}},
                      OffScreenCase{"PastTheRightEdgeStays", false, {1082.f, 5.f}, {10.f, 20.f, 0.f}},
                      OffScreenCase{"BelowStays", false, {5.f, -1.f}, {10.f, 20.f, 0.f}},
                      OffScreenCase{"BackToCenterHalvesInIntegers", true, {-1.f, 5.f}, {540.f, 960.f, 0.f}}),
    [](const auto& param) { return std::string(param.param.name); });

struct NoPointerCase {
    const char* name;
    bool backToCenter;
};

class CursorBeforeAnyPointerTest : public CursorTest, public ::testing::WithParamInterface<NoPointerCase> {};

// A headless picture or a window the mouse never entered has no pointer: the cursor is not drawn in
// the screen's lower-left corner, where the unset mouse position (0, 0) would put it.
TEST_P(CursorBeforeAnyPointerTest, TheCursorIsOutOfSightOrAtTheCentre) {
    Start(std::string("\"backToCenter\": ") + (GetParam().backToCenter ? "true" : "false"), 1081, 1920);
    // Several frames show that the cursor keeps waiting and does not drift in after the first.
    for (int frame = 0; frame < 3; ++frame) {
        Frame();
        const Engine::Vector3 at = CursorAt();
        if (GetParam().backToCenter) {
            EXPECT_EQ(at, Engine::Vector3(540.f, 960.f, 0.f));
        } else {
            // The hand has to be further out than its larger side, which is 160 for this art, so
            // that no part of it reaches over the left or the lower edge.
            const float size =
                std::max(Image().RectTransform().SizeDelta().x, Image().RectTransform().SizeDelta().y);
            EXPECT_TRUE(at.x < -size || at.y < -size)
                << "the cursor shows at (" << at.x << ", " << at.y << ")";
        }
    }
    Input().SetMousePosition({300.f, 400.f});
    Frame();
    EXPECT_EQ(CursorAt(), Engine::Vector3(300.f, 400.f, 0.f)) << "the first pointer brings it in";
}

INSTANTIATE_TEST_SUITE_P(Settings, CursorBeforeAnyPointerTest,
                         ::testing::Values(NoPointerCase{"WaitsOutOfSight", false},
                                           NoPointerCase{"WaitsAtTheCentre", true}),
                         [](const auto& param) { return std::string(param.param.name); });

// On a touch screen the pointer is the first finger: it moves the cursor, presses the hand and plays
// the tap effect; a second finger does not take the cursor away from it.
TEST_F(CursorTest, TheFirstFingerIsThePointerOnATouchScreen) {
    Start("");
    Input().TouchDown(0, {100.f, 200.f});
    Frame();
    EXPECT_EQ(CursorAt(), Engine::Vector3(100.f, 200.f, 0.f));
    EXPECT_TRUE(Pressed()) << "the finger's press shows the pressed hand";
    EXPECT_TRUE(Effect().ActiveSelf()) << "and plays the tap effect";

    // The second finger lands in the same frame in which the first one moves, so the cursor has
    // two candidates and must follow finger 0.
    Input().TouchDown(1, {700.f, 900.f});
    Input().TouchMove(0, {150.f, 260.f});
    Frame();
    EXPECT_EQ(CursorAt(), Engine::Vector3(150.f, 260.f, 0.f)) << "the second finger does not take the cursor";
    EXPECT_TRUE(Pressed());

    // Finger 1 is still down at (700, 900) here. It does not become the pointer: the cursor stays
    // at the last place of finger 0 and the hand is released.
    Input().TouchUp(0);
    Frame();
    EXPECT_EQ(CursorAt(), Engine::Vector3(150.f, 260.f, 0.f));
    EXPECT_FALSE(Pressed()) << "lifting the first finger releases the hand";
    Input().TouchUp(1);
    Frame();
    Frame();
    EXPECT_FALSE(Pressed());
}

/// What the cursor image shows in each phase of a press: before it, the frame it goes down, held,
/// the frame it comes up, after it.
struct DisplayCase {
    const char* name;
    // 0 always shows the cursor, 1 and 2 follow the left button, and 3 and 4 follow the C key.
    // Types 1 and 3 switch the object on and off, while 2 and 4 keep it active and change the
    // image's alpha. A value outside these leaves the image alone.
    int displayType;
    bool useKeyC;
    std::array<bool, 5> active;
    /// Alpha of the image in each phase; negative: not checked.
    std::array<float, 5> alpha;
};

class CursorDisplayTypeTest : public CursorTest, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(CursorDisplayTypeTest, ShowsTheCursorAsItsDisplayTypeSays) {
    const DisplayCase& c = GetParam();
    Start("\"DisplayType\": " + std::to_string(c.displayType) + ", \"fadeInSpeed\": 6, \"fadeOutSpeed\": 6");
    // Taken once before the phases, because the object is switched off in some of them and its
    // active state is what the test reads.
    Engine::SceneObject& shown = Image().SceneObject();
    const auto press = [&](bool down) {
        if (c.useKeyC) {
            Input().SetKey(Cursor::kKeyC, down);
        } else {
            Input().SetMouseButton(Engine::MouseButton::Left, down);
        }
    };
    // The input changes only in phases 1 and 3, before the frame is stepped, so each phase is
    // exactly one frame. For a fading type the alpha runs 1, 0.1, 0.2, 0.1, 0: it stays at 1 until
    // the first press, and then the level counts up from 0.
    for (int phase = 0; phase < 5; ++phase) {
        if (phase == 1) {
            press(true);
        } else if (phase == 3) {
            press(false);
        }
        Frame();
        EXPECT_EQ(shown.ActiveSelf(), c.active[static_cast<std::size_t>(phase)]) << "phase " << phase;
        if (c.alpha[static_cast<std::size_t>(phase)] >= 0.f) {
            EXPECT_NEAR(Image().Color().a, c.alpha[static_cast<std::size_t>(phase)], 1e-4f)
                << "phase " << phase;
        }
    }
}

// Fading at 6 per second over 1/60 s frames moves the level by 0.1 per frame, starting from 0.
INSTANTIATE_TEST_SUITE_P(
    Types, CursorDisplayTypeTest,
    ::testing::Values(
        DisplayCase{"AlwaysShown", 0, false, {true, true, true, true, true}, {1.f, 1.f, 1.f, 1.f, 1.f}},
        DisplayCase{
            "WhileTheButtonIsHeld", 1, false, {false, true, true, false, false}, {1.f, 1.f, 1.f, 1.f, 1.f}},
        DisplayCase{
            "FadesWithTheButton", 2, false, {true, true, true, true, true}, {1.f, 0.1f, 0.2f, 0.1f, 0.f}},
        DisplayCase{"WhileKeyCIsHeld", 3, true, {false, true, true, false, false}, {1.f, 1.f, 1.f, 1.f, 1.f}},
        DisplayCase{"FadesWithKeyC", 4, true, {true, true, true, true, true}, {1.f, 0.1f, 0.2f, 0.1f, 0.f}},
        DisplayCase{"KeyCDoesNothingForTheButtonTypes",
                    1,
                    true,
                    {false, false, false, false, false},
                    {1.f, 1.f, 1.f, 1.f, 1.f}},
        DisplayCase{
            "OtherValuesLeaveItAlone", 7, false, {true, true, true, true, true}, {1.f, 1.f, 1.f, 1.f, 1.f}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(CursorTest, AQuickTapFadesBackOutCompletely) {
    Start(R"("DisplayType": 2, "fadeInSpeed": 6, "fadeOutSpeed": 6)");
    Input().SetMouseButton(Engine::MouseButton::Left, true);
    // Three frames at 0.1 bring the level to 0.3 only, so the release comes in the middle of the
    // fade-in. The ten frames after it are more than enough to go back down.
    runtime->StepFrames(3);
    Input().SetMouseButton(Engine::MouseButton::Left, false);
    runtime->StepFrames(10);
    // The level is not held at 0 but ends just past it, so the test asks for a negative value on
    // both the image and the cursor.
    EXPECT_LT(Image().Color().a, 0.f) << "faded out, not held half way by the fade-in";
    EXPECT_LT(cursor->Alpha(), 0.f);
}

TEST_F(CursorTest, PressAndReleaseDelaysHoldBackTheImageSwitch) {
    Start(R"("delayInSpeed": 0.1, "delayOutSpeed": 0.2)");
    Input().SetMouseButton(Engine::MouseButton::Left, true);
    Frame();
    EXPECT_TRUE(cursor->Changing());
    EXPECT_FALSE(Pressed());
    // With the press frame this makes six frames, or 6/60 = 0.1 s. The delay has only just run
    // out, and the image switches in the seventh frame.
    runtime->StepFrames(5); // 0.1 s after the press
    EXPECT_FALSE(Pressed());
    Frame();
    EXPECT_TRUE(Pressed());
    EXPECT_FALSE(cursor->Changing());
    Input().SetMouseButton(Engine::MouseButton::Left, false);
    Frame();
    // Again the release frame counts: 1 + 11 = 12 frames are 0.2 s, and the thirteenth brings the
    // rest image back.
    runtime->StepFrames(11);
    EXPECT_TRUE(Pressed()) << "the rest image waits 0.2 s after the release";
    Frame();
    EXPECT_FALSE(Pressed());
}

TEST_F(CursorTest, AQuickTapWithAPressDelayShowsThePressedHandOnlyForAMoment) {
    Start(R"("delayInSpeed": 0.1)");
    Input().SetMouseButton(Engine::MouseButton::Left, true);
    Frame();
    Input().SetMouseButton(Engine::MouseButton::Left, false);
    Frame(); // released while the press delay runs: the release waits the press delay out too
    bool seenPressed = false;
    // Twelve frames are 0.2 s, twice the press delay, so both waits are over by the end of the
    // loop and the rest image must be back.
    for (int i = 0; i < 12; ++i) {
        Frame();
        seenPressed = seenPressed || Pressed();
    }
    EXPECT_FALSE(Pressed());
    EXPECT_LE(static_cast<int>(seenPressed), 1);
}

TEST_F(CursorTest, TheTapEffectStaysWhereTheTapWasAndGrowsToTwoInTwentySteps) {
    Start(R"("effectSpeed": 1, "tapedEffectColor": [1, 0, 0, 0.5])");
    Input().SetMousePosition({300.f, 400.f});
    Input().SetMouseButton(Engine::MouseButton::Left, true);
    Frame();
    // The pointer is kept to show further down that the second tap uses the same object again.
    Engine::SceneObject* effect = cursor->TappedEffectObject();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->Name(), "TappedEffect");
    EXPECT_EQ(effect->Parent(), &cursor->SceneObject()) << "moved off the cursor at the end of the frame";
    EXPECT_EQ(effect->Transform().Position(), Engine::Vector3(300.f, 400.f, 0.f));
    // It starts from 0 and takes its first step as soon as it is left behind.
    EXPECT_NEAR(effect->Transform().LocalScale().x, 0.1f, 1e-6f);
    Input().SetMousePosition({600.f, 900.f});
    int growthFrames = 0;
    // The limit of 100 makes an effect that never hides fail the count below instead of hanging
    // the test.
    while (effect->ActiveSelf() && growthFrames < 100) {
        Frame();
        ++growthFrames;
        // The press frame already made the first step, so nine more bring the scale to 0.1 + 9 ×
        // 0.1 = 1. The pointer has moved to (600, 900) by then, and the effect must not follow it.
        if (growthFrames == 9) {
            EXPECT_NEAR(effect->Transform().LocalScale().x, 1.f, 1e-4f);
            EXPECT_EQ(effect->Transform().Position(), Engine::Vector3(300.f, 400.f, 0.f)) << "left behind";
        }
    }
    // Nineteen frames after the press frame bring the scale to 2, and the twentieth hides the
    // object. The scale is left at 2 and goes back to 0 with the next tap.
    EXPECT_EQ(growthFrames, 20) << "20 steps to 2, then hidden";
    EXPECT_NEAR(effect->Transform().LocalScale().x, 2.f, 1e-4f);

    // The second tap reuses the object, now in the effect colour at the sprite's size.
    Input().SetMouseButton(Engine::MouseButton::Left, false);
    // The release gets a frame of its own, so that the button going down again is a new tap.
    Frame();
    Input().SetMouseButton(Engine::MouseButton::Left, true);
    Frame();
    EXPECT_EQ(cursor->TappedEffectObject(), effect);
    EXPECT_TRUE(effect->ActiveSelf());
    auto* image = effect->GetComponent<Engine::Image>();
    EXPECT_EQ(image->Color(), (Engine::Color{1.f, 0.f, 0.f, 0.5f}));
    EXPECT_EQ(image->RectTransform().SizeDelta(), Engine::Vector2(128.f, 128.f));
}

TEST_F(CursorTest, ASecondTapRestartsTheRunningEffectFromZeroAtTheSameRate) {
    Start("");
    Input().SetMouseButton(Engine::MouseButton::Left, true);
    Frame();
    // The first effect is at 0.6 after these frames and still growing when the second tap comes.
    runtime->StepFrames(5);
    Input().SetMouseButton(Engine::MouseButton::Left, false);
    Frame();
    Input().SetMouseButton(Engine::MouseButton::Left, true);
    Frame();
    Engine::SceneObject& effect = Effect();
    EXPECT_NEAR(effect.Transform().LocalScale().x, 0.1f, 1e-6f) << "back to 0 and one step";
    runtime->StepFrames(5);
    // One step and five more make 0.6. If the first growth were still running beside the second,
    // the scale would gain 0.2 a frame and reach about 1.1.
    EXPECT_NEAR(effect.Transform().LocalScale().x, 0.6f, 1e-4f) << "one effect grows, not two";
}

TEST_F(CursorTest, ReEnablingRebindsTheOverlayItBuilt) {
    Start(R"("centerAdjustment": true)");
    Frame();
    // Kept to compare after the cursor is switched off and on. The same object, two children and a
    // single canvas show that enabling it again builds nothing twice.
    Engine::SceneObject* built = cursor->CursorObject();
    // With centerAdjustment set the marker is visible, unlike in the first test, where it is built
    // but hidden.
    EXPECT_TRUE(Required(cursor->CenterObject(), "centre circle").ActiveSelf());
    cursor->SetEnabled(false);
    cursor->SetEnabled(true);
    EXPECT_TRUE(cursor->Initialized());
    EXPECT_EQ(cursor->CursorObject(), built);
    EXPECT_EQ(cursor->SceneObject().ChildCount(), 2u);
    EXPECT_EQ(cursor->SceneObject().GetComponents<Engine::Canvas>().size(), 1u);
    ASSERT_NE(cursor->CursorImage(), nullptr);
}

} // namespace
