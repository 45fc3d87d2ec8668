/*
 * Exercises how the hub picks a render resolution: turning a dpi into a screen size and profile,
 * stepping up and down a quality ladder, and choosing a step at random with weights taken from the
 * frame rate. The hub is not started, so each test sets its record, native screen and profiles by
 * hand. ApplyResolution does the sizing, DownResolution and UpResolution give the neighbouring
 * steps, CalcResolutionCandidates weighs them, and TryChangeResolution draws one and applies it.
 * Decisions depend on the record left by earlier ones, so tests that repeat them reset it each
 * time.
 */
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "service/SystemService.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "support/TestRuntime.h"

namespace {

using Quelt::HyperCasual::SystemService;

Engine::RenderProfile Profile(int shadowMap) {
    Engine::RenderProfile profile;
    profile.name = "shadow" + std::to_string(shadowMap);
    profile.shadowMapResolution = shadowMap;
    return profile;
}

// A hub that has not started: the scaling works on its record, its native screen and the runtime's
// render profiles (1024, 2048, 4096).
class ResolutionTest : public ::testing::Test {
protected:
    ResolutionTest() {
        runtime->RenderProfiles().SetProfiles({Profile(1024), Profile(2048), Profile(4096)});
        Native(1080, 2400, 400.f);
        hub.MutableSaveData() = SystemService::SaveData(250.f, false);
    }
    // The hub's idea of the physical screen and the runtime's display are set together so that
    // both describe the same device.
    void Native(int width, int height, float dpi) {
        hub.SetPhysicalScreen(width, height, dpi);
        runtime->Screen().SetDisplay({width, height, dpi, {60, 1}});
    }

    Testing::TestRuntime runtime;
    // Declared after the runtime because its initialiser creates the object there, and members are
    // initialised in the order of declaration.
    SystemService& hub = runtime.Create("hub").AddComponent<SystemService>();
};

struct ApplyCase {
    const char* name;
    int width;
    int height;
    float nativeDpi;
    float requestedDpi;
    int expectedWidth;
    int expectedHeight;
    float expectedDpi;
    int expectedShadowMap;
};

class ApplyResolutionTest : public ResolutionTest, public ::testing::WithParamInterface<ApplyCase> {};

// For the 400 dpi phone, 250 / 400 is 0.625, so 1080 becomes 675, rounded up to 676, and 2400
// becomes 1500. The smallest shadow map that covers the longer side of 1500 is 2048. At 150 of 320
// dpi a width of 720 would fall to 337.5, so the minimum of 480 takes over: the scale is 2/3, the
// height 853 rounded up to 856, and the applied dpi 213.33. A side of 5000 exceeds every map and
// gets the largest.
TEST_P(ApplyResolutionTest, SetsTheScreenAndProfileAndReturnsTheAppliedDpi) {
    const ApplyCase& c = GetParam();
    Native(c.width, c.height, c.nativeDpi);
    const float applied = hub.ApplyResolution(c.requestedDpi, 1, false);
    EXPECT_EQ(runtime->Screen().Width(), c.expectedWidth);
    EXPECT_EQ(runtime->Screen().Height(), c.expectedHeight);
    EXPECT_NEAR(applied, c.expectedDpi, 0.01f);
    EXPECT_EQ(runtime->RenderProfiles().Active().shadowMapResolution, c.expectedShadowMap);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ApplyResolutionTest,
    ::testing::Values(ApplyCase{"phone400dpi", 1080, 2400, 400.f, 250.f, 676, 1500, 250.f, 2048},
                      ApplyCase{"portraitMinimum", 720, 1280, 320.f, 150.f, 480, 856, 213.33f, 1024},
                      ApplyCase{"aboveNativeIsNative", 1080, 2400, 400.f, 800.f, 1080, 2400, 400.f, 4096},
                      ApplyCase{"longerSideBeyondEveryShadowMap", 2500, 5000, 400.f, 400.f, 2500, 5000, 400.f,
                                4096}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(ResolutionTest, ProfileGetsTheSampleCountCascadesAndShadowDistance) {
    hub.ApplyResolution(250.f, 4, true);
    const Engine::RenderProfile& active = runtime->RenderProfiles().Active();
    EXPECT_EQ(active.antiAliasing, 4);
    EXPECT_EQ(active.shadowCascadeCount, 2);
    // Cascades come with a longer shadow distance: 256 with them, 64 without.
    EXPECT_FLOAT_EQ(active.shadowDistance, 256.f);
    hub.ApplyResolution(250.f, 3, false);
    EXPECT_EQ(runtime->RenderProfiles().Active().antiAliasing, 1)
        << "a sample count outside 1, 2, 4 renders with 1";
    EXPECT_FLOAT_EQ(runtime->RenderProfiles().Active().shadowDistance, 64.f);
    // Only the second call matches this line, as the first logged other sample and cascade values.
    // The scale is 250 / 400, and index 1 is the 2048 profile, the second in the list.
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Log,
                                 "SetReso: 676x1500 physicalDpi=400 settingDpi=250 1080x2400 "
                                 "scale=0.625 shadow=2048 msaa=1 index=1 cascadeS=False"),
              1);
}

TEST_F(ResolutionTest, NoProfileIsAConfigurationError) {
    runtime->RenderProfiles().SetProfiles({});
    EXPECT_THROW(hub.ApplyResolution(250.f, 1, false), std::runtime_error);
}

TEST_F(ResolutionTest, LadderStepsAndItsEnds) {
    float dpi = 400.f;
    int msaa = 2;
    bool cascade = false;
    // The step functions change their arguments in place, so each call goes on from the last
    // result. Going down gives up samples before resolution: 2 samples become 1 while the dpi
    // stays, and only the next call divides the dpi by 1.1.
    hub.DownResolution(dpi, msaa, cascade);
    EXPECT_EQ(msaa, 1);
    EXPECT_FLOAT_EQ(dpi, 400.f);
    hub.DownResolution(dpi, msaa, cascade);
    EXPECT_FLOAT_EQ(dpi, 400.f / 1.1f);

    dpi = 390.f;
    // 390 times 1.1 would be 429, above the native 400.
    hub.UpResolution(dpi, msaa, cascade);
    EXPECT_FLOAT_EQ(dpi, 400.f) << "capped at the native dpi";

    // At the top with cascades not allowed, nothing changes.
    dpi = 400.f;
    msaa = 4;
    cascade = false;
    hub.UpResolution(dpi, msaa, cascade);
    EXPECT_FALSE(cascade);
    // With dpi and samples at their limits, cascades are the one step left, and this setting has
    // to allow it. They are also the first thing dropped on the way down, so the samples stay at
    // 4.
    hub.resolutionSettings.shadowCascadeEnabled = true;
    hub.UpResolution(dpi, msaa, cascade);
    EXPECT_TRUE(cascade);
    hub.DownResolution(dpi, msaa, cascade);
    EXPECT_FALSE(cascade);
    EXPECT_EQ(msaa, 4);
}

struct DecisionCase {
    const char* name;
    double frameTimeMs;
    float expectedEstimate;
    double down;
    double stay;
    double up;
};

class DecisionTest : public ResolutionTest, public ::testing::WithParamInterface<DecisionCase> {};

TEST_P(DecisionTest, FirstDecisionOnAFreshRecordHasTheExpectedEstimateAndOdds) {
    const DecisionCase& c = GetParam();
    const float fps = static_cast<float>(1000.0 / c.frameTimeMs);
    // The estimate as the decision computes it: no previous sample (prevMsaa 0), so only this one.
    SystemService::SaveData& record = hub.MutableSaveData();
    record.prevFps = 60.f;
    record.prevUrpDpi = 250.f;
    // Half of the frame-rate change per unit of dpi change. At 20 ms the rate is 50, so 0.5 * (50
    // - 60) / 250 = -0.02; at 40 ms it is 25, so 0.5 * (25 - 60) / 250 = -0.07.
    record.dFpsPerReso = 0.5f * (fps - 60.f) / 250.f;
    EXPECT_NEAR(record.dFpsPerReso, c.expectedEstimate, 1e-6f);

    const auto candidates = hub.CalcResolutionCandidates(fps, 60.f);
    const double down = static_cast<double>(candidates.down.weight);
    const double stay = static_cast<double>(candidates.stay.weight);
    const double up = static_cast<double>(candidates.up.weight);
    // The weights need not add up to one, so each is divided by their sum before it is compared
    // with a probability.
    EXPECT_NEAR(down / (down + stay + up), c.down, 0.002);
    EXPECT_NEAR(stay / (down + stay + up), c.stay, 0.002);
    EXPECT_NEAR(up / (down + stay + up), c.up, 0.002);
    // One ladder step from 250 in either direction: 250 / 1.1 and 250 * 1.1.
    EXPECT_NEAR(candidates.down.dpi, 227.27f, 0.01f);
    EXPECT_NEAR(candidates.up.dpi, 275.f, 0.01f);

    // The same odds as frequencies of real decisions from a seeded random source.
    int downs = 0;
    int stays = 0;
    const int draws = 6000;
    runtime->Random().InitState(12345);
    for (int i = 0; i < draws; ++i) {
        // Starts every draw from the same record and resolution. Otherwise each decision would
        // build on the one before, and the counts would no longer estimate the odds of a first
        // decision.
        hub.MutableSaveData() = SystemService::SaveData(250.f, false);
        hub.ApplyResolution(250.f, 1, false);
        hub.TryChangeResolution(c.frameTimeMs, false);
        EXPECT_NEAR(hub.GetSaveData().dFpsPerReso, c.expectedEstimate, 1e-6f);
        const float dpi = hub.GetSaveData().urpDpi;
        // A step down lands near 227, well under the limit, and a stay keeps exactly 250. Steps up
        // are whatever remains and are not counted.
        downs += dpi < 249.f;
        stays += dpi == 250.f;
    }
    // With 6000 draws the standard error at odds of one third is about 0.006, so the tolerance of
    // 0.025 is roughly four of them.
    EXPECT_NEAR(downs / static_cast<double>(draws), c.down, 0.025);
    EXPECT_NEAR(stays / static_cast<double>(draws), c.stay, 0.025);
}

INSTANTIATE_TEST_SUITE_P(Decisions, DecisionTest,
                         ::testing::Values(DecisionCase{"twentyMs", 20.0, -0.02f, 0.333, 0.335, 0.332},
                                           DecisionCase{"fortyMs", 40.0, -0.07f, 0.628, 0.273, 0.099}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(ResolutionTest, DownOnlyTurnsTheUpShareIntoStay) {
    int ups = 0;
    runtime->Random().InitState(99);
    for (int i = 0; i < 500; ++i) {
        hub.MutableSaveData() = SystemService::SaveData(250.f, false);
        hub.ApplyResolution(250.f, 1, false);
        hub.TryChangeResolution(20.0, true);
        // At 20 ms about a third of free decisions would go up, so 500 draws without a single rise
        // cannot be luck.
        ups += hub.GetSaveData().urpDpi > 251.f;
    }
    EXPECT_EQ(ups, 0);
}

TEST_F(ResolutionTest, NothingIsAppliedWhenTheAppliedTripleWouldNotChange) {
    struct Case {
        const char* name;
        int width;
        int height;
        float nativeDpi;
        float urpDpi;
        int msaa;
        float candidateDpi; // what a decision hands on: a weighted dpi
    };
    // At the top the up candidate's weighted dpi is above the native dpi, which caps it; at the
    // floor the portrait minimum holds the dpi however far the down candidate goes.
    for (const Case c : {Case{"top", 1080, 2400, 400.f, 400.f, 4, 400.f * std::pow(4.f, 0.125f)},
                         Case{"floor", 720, 1280, 320.f, 213.33333f, 1, 150.f}}) {
        SCOPED_TRACE(c.name);
        Native(c.width, c.height, c.nativeDpi);
        hub.MutableSaveData().msaa = c.msaa;
        // The record takes the dpi that was really applied, so that record and screen agree before
        // the candidate is tried.
        hub.MutableSaveData().urpDpi = hub.ApplyResolution(c.urpDpi, c.msaa, false);
        runtime->Screen().SetResolution(1, 1, true); // would be set again by a needless apply
        // Counted only now, since the setup call above has logged a line of its own.
        const int before = runtime.CountLines(Engine::LogType::Log, "SetReso");
        // At the top the candidate is about 476 dpi and is cut back to 400; at the floor 150 is
        // raised to 213.33. Both end where they started.
        hub.TryApplyResolution(c.candidateDpi, c.msaa, false, 30.f);
        EXPECT_EQ(runtime.CountLines(Engine::LogType::Log, "SetReso"), before);
        EXPECT_EQ(runtime.CountLines(Engine::LogType::Log, "TryApplyResolution"), 0);
        EXPECT_EQ(runtime->Screen().Width(), 1);
    }
    // A change of the sample count alone is applied.
    hub.TryApplyResolution(150.f, 2, false, 30.f);
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Log, "TryApplyResolution"), 1);
    // Goes on from the floor case: the dpi is held at the minimum as before, so the step from 1 to
    // 2 samples is the only difference.
    EXPECT_EQ(hub.GetSaveData().msaa, 2);
}

TEST_F(ResolutionTest, NoDecisionWithoutAFrameTime) {
    // These would turn into an infinite, negative, undefined or zero frame rate. The record
    // keeping its zeros shows that no decision was taken from them.
    for (const double frameTime : {0.0, -5.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(frameTime);
        hub.TryChangeResolution(frameTime, false);
        EXPECT_FLOAT_EQ(hub.GetSaveData().prevFps, 0.f);
        EXPECT_FLOAT_EQ(hub.GetSaveData().dFpsPerReso, 0.f);
    }
}

// 675 + 3 = 678 drops to 676, and 676 + 3 = 679 drops to 676 as well, so multiples of four stay as
// they are.
TEST(RoundUp4, ClearsTheLowBitsAfterAddingThree) {
    EXPECT_EQ(SystemService::RoundUp4(675), 676);
    EXPECT_EQ(SystemService::RoundUp4(676), 676);
    EXPECT_EQ(SystemService::RoundUp4(853), 856);
    EXPECT_EQ(SystemService::RoundUp4(0), 0);
}

} // namespace
