/*
 * Checks that what a host writes to the input system is gathered between frames and shown as one
 * steady snapshot per frame. The tests write through setters such as SetKey, TouchDown and Scroll,
 * call Step on the runtime to latch the writes, then read the getters. Down, up and delta values
 * last one frame, while held state lasts until release. A button read before the next Step still
 * shows the previous frame.
 */
#include "platform/input/Input.h"

#include "platform/core/Runtime.h"

#include <gtest/gtest.h>

#include "support/TestRuntime.h"

namespace {

using Engine::MouseButton;
using Engine::TouchPhase;

class InputTest : public ::testing::Test {
protected:
    // Looked up on each call, since the first call to Of adds the system and later ones return
    // that same object.
    Engine::Input& input() { return Engine::Input::Of(runtime.Runtime()); }
    Testing::TestRuntime runtime;
};

TEST_F(InputTest, OfAddsOneInputToTheRuntime) {
    Engine::Input& first = input();
    EXPECT_EQ(&first, &input());
    EXPECT_EQ(runtime->GetSystem<Engine::Input>(), &first);
}

// A tap shorter than a frame must not get lost: both edges are kept for the next frame although
// the button is already up by then.
TEST_F(InputTest, APressAndAReleaseBetweenTwoFramesBothShowInTheNextFrameOnly) {
    input().SetMouseButton(MouseButton::Left, true);
    input().SetMouseButton(MouseButton::Left, false);
    input().TouchDown(4, {10, 20});
    input().TouchUp(4);
    runtime.Step();

    EXPECT_TRUE(input().GetMouseButtonDown(MouseButton::Left));
    EXPECT_TRUE(input().GetMouseButtonUp(MouseButton::Left));
    EXPECT_FALSE(input().GetMouseButton(MouseButton::Left));
    // ASSERT stops the test here, because GetTouch(0) needs a touch to read.
    ASSERT_EQ(input().TouchCount(), 1);
    EXPECT_EQ(input().GetTouch(0).phase, TouchPhase::Ended);

    runtime.Step();
    EXPECT_FALSE(input().GetMouseButtonDown(MouseButton::Left));
    EXPECT_FALSE(input().GetMouseButtonUp(MouseButton::Left));
    // An ended touch stays listed for one frame, then is dropped.
    EXPECT_EQ(input().TouchCount(), 0);
}

TEST_F(InputTest, WhatTheHostWritesDuringAFrameShowsInTheNextFrame) {
    runtime.Step();
    EXPECT_FALSE(input().GetMouseButton(MouseButton::Left)); // this frame is latched now
    input().SetMouseButton(MouseButton::Left, true);
    EXPECT_FALSE(input().GetMouseButtonDown(MouseButton::Left));
    runtime.Step();
    EXPECT_TRUE(input().GetMouseButtonDown(MouseButton::Left));
    EXPECT_TRUE(input().GetMouseButton(MouseButton::Left));
    runtime.Step();
    EXPECT_FALSE(input().GetMouseButtonDown(MouseButton::Left));
    EXPECT_TRUE(input().GetMouseButton(MouseButton::Left)) << "held until released";
}

TEST_F(InputTest, TouchDeltasAddUpEverythingSinceThePreviousFrameWhateverTheFrameRate) {
    input().TouchDown(1, {100, 100});
    runtime.Step();
    EXPECT_EQ(input().GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(input().GetTouch(0).deltaPosition, Engine::Vector2(0, 0));

    // Three moves between two frames (a slow frame): one Moved touch with the summed delta.
    input().TouchMove(1, {110, 100});
    input().TouchMove(1, {120, 105});
    input().TouchMove(1, {130, 110});
    // The longer frame time must not scale the delta: from (100, 100) to (130, 110) is (30, 10)
    // whatever the step.
    runtime.Step(0.1);
    EXPECT_EQ(input().GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(input().GetTouch(0).deltaPosition, Engine::Vector2(30, 10));
    EXPECT_EQ(input().GetTouch(0).position, Engine::Vector2(130, 110));

    runtime.Step();
    EXPECT_EQ(input().GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(input().GetTouch(0).deltaPosition, Engine::Vector2(0, 0));

    input().TouchMove(7, {1, 1}); // an unknown finger is ignored
    input().TouchCancel(1);
    runtime.Step();
    ASSERT_EQ(input().TouchCount(), 1);
    EXPECT_EQ(input().GetTouch(0).phase, TouchPhase::Canceled);
}

TEST_F(InputTest, MouseDeltaScrollAndKeysArePerFrame) {
    input().SetMousePosition({10, 10});
    runtime.Step();
    input().SetMousePosition({15, 30});
    input().Scroll({0, 1});
    // Scroll adds up within a frame, 1 + 2 = 3, while the mouse delta compares two frames: (15,
    // 30) - (10, 10) = (5, 20).
    input().Scroll({0, 2});
    input().SetKey(32, true);
    runtime.Step();
    EXPECT_EQ(input().MouseDelta(), Engine::Vector2(5, 20));
    EXPECT_EQ(input().MouseScrollDelta(), Engine::Vector2(0, 3));
    EXPECT_TRUE(input().GetKeyDown(32));
    EXPECT_TRUE(input().GetKey(32));

    input().SetKey(32, false);
    runtime.Step();
    EXPECT_EQ(input().MouseDelta(), Engine::Vector2(0, 0));
    EXPECT_EQ(input().MouseScrollDelta(), Engine::Vector2(0, 0));
    EXPECT_FALSE(input().GetKeyDown(32));
    EXPECT_TRUE(input().GetKeyUp(32));
    EXPECT_FALSE(input().GetKey(32));
}

TEST_F(InputTest, PositionsAreGivenInPixelsOfTheRenderResolution) {
    // Rendering at half the display size halves positions and deltas alike: touch (1010, 2020)
    // reads as (505, 1010) and its move of (10, 20) as (5, 10).
    runtime->Screen().SetDisplay({1080, 2400, 400.f, {}});
    runtime->Screen().SetResolution(540, 1200, true);
    input().TouchDown(0, {1000, 2000});
    input().SetMousePosition({100, 200});
    runtime.Step();
    input().TouchMove(0, {1010, 2020});
    input().SetMousePosition({120, 200});
    runtime.Step();
    EXPECT_EQ(input().GetTouch(0).position, Engine::Vector2(505, 1010));
    EXPECT_EQ(input().GetTouch(0).deltaPosition, Engine::Vector2(5, 10));
    EXPECT_EQ(input().MousePosition(), Engine::Vector2(60, 100));
    EXPECT_EQ(input().MouseDelta(), Engine::Vector2(10, 0));
}

// Focus reaches the application without waiting for a Step, unlike buttons, keys and touches.
TEST_F(InputTest, FocusIsTheApplicationsFocus) {
    input().SetFocus(false);
    EXPECT_FALSE(runtime->Application().isFocused);
    input().SetFocus(true);
    EXPECT_TRUE(runtime->Application().isFocused);
}

} // namespace
