#pragma once

#include "platform/audio/AudioDevice.h"

#include <memory>

namespace Engine {

/// The machine's sound output through OpenAL Soft's default backend (PulseAudio, ALSA, …), mixed by
/// OpenAL's own thread in real time. The device for the window game; InstallAudioDevice falls back to
/// the loopback device when it cannot be opened.
class OutputAudioDevice final : public AudioDevice {
public:
    /// Opens the default output; fails with OpenAL's reason (no sound card, no sound server).
    static Result<std::unique_ptr<OutputAudioDevice>> Open(Engine::Runtime& runtime,
                                                           const AudioConfiguration& configuration = {});

    std::string_view Kind() const override { return "output"; }
    bool Silent() const override { return false; }

private:
    explicit OutputAudioDevice(Engine::Runtime& runtime)
        : AudioDevice(runtime) {}
};

} // namespace Engine
