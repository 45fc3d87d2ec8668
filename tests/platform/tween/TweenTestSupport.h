#pragma once

#include "platform/core/Runtime.h"
#include "platform/math/Math.h"
#include "platform/render/Material.h"
#include "platform/tween/TweenSystem.h"
#include "platform/tween/Tweening.h"
#include "platform/ui/Color.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/TestRuntime.h"

namespace TweenTest {

inline constexpr double kFrame = 1.0 / 60.0;

inline void ExpectVector(const Engine::Vector3& actual, const Engine::Vector3& expected,
                         float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

inline void ExpectColor(const Engine::Color& actual, const Engine::Color& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.a, expected.a, tolerance);
}

/// A colour tween of a material's main colour, as the game makes one above the tween layer.
inline Engine::Tween MaterialColor(Engine::Runtime& runtime,
                                   const std::shared_ptr<Engine::Material>& material,
                                   const Engine::Color& target, float duration) {
    return Engine::Tweening::Color(
        runtime, [material] { return material->Color(); },
        [material](const Engine::Color& colour) { material->SetColor(colour); }, target, duration);
}

/// A runtime with one scene object to tween, stepped in frames of a chosen length.
class TweenFixture : public ::testing::Test {
protected:
    Engine::Runtime& Runtime() { return runtime.Runtime(); }
    Engine::SceneObject& Target() { return *target; }
    Engine::TweenSystem& Tweens() { return Engine::TweenSystem::Of(Runtime()); }
    void Frames(int count, double frameTime = kFrame) { runtime.StepFrames(count, frameTime); }
    /// Steps until game time has advanced `seconds` past now (frames of `frameTime`).
    void Seconds(double seconds, double frameTime = kFrame) {
        // The small slack keeps rounding in the summed frame times from costing an extra frame.
        // Time moves in whole frames, so the wait can overshoot by up to one frame.
        const double end = Runtime().Time().TimeSinceStart() + seconds - 1e-9;
        while (Runtime().Time().TimeSinceStart() < end) {
            runtime.Step(frameTime);
        }
    }

    // Must be declared before `target`, whose initialiser creates an object in this runtime;
    // members are initialised in declaration order.
    Testing::TestRuntime runtime;
    Engine::SceneObject* target = &runtime.Create("Target");
};

} // namespace TweenTest
