/*
 * Checks how command-line arguments become options, warnings or an error message, and how the data
 * folder is chosen from the environment. Argument lists go to App::ParseOptions, whose result
 * holds either the options or a message, so the tests look at Ok() before they rely on the fields.
 * Accepted input is checked field by field, while refused input runs through one parameterized
 * test over a table of cases. The data folder tests change XDG_DATA_HOME and HOME, which the whole
 * process shares, through a scoped helper that puts the old values back before the next case or
 * test runs.
 */
#include "app/Options.h"

#include "app/GameHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

TEST(Options, DefaultsAndEveryOption) {
    auto defaults = App::ParseOptions({});
    ASSERT_TRUE(defaults.Ok());
    EXPECT_FALSE(defaults->headless);
    EXPECT_FALSE(defaults->offscreen);
    // No frame count is kept apart from a count of 0, which the help text lists as a permitted
    // value.
    EXPECT_FALSE(defaults->frames.has_value());
    EXPECT_DOUBLE_EQ(defaults->frameTime, 1.0 / 60.0);

    auto all = App::ParseOptions({"--headless", "--frames", "300", "--frame-time", "0.02", "--seed", "42",
                                  "--data-dir", "/tmp/x", "--verbose", "--offscreen"});
    ASSERT_TRUE(all.Ok()) << all.ErrorMessage();
    EXPECT_TRUE(all->headless);
    EXPECT_EQ(all->frames, 300);
    EXPECT_DOUBLE_EQ(all->frameTime, 0.02);
    EXPECT_EQ(all->seed, 42u);
    EXPECT_EQ(all->dataDirectory, "/tmp/x");
    EXPECT_TRUE(all->verbose);
    EXPECT_TRUE(all->offscreen);
}

TEST(Options, LevelOptions) {
    auto defaults = App::ParseOptions({});
    ASSERT_TRUE(defaults.Ok());
    EXPECT_FALSE(defaults->standInLevels) << "the real levels by default";
    // The autopilot has three states: unset leaves the choice to the host, while true and false
    // are explicit requests. Collapsing it to a plain bool would lose the first one.
    EXPECT_FALSE(defaults->autopilot.has_value()) << "the host decides";
    EXPECT_DOUBLE_EQ(defaults->levelTimeLimit, 60.0);

    auto set = App::ParseOptions({"--stand-in-levels", "--level-time-limit", "12.5", "--autopilot"});
    ASSERT_TRUE(set.Ok()) << set.ErrorMessage();
    EXPECT_TRUE(set->standInLevels);
    EXPECT_EQ(set->autopilot, true);
    EXPECT_DOUBLE_EQ(set->levelTimeLimit, 12.5);
    // Both flags write the same setting, and arguments take effect from left to right, so on
    // followed by off ends as off.
    auto off = App::ParseOptions({"--autopilot", "--no-autopilot"});
    ASSERT_TRUE(off.Ok());
    EXPECT_EQ(off->autopilot, false) << "the last one wins";
}

TEST(Options, ValuesComeAfterASpaceOrAnEqualsSign) {
    auto spaced = App::ParseOptions({"--frames", "30", "--country", "de", "--screen", "720x1280"});
    // The same options in their joined form. The one loop below holds both spellings to identical
    // results, including the country, which is given in lower case and stored as "DE".
    auto joined = App::ParseOptions({"--frames=30", "--country=de", "--screen=720x1280"});
    for (const auto* parsed : {&spaced, &joined}) {
        ASSERT_TRUE(parsed->Ok()) << parsed->ErrorMessage();
        EXPECT_EQ((*parsed)->frames, 30);
        EXPECT_EQ((*parsed)->country, "DE");
        EXPECT_EQ((*parsed)->screenWidth, 720);
        EXPECT_EQ((*parsed)->screenHeight, 1280);
    }
    auto withEquals = App::ParseOptions({"--data-dir=/tmp/a=b"});
    ASSERT_TRUE(withEquals.Ok()) << withEquals.ErrorMessage();
    EXPECT_EQ(withEquals->dataDirectory, "/tmp/a=b") << "only the first = separates the value";
}

TEST(Options, VersionAndHelpAreCommands) {
    EXPECT_EQ(App::ParseOptions({"--version"})->command, App::Options::Command::Version);
    EXPECT_EQ(App::ParseOptions({"-h"})->command, App::Options::Command::Help);
    // A command word comes first. Asking for help after it leaves the command as Save instead of
    // turning it into Help.
    EXPECT_EQ(App::ParseOptions({"save", "--help"})->command, App::Options::Command::Save);
}

TEST(Options, AnOptionWithoutEffectInTheModeGivenIsWarnedAbout) {
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> warnings;
    };
    // An empty warnings list means that the parse must be silent. The last case gives --at-frame
    // first yet expects the warning for --level-seconds first, so the order of warnings does not
    // follow the order of the arguments.
    const Case cases[] = {
        {{"--level-seconds", "2"}, {"--level-seconds has no effect without --stand-in-levels"}},
        {{"--level-seconds", "2", "--stand-in-levels"}, {}},
        {{"--at-frame=4"}, {"--at-frame has no effect without --screenshot"}},
        {{"--screenshot", "a.png", "--at-frame", "4"}, {}},
        {{"--at-frame", "4", "--level-seconds", "1"},
         {"--level-seconds has no effect without --stand-in-levels",
          "--at-frame has no effect without --screenshot"}},
    };
    for (const Case& c : cases) {
        // The trace reads the first argument, so each case needs at least one.
        SCOPED_TRACE(c.arguments[0] + " ..." + std::to_string(c.arguments.size()));
        auto parsed = App::ParseOptions(c.arguments);
        ASSERT_TRUE(parsed.Ok()) << parsed.ErrorMessage();
        // Whole vectors are compared: an extra, missing or reordered warning fails, not just a
        // wrong text. The parse itself still succeeds, as these options are harmless where they
        // have no effect.
        EXPECT_EQ(parsed->warnings, c.warnings);
    }
}

TEST(Options, HelpListsEveryOptionWithTheRangeItIsCheckedAgainst) {
    const std::string help = App::UsageText();
    // The fragments include the value's placeholder and, for some options, the blank after it, so
    // "--frames N " is not satisfied by a longer placeholder that merely starts with N.
    for (const char* line : {"--frames N ", "[0 or more]", "--frame-time S ", "[0.001 to 10]", "--refresh HZ",
                             "[1 to 480]", "--level-seconds S", "[above 0, at most 3600]", "--version",
                             "--screen WxH", "[16 to 16384 pixels a side]", "--analytics-unavailable"}) {
        EXPECT_NE(help.find(line), std::string::npos) << line;
    }
    // The ranges shown are the ones applied.
    EXPECT_TRUE(App::ParseOptions({"--refresh", "480"}).Ok());
    // The limits are tried at their edges: 480 and 0.001 are inside their ranges, 481 is one step
    // outside, and 0 is refused because the lower bound of --level-seconds is exclusive.
    EXPECT_FALSE(App::ParseOptions({"--refresh", "481"}).Ok());
    EXPECT_TRUE(App::ParseOptions({"--frame-time", "0.001"}).Ok());
    EXPECT_FALSE(App::ParseOptions({"--level-seconds", "0"}).Ok());
}

/// Sets or clears an environment variable for the life of the object.
class ScopedEnvironment {
public:
    // A null value clears the variable, whereas "" sets it to an empty text; the cases below need
    // both. The old value is copied into a string before the change, because the pointer from
    // getenv may no longer be valid after setenv or unsetenv.
    ScopedEnvironment(const char* name, const char* value)
        : name(name) {
        if (const char* old = std::getenv(name)) {
            previous = old;
        }
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // An empty optional means that the variable did not exist before, so it is removed again. A
    // variable that existed with an empty value is restored as empty, not removed.
    ~ScopedEnvironment() { previous ? ::setenv(name, previous->c_str(), 1) : ::unsetenv(name); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass string
    // literals.
    const char* name;
    std::optional<std::string> previous;
};

TEST(Options, DataHomeMustBeAnAbsoluteFolder) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected; // empty: refused
    };
    // An XDG_DATA_HOME that is unset, empty or relative is passed over in favour of HOME. With
    // "relative/data" and "/home/p" the result is /home/p/.local/share/mosquito. If HOME is no
    // absolute path either, there is no folder to fall back on and the call fails.
    const Case cases[] = {
        {"/data", "/home/p", "/data/mosquito"},
        {nullptr, "/home/p", "/home/p/.local/share/mosquito"},
        {"relative/data", "/home/p", "/home/p/.local/share/mosquito"},
        {"", "/home/p", "/home/p/.local/share/mosquito"},
        {nullptr, nullptr, ""},
        {"relative", "also-relative", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("XDG_DATA_HOME=") + (c.xdg ? c.xdg : "(unset)") +
                     " HOME=" + (c.home ? c.home : "(unset)"));
        // Both objects live for one pass of the loop, so each case starts from the environment the
        // process had before the test.
        ScopedEnvironment xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnvironment home("HOME", c.home);
        const Engine::Result<std::string> folder = App::DataDirectoryFor("");
        if (*c.expected) {
            ASSERT_TRUE(folder) << folder.ErrorMessage();
            EXPECT_EQ(*folder, c.expected);
        } else {
            ASSERT_FALSE(folder) << *folder;
            EXPECT_NE(folder.ErrorMessage().find("--data-dir"), std::string::npos) << folder.ErrorMessage();
        }
        EXPECT_EQ(*App::DataDirectoryFor("given"), "given") << "--data-dir wins";
    }
}

TEST(Options, GameWithoutADataHomeRefusesToStart) {
    ScopedEnvironment xdg("XDG_DATA_HOME", nullptr);
    ScopedEnvironment home("HOME", nullptr);
    // The data directory is left unset so that the host has to derive it. One headless level keeps
    // the run short should the refusal ever stop working.
    App::Options options;
    options.headless = true;
    options.levels = 1;
    // Capturing must begin before the run and end with GetCapturedStderr, which also gives stderr
    // back to the process.
    testing::internal::CaptureStderr();
    EXPECT_EQ(App::RunGame(options), 1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("--data-dir"), std::string::npos) << said;
}

struct RefusedCase {
    // Becomes the suffix of the test's name, so it must be unique in the table and made of letters
    // and digits.
    const char* name;
    std::vector<std::string> arguments;
    // A part of the message, not the whole, so wording around it can change as long as the option
    // or the bad value is still named.
    const char* messageFragment;
};

class RefusedOptionsTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedOptionsTest, IsRefusedWithAMessageNamingIt) {
    auto parsed = App::ParseOptions(GetParam().arguments);
    ASSERT_FALSE(parsed.Ok());
    EXPECT_NE(parsed.ErrorMessage().find(GetParam().messageFragment), std::string::npos)
        << parsed.ErrorMessage();
}

// The "nan" case matters because NaN compares false with both limits: a check written as "below
// the minimum or above the maximum" would let it through. "12x" makes sure that a number with text
// after it is not cut down to 12.
INSTANTIATE_TEST_SUITE_P(
    Refused, RefusedOptionsTest,
    ::testing::Values(RefusedCase{"unknown", {"--fly"}, "unknown option --fly"},
                      RefusedCase{"missingValue", {"--frames"}, "--frames needs a value"},
                      RefusedCase{"negativeFrames", {"--frames", "-1"}, "\"-1\""},
                      RefusedCase{"textFrames", {"--frames", "ten"}, "\"ten\""},
                      RefusedCase{"trailingGarbage", {"--seed", "12x"}, "\"12x\""},
                      RefusedCase{"zeroFrameTime", {"--frame-time", "0"}, "--frame-time"},
                      RefusedCase{"nanFrameTime", {"--frame-time", "nan"}, "--frame-time"},
                      RefusedCase{"emptyDataDir", {"--data-dir", ""}, "--data-dir"},
                      RefusedCase{"zeroTimeLimit", {"--level-time-limit", "0"}, "--level-time-limit"},
                      // Values that would make a run last for ever.
                      RefusedCase{"tinyFrameTime", {"--frame-time", "1e-9"}, "--frame-time"},
                      RefusedCase{"endlessLevel", {"--level-seconds", "1e300"}, "--level-seconds"},
                      RefusedCase{"endlessTimeLimit", {"--level-time-limit", "1e300"}, "--level-time-limit"},
                      RefusedCase{
                          "missingTimeLimit", {"--level-time-limit"}, "--level-time-limit needs a value"},
                      RefusedCase{"flagWithValue", {"--headless=yes"}, "--headless takes no value"},
                      RefusedCase{"emptyJoinedValue", {"--frames="}, "--frames: \"\" is not a frame count"},
                      RefusedCase{"rangeInMessage", {"--refresh", "0"}, "(1 to 480)"},
                      RefusedCase{"badScreen", {"--screen", "15x100"}, "--screen"},
                      RefusedCase{"badCountry", {"--country=d1"}, "two-letter country code"},
                      RefusedCase{"positional", {"play"}, "unknown option play"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

} // namespace
