/*
 * Builds the device object first and opens its backend second, so a failed open destroys the
 * device on return and passes on just the error message.
 */
#include "platform/audio/OutputAudioDevice.h"

namespace Engine {

Result<std::unique_ptr<OutputAudioDevice>> OutputAudioDevice::Open(Engine::Runtime& runtime,
                                                                   const AudioConfiguration& configuration) {
    std::unique_ptr<OutputAudioDevice> device(new OutputAudioDevice(runtime));
    if (auto opened = device->OpenBackend(false, configuration); !opened) {
        return Error{opened.ErrorMessage()};
    }
    return device;
}

} // namespace Engine
