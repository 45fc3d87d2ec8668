/*
 * Checks how a state machine reacts to triggers, elapsed time and direct jumps, and how a flapping
 * wing takes its cue from the current state. Each test gets a fresh runtime and one animator with
 * the same three states. After setting a trigger or jumping to a state, the tests step the runtime
 * by known amounts and then read back the state, the log or the wing's angle.
 */
#include "platform/render/Animator.h"

#include "platform/core/Runtime.h"
#include "platform/render/WingFlap.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/TestRuntime.h"

namespace {

using Engine::Animator;
using Engine::WingFlap;

class AnimatorTest : public ::testing::Test {
protected:
    AnimatorTest() {
        // The first state added is the one the animator starts in, as the first test expects
        // before any step.
        animator.AddState("Fly");
        animator.AddState("Bite");
        animator.AddState("Idle");
        animator.AddTransition("Fly", "Bite", "Bite");
        animator.AddTransitionAfter("Bite", "Fly", 1.f);
    }

    Testing::TestRuntime runtime;
    // Declared after runtime, which must exist before it can create the object.
    Animator& animator = runtime.Create("Mosquito").AddComponent<Animator>();
};

TEST_F(AnimatorTest, TriggersMoveBetweenStatesAndTimedTransitionsReturn) {
    EXPECT_EQ(animator.CurrentState(), "Fly");
    runtime.Step(0.1);
    EXPECT_NEAR(animator.StateTime(), 0.1f, 1e-6f);
    animator.SetTrigger("Bite");
    runtime.Step(0.1);
    EXPECT_EQ(animator.CurrentState(), "Bite");
    EXPECT_FALSE(animator.IsTriggerSet("Bite")); // used up
    // Ten steps of 0.1 s cover the 1 s after which Bite hands back to Fly.
    runtime.StepFrames(10, 0.1);
    EXPECT_EQ(animator.CurrentState(), "Fly");
}

TEST_F(AnimatorTest, ATriggerWaitsForItsStateUnlessReset) {
    animator.Play("Idle");
    animator.SetTrigger("Bite");
    runtime.Step();
    EXPECT_EQ(animator.CurrentState(), "Idle");
    EXPECT_TRUE(animator.IsTriggerSet("Bite"));
    animator.ResetTrigger("Bite");
    // Had the trigger survived the reset, this return to Fly would lead on to Bite.
    animator.Play("Fly");
    runtime.Step();
    EXPECT_EQ(animator.CurrentState(), "Fly");
}

TEST_F(AnimatorTest, AnUnknownTriggerIsWarnedAboutOnce) {
    animator.SetTrigger("Sting");
    animator.SetTrigger("Sting");
    runtime.Step();
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Warning, "\"Sting\""), 1);
    EXPECT_EQ(animator.CurrentState(), "Fly");
    animator.AddTransition("Fly", "Nowhere", "Go");
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Error, "unknown state"), 1);
}

TEST_F(AnimatorTest, ParametersReadBackAndDefaultToZero) {
    EXPECT_EQ(animator.GetFloat("speed"), 0.f);
    animator.SetFloat("speed", 2.5f);
    animator.SetBool("clinging", true);
    EXPECT_EQ(animator.GetFloat("speed"), 2.5f);
    EXPECT_TRUE(animator.GetBool("clinging"));
}

TEST_F(AnimatorTest, WingsFlapInTheirStatesAndSettleOtherwise) {
    auto& wing = runtime.Create("Wing");
    auto& flap = wing.AddComponent<WingFlap>();
    flap.animator = &animator;
    flap.flapStates = {"Fly"};
    flap.amplitude = 30.f;
    flap.frequency = 10.f;
    float largest = 0.f;
    for (int i = 0; i < 20; ++i) {
        runtime.Step(0.01);
        largest = std::max(largest, std::abs(flap.Angle()));
    }
    EXPECT_TRUE(flap.IsFlapping());
    // Samples every 0.01 s can miss the crest, so the lower bound is 25 and not the full 30.
    EXPECT_GT(largest, 25.f);
    EXPECT_LE(largest, 30.f + 1e-3f);

    animator.Play("Idle");
    runtime.StepFrames(60, 0.05);
    EXPECT_FALSE(flap.IsFlapping());
    EXPECT_LT(std::abs(flap.Angle()), 0.01f);
    EXPECT_LT(Engine::Math::Angle(wing.Transform().LocalRotation(), Engine::Math::kIdentity), 0.02f);
}

} // namespace
