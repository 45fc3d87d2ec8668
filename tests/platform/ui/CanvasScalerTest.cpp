/*
 * Checks how a canvas scaler turns a screen size into a scale factor, how it treats bad settings,
 * and how it drives the canvas on its object. Most of the arithmetic is tested through
 * `ScaleFactorFor`, which takes the screen as an argument, so no real screen change is needed. The
 * last test uses a runtime with a set screen size and reads the result from the canvas.
 */
#include "platform/ui/CanvasScaler.h"

#include "platform/core/Runtime.h"
#include "platform/ui/Canvas.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "support/TestRuntime.h"

namespace {

using Engine::CanvasScaleMode;
using Engine::CanvasScaler;
using Engine::ScreenMatchMode;
using Engine::Vector2;

struct ScaleCase {
    std::string name;
    CanvasScaleMode mode;
    ScreenMatchMode match;
    // 0 takes the width ratio, 1 the height ratio, and values between blend the two.
    float matchWidthOrHeight;
    Vector2 screen;
    float expected;
};

// The ratios are screen / reference. For 540 × 1200 they are 540 / 1080 = 0.5 and 1200 / 1920 =
// 0.625. For 2160 × 960 they are 2 and 0.5: the halfway blend is √(2 · 0.5) = 1, where a plain
// mean would give 1.25; Expand takes the smaller and Shrink the larger. A screen with a zero side
// has no usable ratio and gives 1.
TEST(CanvasScaler, ScaleFactorForAScreen) {
    // Reference resolution 1080 × 1920; constant factor 1.5.
    const std::vector<ScaleCase> cases = {
        {"constant pixel size ignores the screen",
         CanvasScaleMode::ConstantPixelSize,
         ScreenMatchMode::MatchWidthOrHeight,
         0.f,
         {333.f, 777.f},
         1.5f},
        {"match width",
         CanvasScaleMode::ScaleWithScreenSize,
         ScreenMatchMode::MatchWidthOrHeight,
         0.f,
         {540.f, 1200.f},
         0.5f},
        {"match height",
         CanvasScaleMode::ScaleWithScreenSize,
         ScreenMatchMode::MatchWidthOrHeight,
         1.f,
         {540.f, 1200.f},
         0.625f},
        {"halfway blends in log space",
         CanvasScaleMode::ScaleWithScreenSize,
         ScreenMatchMode::MatchWidthOrHeight,
         0.5f,
         {2160.f, 960.f},
         1.f},
        {"halfway between 1 and 4 is 2",
         CanvasScaleMode::ScaleWithScreenSize,
         ScreenMatchMode::MatchWidthOrHeight,
         0.5f,
         {1080.f, 7680.f},
         2.f},
        {"expand keeps the reference visible",
         CanvasScaleMode::ScaleWithScreenSize,
         ScreenMatchMode::Expand,
         0.f,
         {2160.f, 960.f},
         0.5f},
        {"shrink covers the screen",
         CanvasScaleMode::ScaleWithScreenSize,
         ScreenMatchMode::Shrink,
         0.f,
         {2160.f, 960.f},
         2.f},
        {"empty screen",
         CanvasScaleMode::ScaleWithScreenSize,
         ScreenMatchMode::MatchWidthOrHeight,
         0.f,
         {0.f, 960.f},
         1.f},
    };
    Testing::TestRuntime runtime;
    auto& scaler = runtime.Create("canvas").AddComponent<CanvasScaler>();
    scaler.SetReferenceResolution({1080.f, 1920.f});
    // Applies to the constant mode; the rows that scale with the screen must not be affected by
    // it.
    scaler.SetScaleFactor(1.5f);
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All three settings are written for each row, so nothing carries over from the row
        // before.
        scaler.SetUiScaleMode(c.mode);
        scaler.SetScreenMatchMode(c.match);
        scaler.SetMatchWidthOrHeight(c.matchWidthOrHeight);
        EXPECT_NEAR(scaler.ScaleFactorFor(c.screen), c.expected, 1e-5f);
    }
}

TEST(CanvasScaler, DefaultsKeepOneCanvasUnitPerPixel) {
    Testing::TestRuntime runtime;
    auto& scaler = runtime.Create("canvas").AddComponent<CanvasScaler>();
    EXPECT_EQ(scaler.UiScaleMode(), CanvasScaleMode::ConstantPixelSize);
    EXPECT_FLOAT_EQ(scaler.ScaleFactorFor({1080.f, 2400.f}), 1.f);
}

TEST(CanvasScaler, BadSettingsAreReportedAndDoNotReplaceGoodOnes) {
    Testing::TestRuntime runtime;
    auto& scaler = runtime.Create("canvas").AddComponent<CanvasScaler>();
    scaler.SetReferenceResolution({1080.f, 1920.f});
    scaler.SetMatchWidthOrHeight(0.25f);

    // Four refusals follow: a zero width, an infinite height, a negative factor and a NaN match
    // value. Each logs one error and leaves the earlier value in place; the factor was never set,
    // so it stays at its default of 1.
    scaler.SetReferenceResolution({0.f, 100.f});
    scaler.SetReferenceResolution({100.f, std::numeric_limits<float>::infinity()});
    scaler.SetScaleFactor(-2.f);
    scaler.SetMatchWidthOrHeight(std::numeric_limits<float>::quiet_NaN());

    EXPECT_EQ(runtime.CountLines(Engine::LogType::Error, "refused"), 4);
    UiTest::ExpectVector(scaler.ReferenceResolution(), {1080.f, 1920.f});
    EXPECT_FLOAT_EQ(scaler.ScaleFactor(), 1.f);
    EXPECT_FLOAT_EQ(scaler.MatchWidthOrHeight(), 0.25f);

    // A finite value out of range is treated differently: it is limited to 1 and stored, with a
    // warning instead of an error.
    scaler.SetMatchWidthOrHeight(1.5f);
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Warning, "limited"), 1);
    EXPECT_FLOAT_EQ(scaler.MatchWidthOrHeight(), 1.f);
}

TEST(CanvasScaler, DrivesItsCanvasOnlyWhileEnabled) {
    // Both ratios are 0.5 on this screen, so the expected factor does not depend on the match
    // setting. The canvas size is the screen divided by the factor: 540 / 0.5 = 1080 and 960 / 0.5
    // = 1920.
    Testing::TestRuntime runtime(UiTest::Screen(540, 960));
    auto& object = runtime.Create("canvas");
    auto& canvas = object.AddComponent<Engine::Canvas>();
    auto& scaler = object.AddComponent<CanvasScaler>();
    scaler.SetUiScaleMode(CanvasScaleMode::ScaleWithScreenSize);
    scaler.SetReferenceResolution({1080.f, 1920.f});

    EXPECT_FLOAT_EQ(canvas.ScaleFactor(), 0.5f);
    UiTest::ExpectVector(canvas.Size(), {1080.f, 1920.f});

    // Disabling gives the canvas its factor of 1 back, so its size equals the screen in pixels
    // again.
    scaler.SetEnabled(false);
    EXPECT_FLOAT_EQ(canvas.ScaleFactor(), 1.f);
    UiTest::ExpectVector(canvas.Size(), {540.f, 960.f});
}

} // namespace
