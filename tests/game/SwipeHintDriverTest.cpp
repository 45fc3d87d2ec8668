/*
 * Checks when a swipe hint is shown over a virtual joystick and when it stays away. The fixture
 * builds a small level loop, a level UI and a SwipeHintDriver that links hint, stick and Main, all
 * under one inactive root that is switched on last. The single parameterised test looks at the
 * hint on the first level, feeds the stick through Give, completes the level through NextLevel and
 * looks again. Each case expects the same visibility at both checks, so steering once has to be
 * remembered across levels.
 */
#include "game/SwipeHintDriver.h"

#include "ads/CpiTestKit.h"
#include "analytics/AdjustWrapper.h"
#include "game/Instruction.h"
#include "game/Level.h"
#include "game/Main.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/sdk/FakeAnalyticsSdk.h"
#include "platform/sdk/FakeAttributionSdk.h"
#include "platform/sdk/FakeReviewService.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/VirtualJoystick.h"
#include "service/SystemService.h"

#include <gtest/gtest.h>

#include <string>

#include "support/TestRuntime.h"

namespace {

using Quelt::HyperCasual::Instruction;

/// What the stick gets during the first level.
enum class Input { None, FingerOnTheStick, StickValue, FingerAboveTheStick };

// One row of the parameter table. The test also expects HasSteered to be the opposite of
// shownAfter.
struct HintCase {
    const char* name;
    Input input;
    /// The hint still shows after the input, and shows again when the next level starts.
    bool shownAfter;
};

// The pixel positions used in Give refer to this 1080 × 2400 screen.
Engine::RuntimeSettings Phone() {
    Engine::RuntimeSettings settings;
    settings.display = {1080, 2400, 400.f, {60, 1}};
    return settings;
}

// The level loop (hub, CPI kit, Main with plain levels) and a level UI with the stick over the lower
// half of the screen and the hint over it, as the game scene lays them out.
class SwipeHintDriverTest : public ::testing::TestWithParam<HintCase> {
protected:
    SwipeHintDriverTest() {
        runtime->AddSystem<Sdk::FakeAnalyticsSdk>();
        runtime->AddSystem<Sdk::FakeAttributionSdk>();
        runtime->AddSystem<Sdk::FakeReviewService>();
        Engine::SceneObject& root = runtime.Create("scene");
        // Stays inactive until every reference below is assigned, so no component runs with half
        // of its fields set.
        root.SetActive(false);
        Engine::SceneObject& kitObject = root.CreateChild("CpiKit");
        auto& kit = kitObject.AddComponent<Quelt::HyperCasual::CpiTestKit>();
        kit.adjust = &kitObject.CreateChild("Adjust").AddComponent<Quelt::HyperCasual::AdjustWrapper>();
        auto& hub = root.CreateChild("SystemService").AddComponent<Quelt::HyperCasual::SystemService>();
        hub.resolutionSettings.urpAssets = {Engine::RenderProfile{}};

        Engine::SceneObject& ui = root.CreateChild("LevelUI");
        ui.AddComponent<Engine::Canvas>();
        Engine::SceneObject& stickObject = ui.CreateChild("Joystick");
        auto& area = stickObject.AddComponent<Engine::RectTransform>();
        // Anchors from the bottom to half the height with a zero size delta give exactly the lower
        // half: y from 0 to 1200 on this phone.
        area.SetAnchorMin({0.f, 0.f});
        area.SetAnchorMax({1.f, 0.5f});
        area.SetSizeDelta({0.f, 0.f});
        stick = &stickObject.AddComponent<Engine::VirtualJoystick>();

        Engine::SceneObject& hintObject = ui.CreateChild("SwipeHint");
        hint = &hintObject.AddComponent<Instruction>();
        hint->root = &hintObject.CreateChild("Hint");
        hint->fingerImage = &hint->root->CreateChild("Finger").AddComponent<Engine::Image>();
        // The stroke goes 400 units to the right, so a sliding finger shows as a growing x.
        hint->start = {-200.f, 0.f};
        hint->end = {200.f, 0.f};
        hint->moveDuration = 1.f;

        main = &root.CreateChild("Main").AddComponent<Main>();
        main->systemService = &hub;
        main->cpiTestKit = &kit;
        // Two levels are enough: the second one shows whether the hint comes back.
        for (int i = 0; i < 2; ++i) {
            main->levelList.emplace_back("Level" + std::to_string(i),
                                         [](Engine::SceneObject& level) { level.AddComponent<Level>(); });
        }
        driver = &hintObject.AddComponent<SwipeHintDriver>();
        driver->instruction = hint;
        driver->joystick = stick;
        driver->main = main;
        root.SetActive(true);
        // The test body expects a running level and a visible hint at once, so the loop gets its
        // first frames here.
        runtime.StepFrames(2);
    }

    // Applies one input and leaves the stick released. It returns void because the ASSERT macros
    // need that; a failed one leaves only this function, not the calling test.
    void Give(Input input) {
        switch (input) {
        case Input::None:
            break;
        case Input::FingerOnTheStick:
            // y = 600 lies inside the stick's area. The frame before PointerUp lets the driver see
            // the stick held.
            ASSERT_TRUE(stick->PointerDown({540.f, 600.f}));
            runtime.Step();
            stick->PointerUp();
            break;
        case Input::StickValue: // the autopilot and the keyboard
            // The value lasts one frame and is then cleared, so the hint can stay hidden only if
            // the driver remembers it.
            stick->SetInput({0.6f, 0.2f});
            runtime.Step();
            stick->ClearInput();
            break;
        case Input::FingerAboveTheStick:
            // y = 1800 lies above the area's top edge at 1200, so the stick refuses the press and
            // there is nothing to lift.
            ASSERT_FALSE(stick->PointerDown({540.f, 1800.f}));
            break;
        }
        runtime.Step();
    }

    /// Completes the level and steps until the next one has started; false if none did.
    bool NextLevel() {
        // The old level is remembered because CurrentLevel may still return it, or null, while the
        // change is under way.
        Level* finished = main->CurrentLevel();
        main->LevelComplete();
        // At most 300 frames of 1/60 s, which is five seconds of game time, so a loop that is
        // stuck ends in false instead of hanging.
        for (int i = 0; i < 300; ++i) {
            runtime.Step(1.0 / 60.0);
            if (main->CurrentLevel() && main->CurrentLevel() != finished) {
                // One more frame lets the driver react to the new level before the caller looks at
                // the hint.
                runtime.Step(1.0 / 60.0);
                return true;
            }
        }
        return false;
    }

    Engine::Vector2 Finger() const { return hint->fingerImage->RectTransform().AnchoredPosition(); }

    Testing::TestRuntime runtime{Phone()};
    Engine::VirtualJoystick* stick = nullptr;
    Instruction* hint = nullptr;
    Main* main = nullptr;
    SwipeHintDriver* driver = nullptr;
};

TEST_P(SwipeHintDriverTest, TheHintShowsUntilTheStickFirstGetsInputAndNotAgainAfterwards) {
    const HintCase& c = GetParam();
    ASSERT_NE(main->CurrentLevel(), nullptr);
    ASSERT_TRUE(hint->Visible()) << "no hint when the first level starts";
    // The driver moves the finger stroke after stroke.
    const Engine::Vector2 before = Finger();
    // Ten frames are a sixth of a second, a small part of a stroke with duration 1.
    runtime.StepFrames(10, 1.0 / 60.0);
    EXPECT_GT(Finger().x, before.x) << "the finger does not slide";

    Give(c.input);
    EXPECT_EQ(hint->Visible(), c.shownAfter);
    EXPECT_EQ(driver->HasSteered(), !c.shownAfter);

    ASSERT_TRUE(NextLevel());
    EXPECT_EQ(hint->Visible(), c.shownAfter) << "on the next level";
    if (c.shownAfter) {
        // With start.x at -200 the finger must be left of -150, an eighth of the way. A stroke
        // that had merely gone on could be anywhere up to 200.
        EXPECT_LT(Finger().x, hint->start.x + 50.f) << "the next level's hint does not start a new stroke";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SwipeHintDriverTest,
                         ::testing::Values(HintCase{"NoInput", Input::None, true},
                                           HintCase{"FingerOnTheStick", Input::FingerOnTheStick, false},
                                           HintCase{"StickValue", Input::StickValue, false},
                                           HintCase{"FingerAboveTheStick", Input::FingerAboveTheStick, true}),
                         [](const ::testing::TestParamInfo<HintCase>& test) {
                             // googletest builds the test name from this, so case names must be
                             // unique and hold only letters, digits and underscores.
                             return std::string(test.param.name);
                         });

} // namespace
