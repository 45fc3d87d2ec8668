#pragma once

#include "platform/audio/AudioDevice.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Engine {

/// The deterministic audio device: OpenAL Soft's loopback device, mixed by the frame loop instead of
/// a sound card. Each frame's render phase mixes exactly the frames that the runtime's unscaled time
/// has covered since the device opened (the fraction of a frame left over is carried to the next), so
/// playback positions depend only on the frame times, and a run can be repeated sample for sample.
/// Nothing reaches a speaker; the mix of the last frame, and optionally everything mixed, can be read.
/// The device for tests and headless runs, and the fallback when no output can be opened.
class LoopbackAudioDevice final : public AudioDevice {
public:
    /// Opens the device; fails with the reason (no loopback support, a rate out of range). Add it to
    /// the runtime with Runtime::AddSystem before the scene's audio sources are created.
    static Result<std::unique_ptr<LoopbackAudioDevice>> Open(Engine::Runtime& runtime,
                                                             const AudioConfiguration& configuration = {});

    std::string_view Kind() const override { return "loopback"; }
    bool Silent() const override { return true; }

    /// The stereo frames mixed in the last frame, interleaved (left, right, …).
    std::span<const float> LastMix() const { return lastMix; }
    /// Frames mixed since the device opened or was last reset.
    std::int64_t MixedFrames() const { return mixedFrames; }

    /// From now on keeps everything mixed, until TakeCapture.
    void StartCapture();
    /// Everything mixed since StartCapture (interleaved stereo), and stops keeping it.
    std::vector<float> TakeCapture();

protected:
    void Mix() override;
    void OnReset() override;

private:
    explicit LoopbackAudioDevice(Engine::Runtime& runtime);

    double startTime;
    std::int64_t mixedFrames = 0;
    std::vector<float> lastMix;
    std::vector<float> capture;
    bool capturing = false;
};

} // namespace Engine
