/*
 * Keeps the state of one playing clip in either of two ways, settled in Awake. With a device,
 * setters and Play or Stop record the wanted state and queue the source through Changed, and the
 * position is the one the device last reported. Without one, nothing runs per frame: the position
 * is computed on demand from startClock, startFrames and the pitch. In both, playing is true only
 * while a clip is set, since Play refuses a missing clip and SetClip stops before it swaps; the
 * position code relies on that.
 */
#include "platform/audio/AudioSource.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioMixClock.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace Engine {

AudioSource::AudioSource() = default;

AudioSource::~AudioSource() {
    Unbind();
}

void AudioSource::Awake() {
    device = Runtime().GetSystem<AudioDevice>();
    if (device != nullptr) {
        device->Attach(*this);
    } else {
        mixClock = &AudioMixClock::Of(Runtime());
    }
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::OnDestroy() {
    playing = false;
    Unbind();
}

// Runs from both OnDestroy and the destructor; clearing device makes the second call do nothing.
void AudioSource::Unbind() {
    if (device != nullptr) {
        device->Detach(*this);
        device = nullptr;
    }
}

double AudioSource::AudioClock() const {
    if (mixClock != nullptr) {
        return mixClock->MixedUntil();
    }
    const Engine::Time& time = Runtime().Time();
    return time.UnscaledTime() - static_cast<double>(time.UnscaledDeltaTime());
}

// Needs a clip. A 48000 Hz clip started at 2 s with pitch 2 is at frame 48000 when the clock reads
// 2.5 s.
double AudioSource::TimelineFrames() const {
    const double elapsed = std::max(0.0, AudioClock() - startClock);
    return startFrames + elapsed * static_cast<double>(pitch) * static_cast<double>(clip->Frequency());
}

bool AudioSource::IsPlaying() const {
    if (device != nullptr || !playing) {
        return playing;
    }
    // The playing flag stays true after a sound without a device runs out, so the end is found
    // here by comparing positions.
    return loop || std::floor(TimelineFrames()) < static_cast<double>(clip->Frames());
}

std::int64_t AudioSource::TimeSamples() const {
    if (!IsPlaying()) {
        return 0;
    }
    if (device != nullptr) {
        return devicePosition;
    }
    const auto frames = static_cast<std::int64_t>(std::floor(TimelineFrames()));
    return loop ? frames % clip->Frames() : frames;
}

float AudioSource::Time() const {
    if (!clip) {
        return 0.f;
    }
    return static_cast<float>(static_cast<double>(TimeSamples()) / clip->Frequency());
}

// Without this, turning loop on after the sound had ended would make IsPlaying true again and
// revive it.
void AudioSource::Settle() {
    if (device == nullptr && playing && !IsPlaying()) {
        playing = false;
    }
}

// Must run before pitch or loop is assigned, as it uses the old values. Otherwise a new pitch
// would also apply to time already played, and a looping 1000-frame clip at unwrapped frame 2300
// would end at once when loop is cleared, instead of going on from frame 300.
void AudioSource::Reanchor() {
    if (device != nullptr || !playing) {
        return;
    }
    const double frames = TimelineFrames();
    startFrames = loop ? std::fmod(frames, static_cast<double>(clip->Frames())) : frames;
    startClock = AudioClock();
}

void AudioSource::Changed(Command next) {
    if (device == nullptr) {
        return;
    }
    // A plain setting change keeps the pending command, so Play followed by SetVolume still plays.
    // A later Play or Stop replaces the earlier one.
    if (next != Command::None) {
        command = next;
    }
    device->Queue(*this);
}

void AudioSource::SetClip(std::shared_ptr<const AudioClip> value) {
    if (value == clip) {
        return;
    }
    if (playing) {
        Stop();
    }
    clip = std::move(value);
    Changed();
}

void AudioSource::SetVolume(float value) {
    // Tested first because NaN passes through std::clamp and compares unequal to everything.
    if (std::isnan(value)) {
        Runtime().Log().Warning(
            fmt::format("AudioSource on \"{}\": refused a volume of NaN; the volume stays {}",
                        SceneObject().Name(), volume));
        return;
    }
    value = std::clamp(value, 0.f, 1.f);
    if (value == volume) {
        return;
    }
    volume = value;
    Changed();
}

void AudioSource::SetPitch(float value) {
    if (std::isnan(value)) {
        Runtime().Log().Warning(
            fmt::format("AudioSource on \"{}\": refused a pitch of NaN; the pitch stays {}",
                        SceneObject().Name(), pitch));
        return;
    }
    if (value < kMinPitch || value > kMaxPitch) {
        const float clamped = std::clamp(value, kMinPitch, kMaxPitch);
        Runtime().Log().Warning(
            fmt::format("AudioSource on \"{}\": a pitch of {} is outside {} … {}; using {}",
                        SceneObject().Name(), value, kMinPitch, kMaxPitch, clamped));
        value = clamped;
    }
    if (value == pitch) {
        return;
    }
    Settle();
    Reanchor();
    pitch = value;
    Changed();
}

void AudioSource::SetLoop(bool value) {
    if (value == loop) {
        return;
    }
    Settle();
    Reanchor();
    loop = value;
    Changed();
}

void AudioSource::Play() {
    if (!IsActiveAndEnabled()) {
        Runtime().Log().Warning(
            fmt::format("AudioSource on \"{}\": cannot play while the source is inactive or disabled",
                        SceneObject().Name()));
        return;
    }
    if (!clip) {
        Runtime().Log().Warning(
            fmt::format("AudioSource on \"{}\": Play without a clip", SceneObject().Name()));
        return;
    }
    playing = true;
    startClock = AudioClock();
    startFrames = 0.0;
    devicePosition = 0;
    Changed(Command::Play);
}

void AudioSource::Stop() {
    playing = false;
    devicePosition = 0;
    Changed(Command::Stop);
}

} // namespace Engine
