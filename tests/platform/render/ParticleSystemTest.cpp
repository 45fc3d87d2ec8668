/*
 * Runs particle systems on a stepped runtime and checks emission, lifetimes, looping, the particle
 * cap and repeatability. Most tests get their system from one helper with a cycle of 1 s, a
 * lifetime of 0.5 s, 20 particles per second and a burst of 3, then step in tenths of a second and
 * compare the state with sums made from those numbers. Emitting and playing are kept apart: a
 * system that no longer emits still plays while particles live.
 */
#include "platform/render/ParticleSystem.h"

#include "platform/core/Runtime.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/TestRuntime.h"

namespace {

using Engine::ParticleSystem;

class ParticleSystemTest : public ::testing::Test {
protected:
    // The object is inactive while the settings are written, so activating it at the end starts
    // the system with these values and not with the defaults. The burst is therefore present as
    // soon as this returns.
    ParticleSystem& Make(bool playOnAwake = true) {
        auto& object = runtime.Create("Effect");
        object.SetActive(false);
        auto& system = object.AddComponent<ParticleSystem>();
        system.playOnAwake = playOnAwake;
        system.settings.duration = 1.f;
        system.settings.startLifetime = 0.5f;
        system.settings.emissionRate = 20.f;
        system.settings.burstCount = 3;
        system.settings.maxParticles = 100;
        object.SetActive(true);
        return system;
    }

    Testing::TestRuntime runtime;
};

TEST_F(ParticleSystemTest, PlaysOnAwakeWithItsBurstAndEmitsAtItsRate) {
    ParticleSystem& system = Make();
    EXPECT_TRUE(system.IsEmitting());
    EXPECT_EQ(system.ParticleCount(), 3u); // the start burst
    runtime.StepFrames(4, 0.1);            // 0.4 s at 20 per second; nothing has died yet
    EXPECT_EQ(system.ParticleCount(), 3u + 8u);
    for (const Engine::Particle& p : system.Particles()) {
        EXPECT_LT(p.age, p.lifetime);
    }
}

TEST_F(ParticleSystemTest, StopEndsEmissionAndTheLivingParticlesLiveOut) {
    ParticleSystem& system = Make();
    runtime.StepFrames(3, 0.1);
    system.Stop();
    EXPECT_FALSE(system.IsEmitting());
    EXPECT_TRUE(system.IsPlaying()); // particles still alive
    const std::size_t alive = system.ParticleCount();
    runtime.Step(0.1);
    EXPECT_LE(system.ParticleCount(), alive);
    // With the step before, 0.7 s have passed since Stop, longer than the 0.5 s lifetime of even
    // the youngest particle.
    runtime.StepFrames(6, 0.1);
    EXPECT_EQ(system.ParticleCount(), 0u);
    EXPECT_FALSE(system.IsPlaying());
}

TEST_F(ParticleSystemTest, LoopingOffLetsTheCycleFinishThenStops) {
    ParticleSystem& system = Make();
    runtime.StepFrames(5, 0.1); // half a cycle
    system.SetLoop(false);
    EXPECT_FALSE(system.Loop());
    // Now at 0.9 s of a 1 s cycle; the next two steps reach 1.1 s and cross its end. Staying a
    // step away from the boundary avoids depending on rounding of the summed time.
    runtime.StepFrames(4, 0.1);
    EXPECT_TRUE(system.IsEmitting()); // still in the first cycle
    runtime.StepFrames(2, 0.1);
    EXPECT_FALSE(system.IsEmitting());
    runtime.StepFrames(10, 0.1);
    EXPECT_FALSE(system.IsPlaying());

    // Looping on: cycles go on with a burst each.
    ParticleSystem& looping = Make();
    // 2.5 s covers two full cycles and half of a third, so emission must have restarted.
    runtime.StepFrames(25, 0.1);
    EXPECT_TRUE(looping.IsEmitting());
}

TEST_F(ParticleSystemTest, ClearPlayOnAwakeOffAndTheParticleCap) {
    ParticleSystem& idle = Make(false);
    runtime.StepFrames(3, 0.1);
    EXPECT_FALSE(idle.IsPlaying());
    idle.settings.maxParticles = 5;
    // At this rate 0.3 s would bring about 300 particles, so the count of 5 can come only from the
    // cap.
    idle.settings.emissionRate = 1000.f;
    idle.Play();
    runtime.StepFrames(3, 0.1);
    EXPECT_EQ(idle.ParticleCount(), 5u);
    idle.Clear();
    EXPECT_EQ(idle.ParticleCount(), 0u);
    EXPECT_TRUE(idle.IsPlaying()); // still emitting
}

TEST_F(ParticleSystemTest, ColourSizeAndGravityChangeOverALife) {
    ParticleSystem& system = Make(false);
    // No rate, speed or spawn radius: what remains is one particle whose changes come from the
    // curves and gravity alone.
    system.settings.emissionRate = 0.f;
    system.settings.burstCount = 1;
    system.settings.startSpeed = 0.f;
    system.settings.shapeRadius = 0.f;
    system.settings.startLifetime = 1.f;
    system.settings.startColor = Engine::Color::White();
    system.settings.endColor = Engine::Color::Red().WithAlpha(0.f);
    system.settings.endSizeFactor = 0.f;
    system.settings.gravityModifier = 1.f;
    system.Play();
    // Half of the 1 s lifetime: green falls from 1 to 0 and alpha likewise, so both stand at 0.5.
    runtime.StepFrames(5, 0.1);
    ASSERT_EQ(system.ParticleCount(), 1u);
    const Engine::Particle& p = system.Particles()[0];
    EXPECT_NEAR(p.color.g, 0.5f, 1e-4f);
    EXPECT_NEAR(p.color.a, 0.5f, 1e-4f);
    EXPECT_NEAR(p.size, 0.5f, 1e-4f);
    EXPECT_LT(p.velocity.y, -4.f);
    EXPECT_LT(p.position.y, 0.f);
}

TEST_F(ParticleSystemTest, TheSameSeedGivesTheSameParticles) {
    auto run = [] {
        // Each run owns a fresh runtime, so nothing carries over from the first to the second; the
        // positions are then compared exactly, without tolerance.
        Testing::TestRuntime other;
        auto& system = other.Create("Effect").AddComponent<ParticleSystem>();
        other.StepFrames(10, 0.05);
        std::vector<Engine::Vector3> positions;
        for (const auto& p : system.Particles()) {
            positions.push_back(p.position);
        }
        return positions;
    };
    const auto first = run();
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, run());
}

} // namespace
