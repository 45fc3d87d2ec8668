/*
 * Plays audio sources through OpenAL, on a real output device or on a loopback device whose mix is
 * fetched through RenderSamples. OpenBackend creates the device and context; sources register with
 * Attach, and Queue marks those with changes to apply. Render then applies the queued changes,
 * mixes, and copies the playback state back into the sources. Clips become OpenAL buffers when a
 * source first needs them, shared by clip id and swept after the clip is gone. The lists hold
 * plain pointers, so a source must be detached before it is destroyed, unless Close has already
 * released it.
 */
#include "platform/audio/AudioDevice.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <fmt/format.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Engine {

namespace {

/// OpenAL Soft prints its own error lines to stderr unless told otherwise, and reads that setting
/// once, at its first call. The engine reports every failure in its own log instead, so the default
/// is silence; a developer who sets ALSOFT_LOGLEVEL still gets OpenAL's lines.
void PrepareOpenAl() {
    static std::once_flag once;
    // The final 0 tells setenv to keep a value that is already in the environment. OpenBackend
    // runs this before its first OpenAL call, because a later change would not be noticed.
    std::call_once(once, [] { setenv("ALSOFT_LOGLEVEL", "0", 0); });
}

const char* AlErrorName(ALenum error) {
    switch (error) {
    case AL_NO_ERROR:
        return "no error";
    case AL_INVALID_NAME:
        return "invalid name";
    case AL_INVALID_ENUM:
        return "invalid enum";
    case AL_INVALID_VALUE:
        return "invalid value";
    case AL_INVALID_OPERATION:
        return "invalid operation";
    case AL_OUT_OF_MEMORY:
        return "out of memory";
    default:
        return "unknown error";
    }
}

// Reading the error also clears it, so this is called once per failure, and before the device is
// closed. A null device reads the error of calls that had no device, such as a failed open.
std::string AlcErrorText(ALCdevice* device) {
    const ALCenum error = alcGetError(device);
    const ALCchar* text = alcGetString(device, error);
    return text != nullptr ? std::string(text) : fmt::format("ALC error {}", error);
}

// Writes each mono sample to both channels: {0.1, 0.2} becomes {0.1, 0.1, 0.2, 0.2}. Empty input
// gives an empty result.
template <class Sample> std::vector<Sample> Stereo(std::span<const Sample> mono) {
    std::vector<Sample> stereo(mono.size() * 2);
    for (std::size_t i = 0; i < mono.size(); ++i) {
        stereo[2 * i] = mono[i];
        stereo[2 * i + 1] = mono[i];
    }
    return stereo;
}

// Removes the source by moving the last entry into its place, which does not keep the order:
// taking A out of [A, B, C] leaves [C, B]. A source that is not in the list changes nothing.
void Untrack(std::vector<AudioSource*>& list, AudioSource* source) {
    const auto found = std::find(list.begin(), list.end(), source);
    if (found != list.end()) {
        *found = list.back();
        list.pop_back();
    }
}

} // namespace

// What exists while the device is open; a null backend means closed. It has no destructor that
// frees the OpenAL handles, so Close and the error paths of OpenBackend must release them.
struct AudioDevice::Backend {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false;
    bool directChannels = false;
    AudioConfiguration configuration;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
    LPALCRESETDEVICESOFT resetDevice = nullptr;
    // Stays false for a loopback device, which skips the connection check in Render.
    bool canTellConnection = false;

    struct Buffer {
        ALuint name = 0;
        // Weak, so that the device's copy does not keep the clip's own samples alive; once it has
        // expired, SweepBuffers may delete the copy.
        std::weak_ptr<const AudioClip> clip;
    };
    // Keyed by AudioClip::Id(), so several sources playing the same clip share one buffer.
    std::unordered_map<std::uint64_t, Buffer> buffers;
    // Asks the next Render to look for unused buffers; set where a voice lets go of its buffer or
    // a deletion failed.
    bool sweep = false;
    /// Clips may go away without telling the device; their copies are looked for now and then.
    int framesToSweep = 0;

    // These flags limit each problem to one log line instead of one per frame. A successful Reset
    // clears the disconnect flag, so a later disconnection is reported again.
    bool reportedSourceLimit = false;
    bool reportedContext = false;
    bool reportedDisconnect = false;

    // Builds the zero-terminated key and value list that OpenAL expects. At 44100 Hz an output
    // device gets {ALC_FREQUENCY, 44100, ALC_HRTF_SOFT, ALC_FALSE, 0}. A loopback device must also
    // be told its sample format, which here is float stereo with the output limiter off.
    std::vector<ALCint> Attributes(int rate) const {
        std::vector<ALCint> attributes;
        if (loopback) {
            attributes.insert(attributes.end(),
                              {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                               ALC_FLOAT_SOFT, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE});
        }
        attributes.insert(attributes.end(), {ALC_FREQUENCY, rate, ALC_HRTF_SOFT, ALC_FALSE, 0});
        return attributes;
    }

    int CurrentRate() const {
        ALCint rate = 0;
        alcGetIntegerv(device, ALC_FREQUENCY, 1, &rate);
        return rate;
    }
};

AudioDevice::AudioDevice(Engine::Runtime& runtime)
    : runtime(runtime) {}

AudioDevice::~AudioDevice() {
    Close();
}

// Works on a local Backend and stores it in the member only at the end, so a failed open leaves
// the member as it was. Each failure after the device has opened must therefore undo the earlier
// steps itself, the context before the device.
Result<void> AudioDevice::OpenBackend(bool loopback, const AudioConfiguration& configuration) {
    if (!configuration.HasValidRate()) {
        return Error{fmt::format("a sample rate of {} Hz is outside {} … {} Hz", configuration.sampleRate,
                                 AudioConfiguration::kMinSampleRate, AudioConfiguration::kMaxSampleRate)};
    }
    PrepareOpenAl();
    auto opened = std::make_unique<Backend>();
    opened->loopback = loopback;
    if (loopback) {
        // Looked up with a null device because these functions are needed before a loopback device
        // exists.
        auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        auto formatSupported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
            alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
        opened->renderSamples =
            reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (openLoopback == nullptr || formatSupported == nullptr || opened->renderSamples == nullptr) {
            return Error{"this OpenAL has no loopback device (ALC_SOFT_loopback)"};
        }
        opened->device = openLoopback(nullptr);
        if (opened->device == nullptr) {
            return Error{
                fmt::format("the OpenAL loopback device cannot be opened: {}", AlcErrorText(nullptr))};
        }
        if (formatSupported(opened->device, configuration.sampleRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT) ==
            ALC_FALSE) {
            alcCloseDevice(opened->device);
            return Error{fmt::format("the OpenAL loopback device cannot mix 32-bit float stereo at {} Hz",
                                     configuration.sampleRate)};
        }
    } else {
        opened->device = alcOpenDevice(nullptr);
        if (opened->device == nullptr) {
            return Error{fmt::format("no sound output device can be opened: {}", AlcErrorText(nullptr))};
        }
        opened->canTellConnection = alcIsExtensionPresent(opened->device, "ALC_EXT_disconnect") == ALC_TRUE;
    }
    if (alcIsExtensionPresent(opened->device, "ALC_SOFT_HRTF") == ALC_TRUE) {
        // alcResetDeviceSOFT belongs to the HRTF extension. Without it the pointer stays null and
        // Reset returns an error, while playback itself still works.
        opened->resetDevice =
            reinterpret_cast<LPALCRESETDEVICESOFT>(alcGetProcAddress(opened->device, "alcResetDeviceSOFT"));
    }
    const std::vector<ALCint> attributes = opened->Attributes(configuration.sampleRate);
    opened->context = alcCreateContext(opened->device, attributes.data());
    if (opened->context == nullptr) {
        const std::string reason = AlcErrorText(opened->device);
        alcCloseDevice(opened->device);
        return Error{fmt::format("the OpenAL context cannot be created: {}", reason)};
    }
    if (alcMakeContextCurrent(opened->context) == ALC_FALSE) {
        const std::string reason = AlcErrorText(opened->device);
        alcDestroyContext(opened->context);
        alcCloseDevice(opened->device);
        return Error{fmt::format("the OpenAL context cannot be made current: {}", reason)};
    }
    // AL extensions are a property of the current context, so this query has to come after
    // alcMakeContextCurrent.
    if (alIsExtensionPresent("AL_EXT_FLOAT32") == AL_FALSE) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(opened->context);
        alcCloseDevice(opened->device);
        return Error{"this OpenAL cannot play 32-bit float samples (AL_EXT_FLOAT32)"};
    }
    opened->directChannels = alIsExtensionPresent("AL_SOFT_direct_channels") == AL_TRUE;
    // Every sound is a 2D sound: no distance attenuation.
    alDistanceModel(AL_NONE);
    // The rate asked for is only a request to an output device; the stored configuration holds the
    // rate the device reports.
    opened->configuration.sampleRate = opened->CurrentRate();
    backend = std::move(opened);
    return {};
}

// Releases things in the order OpenAL needs: voices before the buffers attached to them, then the
// context, then the device. Calling it on a closed device does nothing.
void AudioDevice::Close() {
    if (!backend) {
        return;
    }
    const bool current = MakeCurrent();
    for (AudioSource* source : attached) {
        // AL calls act on the current context, so without ours they could hit names of another
        // one. The deletions are then skipped, but the sources are still reset and cut loose from
        // this device.
        if (source->voice != 0 && current) {
            alSourceStop(source->voice);
            alDeleteSources(1, &source->voice);
        }
        source->voice = 0;
        source->boundClip = 0;
        source->queued = false;
        source->tracked = false;
        source->playing = false;
        source->device = nullptr;
    }
    attached.clear();
    changed.clear();
    playing.clear();
    if (current) {
        for (auto& [id, buffer] : backend->buffers) {
            alDeleteBuffers(1, &buffer.name);
        }
    }
    backend->buffers.clear();
    if (alcGetCurrentContext() == backend->context) {
        alcMakeContextCurrent(nullptr);
    }
    alcDestroyContext(backend->context);
    alcCloseDevice(backend->device);
    backend.reset();
}

// The current context is shared by the whole process, so another device may have replaced ours
// since the last call. Code that makes AL calls goes through here first; on false it must make
// none.
bool AudioDevice::MakeCurrent() {
    if (alcGetCurrentContext() == backend->context) {
        return true;
    }
    if (alcMakeContextCurrent(backend->context) == ALC_TRUE) {
        return true;
    }
    if (!backend->reportedContext) {
        backend->reportedContext = true;
        // Not Kind(): this also runs from the destructor, when the derived device is gone.
        runtime.Log().Error(fmt::format("Audio: the {} device's OpenAL context cannot be made current ({}); "
                                        "its sound is not updated",
                                        backend->loopback ? "loopback" : "output",
                                        AlcErrorText(backend->device)));
    }
    return false;
}

AudioConfiguration AudioDevice::Configuration() const {
    // A closed device reports the default configuration, 48000 Hz.
    return backend ? backend->configuration : AudioConfiguration{};
}

std::size_t AudioDevice::BufferCount() const {
    return backend ? backend->buffers.size() : 0;
}

// Changes the rate of the open device without recreating the context, so voices and buffers are
// kept and sources stay attached. On an error the stored configuration is unchanged.
Result<void> AudioDevice::Reset(const AudioConfiguration& configuration) {
    if (!backend) {
        return Error{fmt::format("the {} audio device is closed", Kind())};
    }
    if (!configuration.HasValidRate()) {
        return Error{
            fmt::format("cannot reset the {} audio device: a sample rate of {} Hz is outside {} … {} Hz",
                        Kind(), configuration.sampleRate, AudioConfiguration::kMinSampleRate,
                        AudioConfiguration::kMaxSampleRate)};
    }
    if (backend->resetDevice == nullptr) {
        return Error{
            fmt::format("cannot reset the {} audio device: this OpenAL has no alcResetDeviceSOFT", Kind())};
    }
    const std::vector<ALCint> attributes = backend->Attributes(configuration.sampleRate);
    if (backend->resetDevice(backend->device, attributes.data()) == ALC_FALSE) {
        return Error{
            fmt::format("cannot reset the {} audio device: {}", Kind(), AlcErrorText(backend->device))};
    }
    backend->configuration.sampleRate = backend->CurrentRate();
    backend->reportedDisconnect = false;
    OnReset();
    return {};
}

// Fills `out` with interleaved stereo floats, so it needs room for 2 * frames values: 480 frames
// take 960 floats. On a closed or output device, or with no frames to render, `out` is left
// untouched.
void AudioDevice::RenderSamples(float* out, int frames) {
    if (backend && backend->renderSamples != nullptr && frames > 0) {
        backend->renderSamples(backend->device, out, frames);
    }
}

// Attaching a source twice is harmless; a second entry would survive Detach, which removes one.
void AudioDevice::Attach(AudioSource& source) {
    if (std::find(attached.begin(), attached.end(), &source) == attached.end()) {
        attached.push_back(&source);
    }
}

// Takes the source out of the three lists that point to it, then frees its voice. The bookkeeping
// is done even when the device is closed or its context cannot be made current.
void AudioDevice::Detach(AudioSource& source) {
    Untrack(attached, &source);
    if (source.queued) {
        // Unlike Untrack, this keeps the order of the remaining queued changes.
        changed.erase(std::remove(changed.begin(), changed.end(), &source), changed.end());
        source.queued = false;
    }
    if (source.tracked) {
        Untrack(playing, &source);
        source.tracked = false;
    }
    if (source.voice != 0 && backend && MakeCurrent()) {
        alSourceStop(source.voice);
        alDeleteSources(1, &source.voice);
        // The deleted voice may have been the last user of a buffer whose clip is already gone.
        backend->sweep = true;
    }
    source.voice = 0;
    source.boundClip = 0;
}

// Several changes to a source between two Render calls make one entry; Apply reads the source's
// values as they are at that time.
void AudioDevice::Queue(AudioSource& source) {
    if (!source.queued) {
        source.queued = true;
        changed.push_back(&source);
    }
}

// The order matters: changes are applied before mixing so that they are heard in this step, and
// the state is read back afterwards so that sources see the positions the mix reached.
void AudioDevice::Render() {
    if (!backend || !MakeCurrent()) {
        return;
    }
    for (AudioSource* source : changed) {
        Apply(*source);
    }
    changed.clear();
    Mix();
    ReadBack();
    // The counter starts at 0, so the first call sweeps and sets it to 60; after that a sweep
    // comes at least once in 60 calls.
    if (--backend->framesToSweep <= 0) {
        backend->framesToSweep = 60;
        backend->sweep = true;
    }
    if (backend->sweep) {
        SweepBuffers();
    }
    if (backend->canTellConnection && !backend->reportedDisconnect) {
        ALCint connected = ALC_TRUE;
        alcGetIntegerv(backend->device, ALC_CONNECTED, 1, &connected);
        if (connected == ALC_FALSE) {
            backend->reportedDisconnect = true;
            runtime.Log().Warning(
                "Audio: the sound output device was disconnected; sound is silent until the "
                "audio configuration is reset");
        }
    }
}

// Silences the playing sources but keeps the device open, along with its voices and buffers; Close
// is what frees them.
void AudioDevice::Shutdown() {
    if (!backend || !MakeCurrent()) {
        return;
    }
    for (AudioSource* source : playing) {
        alSourceStop(source->voice);
        source->playing = false;
        source->devicePosition = 0;
        source->tracked = false;
    }
    playing.clear();
}

// Brings the source's OpenAL voice in line with its clip, settings and pending command. The
// command is taken and cleared first, so it is carried out at most once, even when no voice can be
// had.
void AudioDevice::Apply(AudioSource& source) {
    source.queued = false;
    const AudioSource::Command command = source.command;
    source.command = AudioSource::Command::None;
    if (source.voice == 0) {
        if (command != AudioSource::Command::Play) {
            return; // settings are applied when the source first plays
        }
        // OpenAL keeps the first error until it is read, so an old one is cleared here to make the
        // check below speak for alGenSources alone.
        alGetError();
        alGenSources(1, &source.voice);
        if (const ALenum error = alGetError(); error != AL_NO_ERROR) {
            source.voice = 0;
            source.playing = false;
            if (!backend->reportedSourceLimit) {
                backend->reportedSourceLimit = true;
                runtime.Log().Error(fmt::format("Audio: no OpenAL source for \"{}\" ({}); it and any further "
                                                "source beyond the device's limit play nothing",
                                                source.SceneObject().Name(), AlErrorName(error)));
            }
            return;
        }
        // Placed at the listener's own position, so the sound is not panned to a side.
        alSourcei(source.voice, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source.voice, AL_POSITION, 0.f, 0.f, 0.f);
        if (backend->directChannels) {
            alSourcei(source.voice, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
        }
    }
    alGetError();
    const ALuint voice = source.voice;
    const std::uint64_t wanted = source.clip ? source.clip->Id() : 0;
    // A boundClip of 0 means that no buffer is bound. OpenAL refuses to change the buffer of a
    // playing voice, which is why it is stopped first; it also leaves the playing list, and Start
    // adds it again if a Play is pending.
    if (wanted != source.boundClip) {
        alSourceStop(voice);
        if (source.tracked) {
            Untrack(playing, &source);
            source.tracked = false;
        }
        const ALuint buffer = wanted != 0 ? BufferFor(source) : 0;
        alSourcei(voice, AL_BUFFER, static_cast<ALint>(buffer));
        // After a failure 0 is stored instead of the wanted id, so the next Apply of this source
        // tries the clip again.
        source.boundClip = buffer != 0 ? wanted : 0;
        backend->sweep = true;
    }
    // Set before Start, so that the sound begins with its proper volume, pitch and looping.
    alSourcef(voice, AL_GAIN, source.volume);
    alSourcef(voice, AL_PITCH, source.pitch);
    alSourcei(voice, AL_LOOPING, source.loop ? AL_TRUE : AL_FALSE);
    if (command == AudioSource::Command::Play) {
        Start(source);
    } else if (command == AudioSource::Command::Stop) {
        alSourceStop(voice);
        if (source.tracked) {
            Untrack(playing, &source);
            source.tracked = false;
        }
    }
    // One check covers the binding, the settings and the play or stop call above; BufferFor
    // reports its own failures.
    if (const ALenum error = alGetError(); error != AL_NO_ERROR) {
        runtime.Log().Error(fmt::format("Audio: OpenAL refused a change of the source \"{}\": {}",
                                        source.SceneObject().Name(), AlErrorName(error)));
    }
}

void AudioDevice::Start(AudioSource& source) {
    if (source.boundClip == 0 || !source.playing) {
        // No playable copy of the clip (already logged), or stopped since: nothing sounds.
        source.playing = false;
        source.devicePosition = 0;
        return;
    }
    // Playing a voice that already sounds restarts it from the beginning; the tracked flag then
    // keeps it from being listed twice.
    alSourcePlay(source.voice);
    if (!source.tracked) {
        source.tracked = true;
        playing.push_back(&source);
    }
}

// Returns the buffer holding the clip's samples, creating it on first use. The result is 0 when
// the clip is too long or OpenAL refuses it; the reason has then been logged and nothing is
// stored.
unsigned AudioDevice::BufferFor(const AudioSource& source) {
    const AudioClip& clip = *source.clip;
    if (const auto found = backend->buffers.find(clip.Id()); found != backend->buffers.end()) {
        return found->second.name;
    }
    const bool isFloat = clip.Format() == AudioSampleFormat::Float32;
    const std::size_t sampleBytes = isFloat ? sizeof(float) : sizeof(std::int16_t);
    const auto frames = static_cast<std::size_t>(clip.Frames());
    // The size is counted as stereo, since mono is doubled, and must fit OpenAL's int size. A
    // float frame takes 2 * 4 = 8 bytes, so the limit is 268435455 frames, about 93 minutes at
    // 48000 Hz; 16-bit clips may have twice as many frames.
    if (frames * 2 * sampleBytes > static_cast<std::size_t>(INT_MAX)) {
        runtime.Log().Error(fmt::format("Audio: the clip \"{}\" is too long for OpenAL; \"{}\" plays nothing",
                                        clip.Name(), source.SceneObject().Name()));
        return 0;
    }
    const auto size = static_cast<ALsizei>(frames * 2 * sampleBytes);
    ALuint buffer = 0;
    alGetError();
    alGenBuffers(1, &buffer);
    // Mono clips are played on both speakers at their own level, as stereo with both channels equal.
    if (isFloat) {
        const std::vector<float> upmixed =
            clip.Channels() == 1 ? Stereo(clip.FloatSamples()) : std::vector<float>();
        // alBufferData copies the samples, so the temporary stereo vector may go at the end of
        // this block.
        alBufferData(buffer, AL_FORMAT_STEREO_FLOAT32,
                     clip.Channels() == 1 ? upmixed.data() : clip.FloatSamples().data(), size,
                     clip.Frequency());
    } else {
        const std::vector<std::int16_t> upmixed =
            clip.Channels() == 1 ? Stereo(clip.Int16Samples()) : std::vector<std::int16_t>();
        alBufferData(buffer, AL_FORMAT_STEREO16,
                     clip.Channels() == 1 ? upmixed.data() : clip.Int16Samples().data(), size,
                     clip.Frequency());
    }
    if (const ALenum error = alGetError(); error != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        // Drops an error left by the deletion, so that Apply does not report it as a second
        // failure.
        alGetError();
        runtime.Log().Error(
            fmt::format("Audio: OpenAL cannot take the clip \"{}\" ({}); \"{}\" plays nothing", clip.Name(),
                        AlErrorName(error), source.SceneObject().Name()));
        return 0;
    }
    backend->buffers.emplace(clip.Id(), Backend::Buffer{buffer, source.clip});
    return buffer;
}

// Copies the play position of each sounding voice into its source, and marks sources whose voice
// has ended as no longer playing.
void AudioDevice::ReadBack() {
    for (std::size_t i = 0; i < playing.size();) {
        AudioSource& source = *playing[i];
        ALint state = AL_STOPPED;
        ALint offset = 0;
        alGetSourcei(source.voice, AL_SOURCE_STATE, &state);
        alGetSourcei(source.voice, AL_SAMPLE_OFFSET, &offset);
        if (state == AL_PLAYING) {
            source.devicePosition = offset;
            ++i;
            continue;
        }
        source.playing = false;
        source.devicePosition = 0;
        source.tracked = false;
        // The last entry moves into this slot, so `i` stays put and that entry is looked at next.
        playing[i] = playing.back();
        playing.pop_back();
    }
}

// Deletes the buffers whose clip no longer exists. The flag is cleared first because a failed
// deletion sets it again in the loop.
void AudioDevice::SweepBuffers() {
    backend->sweep = false;
    for (auto entry = backend->buffers.begin(); entry != backend->buffers.end();) {
        if (!entry->second.clip.expired()) {
            ++entry;
            continue;
        }
        // Clears older errors, so that the check after the deletion tells whether this buffer was
        // really freed.
        alGetError();
        alDeleteBuffers(1, &entry->second.name);
        if (alGetError() == AL_NO_ERROR) {
            entry = backend->buffers.erase(entry);
        } else {
            ++entry; // still attached to a source; tried again at the next sweep
            backend->sweep = true;
        }
    }
}

} // namespace Engine
