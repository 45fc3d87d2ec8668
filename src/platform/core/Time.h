#pragma once

#include <cstdint>

namespace Engine {

/// The clocks of a runtime. The host supplies each frame's real duration; game time is that duration
/// capped at the maximum frame time and multiplied by the time scale. Read-only for game code apart
/// from the time scale.
class Time {
public:
    /// Scaled game time of this frame, in seconds (capped, times the time scale).
    float DeltaTime() const { return deltaTime; }
    /// The frame's real duration as the host reported it, neither capped nor scaled.
    float UnscaledDeltaTime() const { return unscaledDeltaTime; }
    /// Game time since start, in seconds.
    double TimeSinceStart() const { return time; }
    /// Real time since start summed from the frames' real durations.
    double UnscaledTime() const { return unscaledTime; }
    /// Real time since the runtime was created.
    double RealtimeSinceStartup() const { return unscaledTime; }
    float FixedDeltaTime() const { return fixedDeltaTime; }
    float MaximumDeltaTime() const { return maximumDeltaTime; }
    float TimeScale() const { return timeScale; }
    void SetTimeScale(float scale) { timeScale = scale < 0.f ? 0.f : scale; }
    void SetFixedDeltaTime(float seconds) { fixedDeltaTime = seconds > 0.0001f ? seconds : 0.0001f; }
    void SetMaximumDeltaTime(float seconds) { maximumDeltaTime = seconds; }
    /// Frames completed so far; 0 during the first frame.
    std::int64_t FrameCount() const { return frameCount; }
    /// True while the fixed steps of the frame run.
    bool InFixedTimeStep() const { return inFixedStep; }

private:
    friend class Runtime;

    float deltaTime = 0.f;
    float unscaledDeltaTime = 0.f;
    double time = 0.0;
    double unscaledTime = 0.0;
    double fixedTime = 0.0;
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.f / 3.f;
    float timeScale = 1.f;
    double fixedAccumulator = 0.0;
    std::int64_t frameCount = 0;
    bool inFixedStep = false;
};

} // namespace Engine
