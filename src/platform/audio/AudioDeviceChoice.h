#pragma once

#include "platform/audio/AudioConfiguration.h"

#include <optional>
#include <string_view>

namespace Engine {

class AudioDevice;
class Runtime;

/// Which audio device a host gives its runtime.
enum class AudioDeviceChoice {
    /// The real output when the machine has a sound card or a sound server; otherwise, or when it
    /// cannot be opened, the loopback device, with one warning that sound is silent.
    Automatic,
    /// The real output; when it cannot be opened, the loopback device with one warning.
    Output,
    /// The deterministic loopback device (tests, headless runs).
    Loopback,
    /// No device: audio sources keep their state by themselves and nothing is mixed.
    None,
};

/// "auto", "output", "loopback" or "none" (the host's command-line spelling); none for anything else.
std::optional<AudioDeviceChoice> ParseAudioDeviceChoice(std::string_view text);
std::string_view AudioDeviceChoiceName(AudioDeviceChoice choice);

/// True when the machine seems to have somewhere to play sound: a playback device under /dev/snd, a
/// PulseAudio or PipeWire server, or an OpenAL backend chosen by the user (ALSOFT_DRIVERS). Probing
/// the sound libraries themselves on a machine without a card makes them print errors on stderr.
bool SoundOutputAvailable();

/// Adds the chosen device to the runtime and returns it; null for None, and when even the loopback
/// device cannot be opened (logged as an error: sources then keep their state by themselves). A
/// runtime that already has a device keeps it (logged as an error). Call it before the scene's audio
/// sources are created; the first OpenAL call happens here, with OpenAL's stderr logging turned off.
AudioDevice* InstallAudioDevice(Runtime& runtime, AudioDeviceChoice choice,
                                const AudioConfiguration& configuration = {});

} // namespace Engine
