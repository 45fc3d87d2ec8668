#include "app/Options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Options, DefaultsAndEveryOption) {
    auto defaults = App::ParseOptions({});
    ASSERT_TRUE(defaults.Ok());
    EXPECT_FALSE(defaults->headless);
    EXPECT_FALSE(defaults->frames.has_value());
    EXPECT_DOUBLE_EQ(defaults->frameTime, 1.0 / 60.0);

    auto all = App::ParseOptions({"--headless", "--frames", "300", "--frame-time", "0.02", "--seed", "42",
                                  "--data-dir", "/tmp/x", "--verbose"});
    ASSERT_TRUE(all.Ok()) << all.ErrorMessage();
    EXPECT_TRUE(all->headless);
    EXPECT_EQ(all->frames, 300);
    EXPECT_DOUBLE_EQ(all->frameTime, 0.02);
    EXPECT_EQ(all->seed, 42u);
    EXPECT_EQ(all->dataDirectory, "/tmp/x");
    EXPECT_TRUE(all->verbose);
}

TEST(Options, LevelOptions) {
    auto defaults = App::ParseOptions({});
    ASSERT_TRUE(defaults.Ok());
    EXPECT_FALSE(defaults->standInLevels) << "the real levels by default";
    EXPECT_FALSE(defaults->autopilot.has_value()) << "the host decides";
    EXPECT_DOUBLE_EQ(defaults->levelTimeLimit, 60.0);

    auto set = App::ParseOptions({"--stand-in-levels", "--level-time-limit", "12.5", "--autopilot"});
    ASSERT_TRUE(set.Ok()) << set.ErrorMessage();
    EXPECT_TRUE(set->standInLevels);
    EXPECT_EQ(set->autopilot, true);
    EXPECT_DOUBLE_EQ(set->levelTimeLimit, 12.5);
    auto off = App::ParseOptions({"--autopilot", "--no-autopilot"});
    ASSERT_TRUE(off.Ok());
    EXPECT_EQ(off->autopilot, false) << "the last one wins";
}

struct RefusedCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* messageFragment;
};

class RefusedOptionsTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedOptionsTest, IsRefusedWithAMessageNamingIt) {
    auto parsed = App::ParseOptions(GetParam().arguments);
    ASSERT_FALSE(parsed.Ok());
    EXPECT_NE(parsed.ErrorMessage().find(GetParam().messageFragment), std::string::npos)
        << parsed.ErrorMessage();
}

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
                      RefusedCase{
                          "missingTimeLimit", {"--level-time-limit"}, "--level-time-limit needs a value"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

} // namespace
