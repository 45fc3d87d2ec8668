#pragma once

#include "platform/audio/AudioConfiguration.h"
#include "platform/core/Result.h"
#include "platform/core/RuntimeSystem.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace Engine {

class AudioSource;
class Runtime;

/// The runtime's audio device on OpenAL Soft: it owns the OpenAL device and context, one OpenAL
/// source per AudioSource that has played, and one buffer per clip in use. Added to the runtime as a
/// system (see InstallAudioDevice); at most one per runtime, found by the AudioSources when they wake.
///
/// Once per frame, in the render phase, it applies what the sources were told since the last frame
/// (clip, volume, pitch, loop, play, stop), lets the derived device mix, and reads back which sources
/// still play and where. Between two mixes no OpenAL call is made, so the game's per-frame sound code
/// costs nothing on the device's side. Every OpenAL failure is logged with what was being done.
///
/// Runtimes may each have their own device in one process: each device makes its context current
/// before it calls OpenAL. Main thread only.
class AudioDevice : public RuntimeSystem {
public:
    ~AudioDevice() override;
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    /// "loopback" or "output".
    virtual std::string_view Kind() const = 0;
    /// True when the mix reaches no speaker.
    virtual bool Silent() const = 0;

    /// The configuration the device runs with (the rate it got, which may differ from the one asked for).
    AudioConfiguration Configuration() const;
    /// Reinitialises the output with `configuration` (also with the current one, to recover the output
    /// after another program held it). Sources keep playing. Fails with the reason, keeping the
    /// previous configuration, for a rate outside AudioClip's range or a device that refuses.
    Result<void> Reset(const AudioConfiguration& configuration);

    /// Sources the device mixes as of its last frame.
    std::size_t PlayingSourceCount() const { return playing.size(); }
    /// Clips the device keeps a playable copy of.
    std::size_t BufferCount() const;

    /// Applies the sources' changes, mixes (Mix), reads back their state.
    void Render() final;
    /// Stops every source, so that nothing sounds after the runtime's quit.
    void Shutdown() override;

protected:
    struct Backend;

    explicit AudioDevice(Engine::Runtime& runtime);

    /// Opens the OpenAL loopback device (rendered by RenderSamples) or the default output device.
    Result<void> OpenBackend(bool loopback, const AudioConfiguration& configuration);
    /// Loopback only: mixes `frames` stereo frames of 32-bit floats into `out`.
    void RenderSamples(float* out, int frames);
    /// The output device's part of the frame (the loopback device renders here).
    virtual void Mix() {}
    /// After a successful Reset.
    virtual void OnReset() {}

    Engine::Runtime& runtime;

private:
    friend class AudioSource;

    // Called by AudioSource.
    void Attach(AudioSource& source);
    void Detach(AudioSource& source);
    void Queue(AudioSource& source);

    bool MakeCurrent();
    void Apply(AudioSource& source);
    void Start(AudioSource& source);
    unsigned BufferFor(const AudioSource& source);
    void ReadBack();
    void SweepBuffers();
    void Close();

    std::unique_ptr<Backend> backend;
    std::vector<AudioSource*> attached;
    std::vector<AudioSource*> changed;
    std::vector<AudioSource*> playing;
};

} // namespace Engine
