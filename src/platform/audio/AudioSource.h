#pragma once

#include "platform/core/Component.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Engine {

class AudioClip;
class AudioDevice;
class AudioMixClock;

/// A component that plays one AudioClip: a non-spatial (2D) sound whose channels go straight to the
/// speakers, a mono clip to both.
///
/// With an audio device in the runtime (found when the source wakes, so the host installs the device
/// first), the commands are handed to the device and carried out at its next mix, in the frame's
/// render phase; IsPlaying and the position read the device's state as of that mix, and Play or Stop
/// change them at once. Without a device the source keeps the same state by itself, its position
/// advancing with the runtime's unscaled time as of each render phase (AudioMixClock), exactly as the
/// loopback device would mix it, so code that watches sources behaves the same headless.
///
/// Play on a source that is not active and enabled, or without a clip, is refused with a warning.
/// Disabling or destroying the source stops it.
class AudioSource final : public Behaviour {
public:
    static constexpr float kMinPitch = 0.01f;
    static constexpr float kMaxPitch = 10.f;

    AudioSource();
    ~AudioSource() override;

    const std::shared_ptr<const AudioClip>& Clip() const { return clip; }
    /// Sets the clip to play; a different clip stops the source first.
    void SetClip(std::shared_ptr<const AudioClip> value);

    /// Linear gain, 0 … 1 (values outside are clamped; NaN is refused with a warning).
    float Volume() const { return volume; }
    void SetVolume(float value);

    /// Playback speed and pitch factor, kMinPitch … kMaxPitch (values outside are clamped with a
    /// warning).
    float Pitch() const { return pitch; }
    void SetPitch(float value);

    bool Loop() const { return loop; }
    void SetLoop(bool value);

    /// Starts the clip from its beginning (also when it is already playing).
    void Play();
    /// Stops and rewinds.
    void Stop();

    bool IsPlaying() const;
    /// The playback position in seconds of the clip; 0 when not playing.
    float Time() const;
    /// The playback position in frames of the clip; 0 when not playing.
    std::int64_t TimeSamples() const;

    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class AudioDevice;

    enum class Command : std::uint8_t { None, Play, Stop };

    /// Without a device, the time mixed so far, which the position follows.
    double AudioClock() const;
    /// The position without a device, in (fractional) frames of the clip, unwrapped.
    double TimelineFrames() const;
    /// Without a device, turns a sound that ran out into a stopped one before a setting changes.
    void Settle();
    /// Without a device, restarts the timeline from the current position (before pitch changes).
    void Reanchor();
    void Changed(Command command = Command::None);
    void Unbind();

    std::shared_ptr<const AudioClip> clip;
    float volume = 1.f;
    float pitch = 1.f;
    bool loop = false;
    bool playing = false;

    // Without a device: where the timeline started.
    AudioMixClock* mixClock = nullptr;
    double startClock = 0.0;
    double startFrames = 0.0;

    // With a device; written by the device.
    AudioDevice* device = nullptr;
    unsigned voice = 0;              // the device's source name; 0 before the first play
    std::uint64_t boundClip = 0;     // Id of the clip the voice holds
    std::int64_t devicePosition = 0; // frames, as of the last mix
    Command command = Command::None; // what the next mix does
    bool queued = false;             // in the device's list of changed sources
    bool tracked = false;            // in the device's list of playing sources
};

} // namespace Engine
