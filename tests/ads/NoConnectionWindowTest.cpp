/*
 * Puts the no-connection window under a network state the tests can switch, and checks when it
 * appears, how it grows and fades, and which message it shows. A driver component feeds it frame
 * time through ManualUpdate, while CoTryShow runs as a routine whose running state tells whether
 * the caller is being held. ManualStart gives the offline seconds to tolerate and has to come
 * before the window can show. The language test has no driver and passes time by hand.
 */
#include "ads/NoConnectionWindow.h"

#include "ads/NoConnectionWindowTemplate.h"
#include "platform/core/Resources.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/TestRuntime.h"

namespace {

using Quelt::NoConnectionWindow;

/// Drives the window once per frame with the unscaled frame time, as the system service does.
class WindowDriver final : public Engine::Component {
public:
    // Assigned after the component is added, so Update checks it before use.
    Engine::Ref<NoConnectionWindow> window;
    void Update() override {
        if (window) {
            window->ManualUpdate(Runtime().Time().UnscaledDeltaTime());
        }
    }
};

// A power-of-two frame time sums exactly, so checks fall on whole seconds.
constexpr double kFrame = 1.0 / 256.0;

class NoConnectionWindowTest : public ::testing::Test {
protected:
    // The language is needed in the initialiser list because it is part of the settings the
    // runtime is built from.
    explicit NoConnectionWindowTest(Engine::SystemLanguage language = Engine::SystemLanguage::English)
        : rt(Settings(language)) {
        // The source reads the flag each time it is asked, so a test can switch the network in the
        // middle of a run. All members are initialised before this body runs, so the flag exists
        // even though it is declared after the runtime.
        rt->Application().SetReachabilitySource([this] {
            return *online ? Engine::NetworkReachability::ReachableViaLocalAreaNetwork
                           : Engine::NetworkReachability::NotReachable;
        });
        // Make relies on this: without the template, Instantiate logs an error and returns null.
        EXPECT_TRUE(Quelt::RegisterNoConnectionWindowTemplate(rt->Resources()));
        canvas = &rt.Create("Canvas");
        canvas->AddComponent<Engine::Canvas>();
    }
    static Engine::RuntimeSettings Settings(Engine::SystemLanguage language) {
        Engine::RuntimeSettings settings;
        settings.systemLanguage = language;
        return settings;
    }
    NoConnectionWindow& Make() {
        NoConnectionWindow* made = NoConnectionWindow::Instantiate(canvas->Transform());
        EXPECT_NE(made, nullptr);
        // The driver sits on the canvas and not on the window, so its updates do not depend on
        // whether the window's own object is active.
        canvas->AddComponent<WindowDriver>().window = made;
        return *made;
    }
    // The routine runs at once up to its first wait. A refused attempt has therefore already ended
    // when this returns, and tests can check it without stepping a frame.
    Engine::RoutineHandle TryShow(NoConnectionWindow& window) {
        return window.StartRoutine(window.CoTryShow());
    }
    bool Running(Engine::RoutineHandle handle) { return rt->Routines().IsRunning(handle); }

    Testing::TestRuntime rt;
    std::shared_ptr<bool> online = std::make_shared<bool>(true);
    Engine::SceneObject* canvas = nullptr;
};

TEST_F(NoConnectionWindowTest, InstantiateBuildsAHiddenWindowUnderTheParent) {
    NoConnectionWindow& window = Make();
    EXPECT_EQ(window.SceneObject().Parent(), canvas);
    window.ManualStart(3);
    EXPECT_FALSE(window.Visible());
    ASSERT_TRUE(window.blackScreen);
    EXPECT_FALSE(window.blackScreen->Enabled());
    ASSERT_TRUE(window.text && window.icon && window.frameTransform);
}

TEST(NoConnectionWindowWithoutTemplate, InstantiateReportsTheMissingTemplate) {
    Testing::TestRuntime rt;
    Engine::SceneObject& parent = rt.Create("Canvas");
    EXPECT_EQ(NoConnectionWindow::Instantiate(parent.Transform()), nullptr);
    EXPECT_EQ(rt.CountLines(Engine::LogType::Error, "Quelt/Prefabs/NoConnectionWindow"), 1);
}

// The window needs an offline time strictly above the tolerance. With a tolerance of 2, offline
// times of 2 and then 3 seconds are tried, and the log line shows both numbers of each comparison.
TEST_F(NoConnectionWindowTest, OfflineTimeEqualToTheToleranceDoesNotShowTheWindowOnlyLongerDoes) {
    NoConnectionWindow& window = Make();
    window.ManualStart(2);
    *online = false;
    // 512 frames of 1/256 s add up to exactly 2, so this is a true tie and not a near miss caused
    // by rounding.
    rt.StepSeconds(2.0, kFrame);
    Engine::RoutineHandle attempt = TryShow(window);
    EXPECT_FALSE(Running(attempt));
    EXPECT_FALSE(window.Visible());
    EXPECT_EQ(rt.CountLines(Engine::LogType::Log, "CheckConnection : 2 <> 2"), 1);

    rt.StepSeconds(1.0, kFrame);
    attempt = TryShow(window);
    EXPECT_EQ(rt.CountLines(Engine::LogType::Log, "CheckConnection : 3 <> 2"), 1);
    EXPECT_TRUE(window.Visible());
    EXPECT_TRUE(window.blackScreen->Enabled());
    // Long enough for the fade and the growth to settle near their final alpha of 0.5 and scale of
    // 0.75.
    rt.StepSeconds(3.0, kFrame);
    EXPECT_TRUE(Running(attempt)) << "holds its caller while offline";
    EXPECT_NEAR(window.blackScreen->Color().a, 0.5f, 0.01f);
    EXPECT_NEAR(window.frameTransform->Transform().LocalScale().x, 0.75f, 0.01f);
    // The icon's colour at this moment is not pinned to one value, so the test checks its range.
    const float red = window.icon->Color().r;
    EXPECT_GE(red, 0.5f);
    EXPECT_LE(red, 1.f);
}

TEST_F(NoConnectionWindowTest, OnlineTryShowEndsInTheSameFrameWithoutALogLine) {
    NoConnectionWindow& window = Make();
    // Even with a tolerance of zero, the two online seconds must not count as offline time.
    window.ManualStart(0);
    rt.StepSeconds(2.0, kFrame);
    EXPECT_FALSE(Running(TryShow(window)));
    EXPECT_FALSE(window.Visible());
    EXPECT_EQ(rt.CountLines(Engine::LogType::Log, "CheckConnection"), 0);
}

TEST_F(NoConnectionWindowTest, TheWindowFadesOutAboutPointFourSecondsAfterACheckFindsTheNetwork) {
    NoConnectionWindow& window = Make();
    window.ManualStart(0);
    *online = false;
    rt.StepSeconds(1.0, kFrame);
    const Engine::RoutineHandle attempt = TryShow(window);
    ASSERT_TRUE(window.Visible());
    rt.StepSeconds(2.0, kFrame);

    *online = true; // a check has just run; the next one comes a second later
    // The check at 1.0 s finds the network and starts the fade, so 0.3 s of fading have passed
    // after this step.
    rt.StepSeconds(1.0 + 0.3, kFrame);
    EXPECT_TRUE(window.Visible()) << "still fading";
    EXPECT_TRUE(Running(attempt));
    double fading = 0.3;
    // The limit of one second ends the loop if the window fails to hide; the check on the fading
    // time then reports it.
    while (window.Visible() && fading < 1.0) {
        rt.Step(kFrame);
        fading += kFrame;
        EXPECT_EQ(Running(attempt), window.Visible()) << "CoTryShow ends in the frame the window hides";
    }
    // A value that decays at a rate of 16 per second falls to 1/512 after 6.238 / 16, about 0.39
    // s. The margin of 0.03 s is between seven and eight frames.
    EXPECT_NEAR(fading, 0.39, 0.03); // ln 512 / 16
    EXPECT_FALSE(window.blackScreen->Enabled());
}

TEST_F(NoConnectionWindowTest, SlowFramesReachTheShownSizeWithoutOvershooting) {
    NoConnectionWindow& window = Make();
    window.ManualStart(0);
    *online = false;
    rt.StepSeconds(1.0, kFrame);
    TryShow(window);
    ASSERT_TRUE(window.Visible());
    for (int frame = 0; frame < 6; ++frame) {
        // Uncapped, the factor would be 4.8, and the first step from 0 towards 0.75 would land on
        // 3.6. Capped at 1, a step covers the whole remaining distance and stops there.
        rt.Step(0.3); // a factor of 16 × 0.3 would overshoot and then diverge
        const float scale = window.frameTransform->Transform().LocalScale().x;
        EXPECT_GE(scale, 0.f);
        EXPECT_LE(scale, 0.75f);
    }
    EXPECT_FLOAT_EQ(window.frameTransform->Transform().LocalScale().x, 0.75f);
}

TEST_F(NoConnectionWindowTest, WithoutManualStartTheWindowNeverShows) {
    NoConnectionWindow& window = Make();
    *online = false;
    rt.StepSeconds(10.0, kFrame);
    EXPECT_FALSE(Running(TryShow(window)));
    EXPECT_FALSE(window.Visible());
    // The searched text ends before the second number, so the test fixes the 10 offline seconds
    // and leaves the tolerance of a window that was not started open.
    EXPECT_EQ(rt.CountLines(Engine::LogType::Log, "CheckConnection : 10 <> "), 1);
}

struct LanguageCase {
    Engine::SystemLanguage language;
    std::string_view message;
};

TEST(NoConnectionWindowLanguage, TheMessageFollowsTheSystemLanguage) {
    // Chinese and simplified Chinese share one message. Traditional Chinese does not count as
    // Chinese here and gets the English text, as does Korean, which stands for languages without a
    // message of their own.
    const std::vector<LanguageCase> cases = {
        {Engine::SystemLanguage::Japanese, NoConnectionWindow::kJapaneseMessage},
        {Engine::SystemLanguage::Chinese, NoConnectionWindow::kChineseMessage},
        {Engine::SystemLanguage::ChineseSimplified, NoConnectionWindow::kChineseMessage},
        {Engine::SystemLanguage::ChineseTraditional, NoConnectionWindow::kEnglishMessage},
        {Engine::SystemLanguage::English, NoConnectionWindow::kEnglishMessage},
        {Engine::SystemLanguage::Korean, NoConnectionWindow::kEnglishMessage},
    };
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(Engine::Application::LanguageName(c.language));
        Engine::RuntimeSettings settings;
        settings.systemLanguage = c.language;
        // The language is a construction setting, so each case needs a runtime of its own.
        Testing::TestRuntime rt(settings);
        rt->Application().SetReachabilitySource([] { return Engine::NetworkReachability::NotReachable; });
        ASSERT_TRUE(Quelt::RegisterNoConnectionWindowTemplate(rt->Resources()));
        Engine::SceneObject& parent = rt.Create("Canvas");
        NoConnectionWindow* window = NoConnectionWindow::Instantiate(parent.Transform());
        ASSERT_NE(window, nullptr);
        window->ManualStart(0);
        // Two offline seconds passed by hand exceed the tolerance of 0, so the attempt below shows
        // the window without stepping a frame.
        for (int i = 0; i < 2; ++i) {
            window->ManualUpdate(1.f);
        }
        window->StartRoutine(window->CoTryShow());
        ASSERT_TRUE(window->Visible());
        EXPECT_EQ(window->text->GetText(), c.message);
    }
}

} // namespace
