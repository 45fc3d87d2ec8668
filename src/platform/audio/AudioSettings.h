#pragma once

#include "platform/audio/AudioConfiguration.h"
#include "platform/core/Result.h"

namespace Engine {

class Runtime;

/// The runtime's audio configuration, whatever device it has.
class AudioSettings {
public:
    /// The device's configuration; the default configuration when the runtime has no device.
    static AudioConfiguration GetConfiguration(Runtime& runtime);
    /// Reinitialises the device's output with `configuration` (AudioDevice::Reset). Without a device
    /// there is nothing to reset: a valid configuration succeeds, an invalid one fails the same way.
    static Result<void> Reset(Runtime& runtime, const AudioConfiguration& configuration);
};

} // namespace Engine
