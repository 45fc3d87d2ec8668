/*
 * Holds one time value per runtime, moved only by Render, so the sources that share it see it
 * stand still between render phases.
 */
#include "platform/audio/AudioMixClock.h"

#include "platform/core/Runtime.h"

namespace Engine {

// Made in a frame at 5.0 s with a delta of 0.5 s, it starts at 4.5.
AudioMixClock::AudioMixClock(Engine::Runtime& runtime)
    : runtime(runtime)
    , mixedUntil(runtime.Time().UnscaledTime() - static_cast<double>(runtime.Time().UnscaledDeltaTime())) {}

AudioMixClock& AudioMixClock::Of(Engine::Runtime& runtime) {
    if (auto* existing = runtime.GetSystem<AudioMixClock>()) {
        return *existing;
    }
    return runtime.AddSystem<AudioMixClock>(runtime);
}

void AudioMixClock::Render() {
    mixedUntil = runtime.Time().UnscaledTime();
}

} // namespace Engine
