#pragma once

#include "platform/core/RuntimeSystem.h"

namespace Engine {

class Runtime;

/// The time up to which a runtime's audio counts as mixed when it has no audio device: the runtime's
/// unscaled time as of the last render phase, the same point the loopback device mixes up to. Audio
/// sources without a device follow it, so they report in every phase of a frame what the loopback
/// device would. Added by the first such source (Of), owned by the runtime.
class AudioMixClock final : public RuntimeSystem {
public:
    /// Starts at the time already mixed when it is made during a frame (the frame's start); made
    /// between two frames it is one frame behind until the next render phase.
    explicit AudioMixClock(Engine::Runtime& runtime);

    static AudioMixClock& Of(Engine::Runtime& runtime);

    /// Seconds of unscaled time mixed so far.
    double MixedUntil() const { return mixedUntil; }

    void Render() override;

private:
    Engine::Runtime& runtime;
    double mixedUntil;
};

} // namespace Engine
