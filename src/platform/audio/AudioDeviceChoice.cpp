/*
 * Turns a choice of audio device into a system owned by the runtime. InstallAudioDevice keeps a
 * device that is already there; otherwise Automatic first asks SoundOutputAvailable, which looks
 * at environment variables, server sockets and /dev/snd without opening a sound library, and then
 * goes the same way as Output. Both end at the loopback device when the real output is missing or
 * fails to open, so a caller gets silence rather than an error.
 */
#include "platform/audio/AudioDeviceChoice.h"

#include "platform/audio/AudioDevice.h"
#include "platform/audio/LoopbackAudioDevice.h"
#include "platform/audio/OutputAudioDevice.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace Engine {

namespace {

// The error_code overload reports an unreadable path as absent instead of throwing.
bool Exists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

/// ALSA names playback devices pcmC<card>D<device>p.
bool HasAlsaPlayback() {
    std::error_code error;
    std::filesystem::directory_iterator entries("/dev/snd", error);
    if (error) {
        return false;
    }
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        // The last letter is the direction: pcmC0D0p matches, while the capture device pcmC0D0c
        // does not, so a machine with only a microphone has no output here.
        if (name.starts_with("pcmC") && name.ends_with("p")) {
            return true;
        }
    }
    return false;
}

AudioDevice* AddLoopback(Runtime& runtime, const AudioConfiguration& configuration) {
    auto loopback = LoopbackAudioDevice::Open(runtime, configuration);
    if (!loopback) {
        runtime.Log().Error(fmt::format("Audio: the loopback device cannot be opened ({}); no sound is mixed",
                                        loopback.ErrorMessage()));
        return nullptr;
    }
    return &runtime.AddSystem<LoopbackAudioDevice>(std::move(loopback.Value()));
}

} // namespace

// Compares with the names from AudioDeviceChoiceName, so each spelling is written once. The match
// is exact: "auto" is accepted, "Auto" is not.
std::optional<AudioDeviceChoice> ParseAudioDeviceChoice(std::string_view text) {
    for (const AudioDeviceChoice choice : {AudioDeviceChoice::Automatic, AudioDeviceChoice::Output,
                                           AudioDeviceChoice::Loopback, AudioDeviceChoice::None}) {
        if (text == AudioDeviceChoiceName(choice)) {
            return choice;
        }
    }
    return std::nullopt;
}

std::string_view AudioDeviceChoiceName(AudioDeviceChoice choice) {
    switch (choice) {
    case AudioDeviceChoice::Automatic:
        return "auto";
    case AudioDeviceChoice::Output:
        return "output";
    case AudioDeviceChoice::Loopback:
        return "loopback";
    case AudioDeviceChoice::None:
        return "none";
    }
    return "auto";
}

bool SoundOutputAvailable() {
    // Being set is enough; the content is not examined, and a wrong setting shows up when the
    // output is opened.
    if (std::getenv("ALSOFT_DRIVERS") != nullptr || std::getenv("PULSE_SERVER") != nullptr) {
        return true;
    }
    if (const char* runtimeDirectory = std::getenv("XDG_RUNTIME_DIR"); runtimeDirectory != nullptr) {
        const std::filesystem::path folder(runtimeDirectory);
        // Tests that the server's socket exists, not that anything answers on it. A stale socket
        // leads to a failed open, which InstallAudioDevice turns into loopback.
        if (Exists(folder / "pulse" / "native") || Exists(folder / "pipewire-0")) {
            return true;
        }
    }
    return HasAlsaPlayback();
}

AudioDevice* InstallAudioDevice(Runtime& runtime, AudioDeviceChoice choice,
                                const AudioConfiguration& configuration) {
    // The lookup is by the base class, so a device of either kind is found, and it is returned
    // even when the choice is None.
    if (auto* existing = runtime.GetSystem<AudioDevice>()) {
        runtime.Log().Error(
            fmt::format("Audio: the runtime already has the {} device; the {} choice is ignored",
                        existing->Kind(), AudioDeviceChoiceName(choice)));
        return existing;
    }
    switch (choice) {
    case AudioDeviceChoice::None:
        return nullptr;
    case AudioDeviceChoice::Loopback:
        return AddLoopback(runtime, configuration);
    case AudioDeviceChoice::Automatic:
        if (!SoundOutputAvailable()) {
            runtime.Log().Warning("Audio: this machine has no sound card or sound server; sound is silent");
            return AddLoopback(runtime, configuration);
        }
        [[fallthrough]];
    case AudioDeviceChoice::Output: {
        auto output = OutputAudioDevice::Open(runtime, configuration);
        if (!output) {
            runtime.Log().Warning(fmt::format("Audio: {}; sound is silent", output.ErrorMessage()));
            // If loopback fails as well, AddLoopback logs an error after this warning and the
            // caller gets null.
            return AddLoopback(runtime, configuration);
        }
        return &runtime.AddSystem<OutputAudioDevice>(std::move(output.Value()));
    }
    }
    return nullptr;
}

} // namespace Engine
