/*
 * Drives the level's end, the completion banner, the finger hint and the retry button by hand, so
 * that each expectation refers to a known moment. Time passes only where a test steps its
 * TestRuntime or passes a delta to ManualUpdate. The fixtures create the objects and wire their
 * public fields, and the tests then read scale, colour, position or a returned flag. The retry
 * tests depend on call order: a click is made first, and the step after it shows its effect.
 */
#include "game/CommonUIManager.h"
#include "game/Instruction.h"
#include "game/Level.h"
#include "game/LevelComplete.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/TestRuntime.h"

namespace {

using Quelt::HyperCasual::Instruction;
using Quelt::HyperCasual::LevelComplete;

TEST(Level, CoLevelEndsAtOnceWhenAFlagIsSetAndOtherwiseInTheFrameThatFindsOne) {
    Testing::TestRuntime runtime;
    auto& level = runtime.Create("level").AddComponent<Level>();
    bool ended = false;
    // The coroutine reads its captures through this lambda object, so the lambda is a named local
    // that outlives both routines rather than a temporary passed to StartRoutine.
    auto wait = [&]() -> Engine::Routine {
        co_await level.CoLevel();
        ended = true;
    };
    level.StartRoutine(wait());
    runtime.StepFrames(3);
    EXPECT_FALSE(ended);
    level.Reset();
    runtime.Step();
    EXPECT_TRUE(ended);

    // Reset is not called again: the flag it raised is still set after the first routine ended.
    // The second routine therefore runs to its end inside StartRoutine, with no Step in between.
    ended = false;
    level.StartRoutine(wait());
    EXPECT_TRUE(ended) << "a flag already set ends the routine without waiting a frame";
}

class BannerTest : public ::testing::Test {
protected:
    BannerTest() {
        // The member initialisers have already added the component to an active root. Switching
        // root off here lets the image and label pointers be filled in before it is active again
        // and the first frame runs.
        root.SetActive(false);
        banner.main = &root.CreateChild("main").AddComponent<Engine::Image>();
        banner.back = &root.CreateChild("back").AddComponent<Engine::Image>();
        banner.label = &banner.main->SceneObject().CreateChild("label").AddComponent<Engine::Text>();
        root.SetActive(true);
        runtime.Step();
    }
    float MainScale() { return banner.main->Transform().LocalScale().x; }
    float BackScale() { return banner.back->Transform().LocalScale().x; }

    // Initialisation follows declaration order: root is created from runtime and banner is added
    // to root, so these three must stay in this order.
    Testing::TestRuntime runtime;
    Engine::SceneObject& root = runtime.Create("banner");
    LevelComplete& banner = root.AddComponent<LevelComplete>();
};

TEST_F(BannerTest, HidesItselfBeforeItsFirstFrameAndDoesNotAnimateWhileHidden) {
    EXPECT_FALSE(banner.main->Enabled());
    EXPECT_FALSE(banner.back->Enabled());
    // 0.3 is neither the 0 at which the animation starts nor the 1 at which the banner rests, so a
    // write to the scale while hidden would show up.
    banner.main->Transform().SetLocalScale({0.3f, 0.3f, 0.3f});
    runtime.StepFrames(5);
    EXPECT_FLOAT_EQ(MainScale(), 0.3f);
}

TEST_F(BannerTest, TheWordsShowAndHideWithTheBanner) {
    EXPECT_FALSE(banner.label->Enabled()) << "the words show before the level is complete";
    for (const bool animated : {true, false}) {
        banner.SetEnableAnimation(animated);
        banner.Show();
        EXPECT_TRUE(banner.label->Enabled()) << "animated " << animated;
        banner.Hide();
        EXPECT_FALSE(banner.label->Enabled()) << "animated " << animated;
    }
}

TEST_F(BannerTest, PopsUpAlongTheSameCurveAtAnyFrameRate) {
    banner.autoUpdate = false;
    banner.Show();
    EXPECT_TRUE(banner.back->Enabled());
    EXPECT_FLOAT_EQ(MainScale(), 0.f);
    // A zero delta must leave the scale at its starting 0.
    banner.ManualUpdate(0.f);
    EXPECT_FLOAT_EQ(MainScale(), 0.f);
    for (int i = 0; i < 10; ++i) {
        banner.ManualUpdate(0.01f);
    }
    const float t = 0.1f;
    // Ten steps multiply the remaining distance by exp(-0.16) each, which equals one factor of
    // exp(-1.6). At 0.1 s the main scale is about 0.798, the back scale about 0.839 and the back's
    // alpha about 0.670.
    EXPECT_NEAR(MainScale(), 1.f - std::exp(-16.f * t), 1e-5f);
    EXPECT_NEAR(BackScale(), 1.2f * (1.f - std::exp(-12.f * t)), 1e-5f);
    EXPECT_NEAR(banner.back->Color().a, std::exp(-4.f * t), 1e-5f);

    // Showing again has to restart the curve from 0; carrying on from 0.1 s would give about 0.959
    // instead of 0.798.
    banner.Show();
    banner.ManualUpdate(0.1f);
    EXPECT_NEAR(MainScale(), 1.f - std::exp(-16.f * t), 1e-5f) << "one long frame lands on the same point";
}

TEST_F(BannerTest, WithoutAnimationTheMainImageShowsAtOnceAndTheBackStaysHidden) {
    banner.SetEnableAnimation(false);
    banner.Show();
    EXPECT_TRUE(banner.main->Enabled());
    EXPECT_FALSE(banner.back->Enabled());
    EXPECT_FLOAT_EQ(MainScale(), 1.f);
}

class InstructionTest : public ::testing::Test {
protected:
    InstructionTest() {
        hint.root = &runtime.Create("root");
        hint.fingerImage = &hint.root->CreateChild("finger").AddComponent<Engine::Image>();
        hint.start = {0.f, 0.f};
        hint.end = {100.f, 40.f};
        hint.moveDuration = 2.f;
    }
    Engine::Vector2 Finger() { return hint.fingerImage->RectTransform().AnchoredPosition(); }

    Testing::TestRuntime runtime;
    Instruction& hint = runtime.Create("hint").AddComponent<Instruction>();
};

TEST_F(InstructionTest, StrokesEaseOutFadeAndRepeat) {
    hint.Show();
    EXPECT_FLOAT_EQ(Finger().x, 0.f);
    EXPECT_FLOAT_EQ(hint.fingerImage->Color().a, 1.f);
    hint.ManualUpdate(1.f);
    // One second of two is u = 0.5. The eased position is 1 - (1 - u)^2 = 0.75 of the way to (100,
    // 40), and the alpha is the remaining 0.25.
    EXPECT_FLOAT_EQ(Finger().x, 75.f);
    EXPECT_FLOAT_EQ(Finger().y, 30.f);
    EXPECT_FLOAT_EQ(hint.fingerImage->Color().a, 0.25f);
    hint.ManualUpdate(1.5f); // 2.5 s: half-way into the second stroke's first quarter
    EXPECT_NEAR(Finger().x, 100.f * (1.f - 0.75f * 0.75f), 1e-3f);
    hint.Hide();
    // Updates while hidden must not advance the clock: it stays at 1 + 1.5 = 2.5 rather than
    // reaching 3.
    hint.ManualUpdate(0.5f);
    EXPECT_FLOAT_EQ(hint.time, 2.5f);
}

TEST_F(InstructionTest, ANonPositiveDurationIsReportedOnceNotEveryFrame) {
    hint.moveDuration = 0.f;
    hint.Show();
    for (int frame = 0; frame < 10; ++frame) {
        hint.ManualUpdate(1.f / 60.f);
    }
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Error, "moveDuration must be positive"), 1);
    EXPECT_FLOAT_EQ(Finger().x, 0.f) << "the hint stands still";
}

class RetryTest : public ::testing::Test {
protected:
    RetryTest() {
        // Built inactive, like a scene or template, so that Awake sees the settings.
        root.SetActive(false);
        button = &root.CreateChild("retry").AddComponent<Engine::Button>();
        ui = &root.AddComponent<CommonUIManager>();
        ui->levelComplete = &root.AddComponent<LevelComplete>();
        ui->_retryButton = button;
        root.SetActive(true);
    }
    // One frame of exactly one fixed step.
    bool Step() {
        runtime.Step(0.02);
        return ui->IsClickedRetryButton();
    }

    Testing::TestRuntime runtime;
    Engine::SceneObject& root = runtime.Create("ui");
    CommonUIManager* ui = nullptr;
    Engine::Button* button = nullptr;
};

TEST_F(RetryTest, AClickAfterTheManagerIsDestroyedTouchesNothing) {
    Engine::Destroy(*ui);
    // Steps the runtime directly, because the fixture's Step() would read ui, which has been
    // destroyed.
    runtime.Step(0.02);
    (void)button->Click(); // the listener outlives the manager and must not reach it
    runtime.Step(0.02);
}

TEST_F(RetryTest, EachClickIsTrueForExactlyOnePhysicsStep) {
    EXPECT_FALSE(Step());
    button->Click();
    EXPECT_TRUE(Step());
    EXPECT_FALSE(Step());
    button->Click();
    EXPECT_TRUE(Step());
}

TEST_F(RetryTest, ASecondClickRightAfterTheFirstNeverLeavesTheSignalStuck) {
    button->Click();
    EXPECT_TRUE(Step());
    button->Click(); // before the next physics step: no new edge
    // The signal is still raised from the first click when the second arrives, so this step lowers
    // it and the second click is not reported later.
    EXPECT_FALSE(Step());
    EXPECT_FALSE(Step());
    button->Click();
    EXPECT_TRUE(Step()) << "a later click raises the signal again";
}

TEST(RetryWithoutButton, StaysFalse) {
    Testing::TestRuntime runtime;
    // Neither the retry button nor levelComplete is assigned, so stepping has to cope with both
    // being unset.
    auto& ui = runtime.Create("ui").AddComponent<CommonUIManager>();
    runtime.StepFrames(3, 0.02);
    EXPECT_FALSE(ui.IsClickedRetryButton());
}

} // namespace
