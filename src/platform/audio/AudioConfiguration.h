#pragma once

namespace Engine {

/// How the audio output is set up. Read with AudioSettings::GetConfiguration or a device's
/// Configuration(); applied with Reset. Output is always stereo.
struct AudioConfiguration {
    static constexpr int kMinSampleRate = 8000;
    static constexpr int kMaxSampleRate = 192000;

    /// Output frames per second. The real output device asks its backend for this rate and reports
    /// the rate it got.
    int sampleRate = 48000;

    bool HasValidRate() const { return sampleRate >= kMinSampleRate && sampleRate <= kMaxSampleRate; }
    bool operator==(const AudioConfiguration&) const = default;
};

} // namespace Engine
