// The window's input path from SDL's events to what the game reads: fingers and the mouse land where
// they are on the shown frame, at every render resolution the scaling may choose.

#include "platform/host/window/SdlInputBridge.h"

#include "platform/core/Runtime.h"
#include "platform/input/Input.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "support/TestRuntime.h"

namespace {

using Engine::SdlInputBridge;
using Engine::Vector2;

constexpr int kDisplayWidth = 1080;
constexpr int kDisplayHeight = 2400;

Engine::RuntimeSettings Phone() {
    Engine::RuntimeSettings settings;
    settings.display = {kDisplayWidth, kDisplayHeight, 400.f, {60, 1}};
    return settings;
}

SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y) {
    SDL_Event event{};
    event.type = type;
    event.tfinger.fingerId = finger;
    event.tfinger.x = x;
    event.tfinger.y = y;
    return event;
}

SDL_Event MouseButton(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event event{};
    event.type = type;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.which = which;
    event.button.x = x;
    event.button.y = y;
    return event;
}

struct Case {
    const char* name;
    int renderWidth; // the render resolution's width; its height keeps the display's shape
    int windowWidth; // the window in SDL's mouse units; its drawable may have more pixels
    int windowHeight;
    int drawableScale;
};

class SdlInputBridgeTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        const Case& c = GetParam();
        runtime->Screen().SetResolution(c.renderWidth, c.renderWidth * kDisplayHeight / kDisplayWidth, true);
        view.windowWidth = c.windowWidth;
        view.windowHeight = c.windowHeight;
        view.drawableWidth = c.windowWidth * c.drawableScale;
        view.drawableHeight = c.windowHeight * c.drawableScale;
        view.presented = Engine::Gles::PresentRect::Fit(
            view.drawableWidth, view.drawableHeight, runtime->Screen().Width(), runtime->Screen().Height());
    }

    Engine::Input& input() { return Engine::Input::Of(runtime.Runtime()); }

    /// Where a point of the shown frame (fractions, origin top-left) is in the window's mouse units.
    Vector2 OnWindow(float fx, float fy) const {
        const float scale = static_cast<float>(GetParam().drawableScale);
        const auto& rect = view.presented;
        const float drawableX = static_cast<float>(rect.x) + fx * static_cast<float>(rect.width);
        const float drawableTop = static_cast<float>(view.drawableHeight - rect.y - rect.height);
        const float drawableY = drawableTop + fy * static_cast<float>(rect.height);
        return {drawableX / scale, drawableY / scale};
    }

    /// What the game reads for a point of the shown frame: render pixels, origin lower-left.
    Vector2 Expected(float fx, float fy) {
        const Engine::Screen& screen = runtime->Screen();
        return {fx * static_cast<float>(screen.Width()), (1.f - fy) * static_cast<float>(screen.Height())};
    }

    Testing::TestRuntime runtime{Phone()};
    SdlInputBridge::View view;
};

// A tolerance of a render pixel and a half: window units are whole numbers for the mouse.
constexpr float kPixel = 1.5f;

TEST_P(SdlInputBridgeTest, AFingerLandsWhereItTouchesTheShownFrame) {
    SdlInputBridge bridge(runtime.Runtime());
    // The frame's centre and the corners' cells of the tap code's grid (top right, bottom left).
    const Vector2 points[] = {{0.5f, 0.5f}, {0.9f, 0.08f}, {0.1f, 0.92f}};
    for (const Vector2& point : points) {
        const Vector2 window = OnWindow(point.x, point.y);
        const float nx = window.x / static_cast<float>(view.windowWidth);
        const float ny = window.y / static_cast<float>(view.windowHeight);
        EXPECT_TRUE(bridge.Handle(Finger(SDL_FINGERDOWN, 3, nx, ny), view));
        runtime.Step();
        ASSERT_EQ(input().TouchCount(), 1);
        const Vector2 read = input().GetTouch(0).position;
        const Vector2 expected = Expected(point.x, point.y);
        EXPECT_NEAR(read.x, expected.x, kPixel) << "at (" << point.x << ", " << point.y << ")";
        EXPECT_NEAR(read.y, expected.y, kPixel) << "at (" << point.x << ", " << point.y << ")";
        EXPECT_TRUE(bridge.Handle(Finger(SDL_FINGERUP, 3, nx, ny), view));
        runtime.Step();
        runtime.Step();
    }
}

TEST_P(SdlInputBridgeTest, TheMouseLandsWhereItPointsAndTouchMadeMouseEventsAreLeftOut) {
    SdlInputBridge bridge(runtime.Runtime());
    const Vector2 window = OnWindow(0.75f, 0.25f);
    const int x = static_cast<int>(window.x);
    const int y = static_cast<int>(window.y);
    EXPECT_TRUE(bridge.Handle(MouseButton(SDL_MOUSEBUTTONDOWN, x, y), view));
    runtime.Step();
    EXPECT_TRUE(input().GetMouseButtonDown(Engine::MouseButton::Left));
    const Vector2 read = input().MousePosition();
    const Vector2 wanted = Expected(0.75f, 0.25f);
    const float unit = static_cast<float>(runtime->Screen().Width()) /
                       static_cast<float>(view.presented.width) *
                       static_cast<float>(GetParam().drawableScale);
    EXPECT_NEAR(read.x, wanted.x, kPixel + unit);
    EXPECT_NEAR(read.y, wanted.y, kPixel + unit);

    // The mouse events SDL makes from a finger do not press or move the mouse a second time.
    EXPECT_TRUE(bridge.Handle(MouseButton(SDL_MOUSEBUTTONUP, 0, 0, SDL_TOUCH_MOUSEID), view));
    runtime.Step();
    EXPECT_TRUE(input().GetMouseButton(Engine::MouseButton::Left));
    EXPECT_NEAR(input().MousePosition().x, wanted.x, kPixel + unit);
}

INSTANTIATE_TEST_SUITE_P(RenderScales, SdlInputBridgeTest,
                         ::testing::Values(Case{"floor", 480, 540, 1200, 1}, Case{"start", 675, 540, 1200, 1},
                                           Case{"high", 810, 360, 800, 2}, Case{"full", 1080, 1080, 2400, 1},
                                           Case{"letterboxed", 675, 800, 1000, 1}),
                         [](const ::testing::TestParamInfo<Case>& param) { return param.param.name; });

} // namespace
