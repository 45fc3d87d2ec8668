/*
 * Covers two small services: a hidden tap code entered on a three by three grid of screen cells,
 * and a vibrator that thins out requests and reports plugin errors. The tap tests feed pointer
 * states straight into the command and count how often its callback fires. The vibrator tests work
 * on one shared instance, so they hand it a fake plugin and a log first and detach both at the
 * end.
 */
#include "platform/core/Log.h"
#include "platform/sdk/VibrationSdk.h"
#include "service/HiddenCommand.h"
#include "service/Vibrator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/TestRuntime.h"

namespace {

using Quelt::HiddenCommand;
using Quelt::HyperCasual::Vibrator;

// Screen 300 × 300: cell centres at 50, 150, 250; digit 1 is bottom left, 9 top right.
struct Tap {
    float x;
    float y;
};
// Entry 0 is a filler outside the screen, so that a digit can index the table directly.
constexpr Tap kDigit[10] = {{-1, -1},   {50, 50},   {150, 50}, {250, 50},  {50, 150},
                            {150, 150}, {250, 150}, {50, 250}, {150, 250}, {250, 250}};

class HiddenCommandTest : public ::testing::Test {
protected:
    // The object stays inactive until the code and the callback are set, so that whatever the
    // component does on activation already finds them.
    HiddenCommand& Make(const std::string& password) {
        Engine::SceneObject& object = runtime.Create("command");
        object.SetActive(false);
        HiddenCommand& made = object.AddComponent<HiddenCommand>();
        made.password = password;
        made.onMatch = [this] { ++matches; };
        object.SetActive(true);
        return made;
    }
    // Each digit is a press followed by a release, because without the release the next press
    // would count as the same one. Only the digits 1 to 9 lie on the grid.
    void TapDigits(HiddenCommand& command, const std::string& digits) {
        for (char digit : digits) {
            const Tap tap = kDigit[digit - '0'];
            command.OnPointer(tap.x, tap.y, true, 300, 300);
            command.OnPointer(tap.x, tap.y, false, 300, 300);
        }
    }

    Testing::TestRuntime runtime;
    int matches = 0;
};

TEST_F(HiddenCommandTest, OnlyTheLastTapsAreComparedAndEveryCompletingTapFires) {
    HiddenCommand& command = Make("12345678");
    // The three leading nines push the word to eleven taps, and the match still fires since only
    // the last eight count.
    TapDigits(command, "99912345678");
    EXPECT_EQ(matches, 1);
    TapDigits(command, "12345678");
    EXPECT_EQ(matches, 2);
}

TEST_F(HiddenCommandTest, AHeldPressIsOneTapAndTapsOffScreenAreIgnored) {
    HiddenCommand& command = Make("11");
    // Thirty pressed frames in a row would complete "11" if each counted as a tap, so zero matches
    // afterwards proves that they made only one.
    for (int frame = 0; frame < 30; ++frame) {
        command.OnPointer(50, 50, true, 300, 300);
    }
    command.OnPointer(50, 50, false, 300, 300);
    EXPECT_EQ(matches, 0);
    command.OnPointer(400, 50, true, 300, 300); // outside the grid
    command.OnPointer(400, 50, false, 300, 300);
    TapDigits(command, "1");
    EXPECT_EQ(matches, 1) << "the off-screen tap left the word as it was";
}

TEST_F(HiddenCommandTest, AnEmptyCodeNeverOpens) {
    HiddenCommand& command = Make("");
    TapDigits(command, "123456789123456789");
    EXPECT_EQ(matches, 0);
    // An empty code ends up as nine spaces, which taps on digits cannot spell.
    EXPECT_EQ(command.password, std::string(9, ' '));
}

struct IntervalCase {
    const char* name;
    double secondsApart;
    std::size_t expectedVibrations;
};

class VibratorIntervalTest : public ::testing::TestWithParam<IntervalCase> {
protected:
    void SetUp() override { Vibrator::SetPlugin(&plugin, &log); }
    // The plugin and the log belong to the fixture while the vibrator instance outlives it, so its
    // pointers are cleared before they dangle.
    void TearDown() override { Vibrator::SetPlugin(nullptr, nullptr); }
    Sdk::FakeVibrationSdk plugin;
    Engine::Log log;
};

TEST_P(VibratorIntervalTest, RequestsCloserThanAnEighthOfASecondAreDropped) {
    Vibrator& vibrator = Vibrator::Instance();
    Vibrator::Clock::time_point now{};
    // A hand-driven clock makes the spacing exact: 0.1 s is below the 0.125 s limit and leaves one
    // request, 0.2 s is above it and leaves two.
    vibrator.now = [&now] { return now; };
    vibrator.VibrateWeak();
    now += std::chrono::duration_cast<Vibrator::Clock::duration>(
        std::chrono::duration<double>(GetParam().secondsApart));
    vibrator.VibrateWeak();
    EXPECT_EQ(plugin.requests.size(), GetParam().expectedVibrations);
    EXPECT_EQ(plugin.requests.front(), 16);
}

INSTANTIATE_TEST_SUITE_P(Spacing, VibratorIntervalTest,
                         ::testing::Values(IntervalCase{"tenthOfASecond", 0.1, 1u},
                                           IntervalCase{"fifthOfASecond", 0.2, 2u}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(Vibrator, PluginErrorsAreLoggedAndPassedOn) {
    Sdk::FakeVibrationSdk plugin;
    plugin.failure = "motor stalled";
    Engine::Log log;
    Vibrator::SetPlugin(&plugin, &log);
    std::string reported;
    Vibrator::Instance().OnError = [&](const std::string& error) { reported = error; };
    Vibrator::Instance().VibrateStrong();
    EXPECT_EQ(reported, "motor stalled");
    // The request still reaches the plugin, and the failure comes back both through OnError and as
    // one error in the log.
    EXPECT_EQ(plugin.requests, (std::vector<std::int64_t>{125}));
    EXPECT_EQ(log.Count(Engine::LogType::Error), 1);
    Vibrator::SetPlugin(nullptr, nullptr);
}

} // namespace
