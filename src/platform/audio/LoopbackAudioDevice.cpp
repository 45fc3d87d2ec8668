/*
 * Mixes by the runtime's unscaled clock: each Mix renders the frames due since startTime that are
 * not yet in mixedFrames, leaves them in lastMix and, while capturing, appends them to capture.
 */
#include "platform/audio/LoopbackAudioDevice.h"

#include "platform/core/Runtime.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Engine {

LoopbackAudioDevice::LoopbackAudioDevice(Engine::Runtime& runtime)
    : AudioDevice(runtime)
    , startTime(runtime.Time().UnscaledTime()) {}

Result<std::unique_ptr<LoopbackAudioDevice>>
LoopbackAudioDevice::Open(Engine::Runtime& runtime, const AudioConfiguration& configuration) {
    std::unique_ptr<LoopbackAudioDevice> device(new LoopbackAudioDevice(runtime));
    if (auto opened = device->OpenBackend(true, configuration); !opened) {
        return Error{opened.ErrorMessage()};
    }
    return device;
}

void LoopbackAudioDevice::Mix() {
    const double elapsed = runtime.Time().UnscaledTime() - startTime;
    // Counting from the start keeps rounding from adding up. At 44100 Hz, steps of 1/64 s are
    // 689.0625 frames; after sixteen steps 11025 are due, where rounding each step down would give
    // 11024.
    const auto due = static_cast<std::int64_t>(std::floor(elapsed * Configuration().sampleRate));
    const std::int64_t frames = due - mixedFrames;
    if (frames <= 0) {
        lastMix.clear();
        return;
    }
    lastMix.resize(static_cast<std::size_t>(frames) * 2);
    // alcRenderSamplesSOFT counts frames in an int; a very long frame is mixed in pieces.
    constexpr std::int64_t kPiece = 1 << 20;
    for (std::int64_t done = 0; done < frames; done += kPiece) {
        const auto piece = static_cast<int>(std::min(kPiece, frames - done));
        RenderSamples(lastMix.data() + done * 2, piece);
    }
    mixedFrames = due;
    if (capturing) {
        capture.insert(capture.end(), lastMix.begin(), lastMix.end());
    }
}

// The count restarts because the rate may have changed: after going from 48000 to 24000 Hz, the
// old mixedFrames would exceed what is due and Mix would render nothing until time caught up.
void LoopbackAudioDevice::OnReset() {
    startTime = runtime.Time().UnscaledTime();
    mixedFrames = 0;
    lastMix.clear();
}

void LoopbackAudioDevice::StartCapture() {
    capture.clear();
    capturing = true;
}

std::vector<float> LoopbackAudioDevice::TakeCapture() {
    capturing = false;
    return std::exchange(capture, {});
}

} // namespace Engine
