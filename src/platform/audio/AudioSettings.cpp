/*
 * Passes configuration queries and resets to the runtime's AudioDevice, looked up again on each
 * call, and answers by itself when there is none.
 */
#include "platform/audio/AudioSettings.h"

#include "platform/audio/AudioDevice.h"
#include "platform/core/Runtime.h"

#include <fmt/format.h>

namespace Engine {

AudioConfiguration AudioSettings::GetConfiguration(Runtime& runtime) {
    const AudioDevice* device = runtime.GetSystem<AudioDevice>();
    return device != nullptr ? device->Configuration() : AudioConfiguration{};
}

Result<void> AudioSettings::Reset(Runtime& runtime, const AudioConfiguration& configuration) {
    if (AudioDevice* device = runtime.GetSystem<AudioDevice>()) {
        return device->Reset(configuration);
    }
    // A valid configuration is accepted but not stored, so GetConfiguration still returns the
    // default afterwards.
    if (!configuration.HasValidRate()) {
        return Error{fmt::format("cannot reset the audio: a sample rate of {} Hz is outside {} … {} Hz",
                                 configuration.sampleRate, AudioConfiguration::kMinSampleRate,
                                 AudioConfiguration::kMaxSampleRate)};
    }
    return {};
}

} // namespace Engine
