/*
 * Builds immutable clips from samples already in memory and reads single samples back as floats.
 * Both FromSamples overloads move their vector into one template, which checks the shape before it
 * constructs anything, so the constructors can divide by the channel count without testing it.
 * When the shape is refused, a second function works out which rule failed and words the error. A
 * clip fills the one sample vector that matches its format tag and leaves the other empty.
 */
#include "platform/audio/AudioClip.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

namespace Engine {

namespace {

// Relaxed ordering is enough: the atomic increment alone keeps the numbers distinct across
// threads, and no other data is published through the counter.
std::uint64_t NextClipId() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// Call this only after ShapeOk has refused the same values: the last return is reached by
// elimination. A rule added to ShapeOk needs its own branch above that return, or its failures
// will be reported as a broken frame count.
Error ShapeError(const std::string& name, int channels, int frequency, std::size_t samples) {
    if (channels < 1 || channels > AudioClip::kMaxChannels) {
        return Error{fmt::format("the audio clip \"{}\" has {} channels; only mono and stereo are supported",
                                 name, channels)};
    }
    if (frequency < AudioClip::kMinFrequency || frequency > AudioClip::kMaxFrequency) {
        return Error{fmt::format("the audio clip \"{}\" has a frequency of {} Hz, outside {} … {} Hz", name,
                                 frequency, AudioClip::kMinFrequency, AudioClip::kMaxFrequency)};
    }
    if (samples == 0) {
        return Error{fmt::format("the audio clip \"{}\" has no samples", name)};
    }
    if (static_cast<std::int64_t>(samples) > AudioClip::kMaxSamples) {
        return Error{fmt::format("the audio clip \"{}\" is too long ({} samples; at most {})", name, samples,
                                 AudioClip::kMaxSamples)};
    }
    return Error{fmt::format("the audio clip \"{}\" has {} samples, not a whole number of {}-channel frames",
                             name, samples, channels)};
}

// The channel test comes first so that the modulo at the end cannot divide by zero. With 2
// channels, 5 samples leave a remainder of 1 and are refused, while 6 make 3 frames.
bool ShapeOk(int channels, int frequency, std::size_t samples) {
    return channels >= 1 && channels <= AudioClip::kMaxChannels && frequency >= AudioClip::kMinFrequency &&
           frequency <= AudioClip::kMaxFrequency && samples > 0 &&
           static_cast<std::int64_t>(samples) <= AudioClip::kMaxSamples &&
           samples % static_cast<std::size_t>(channels) == 0;
}

template <class Sample>
Result<std::shared_ptr<const AudioClip>> Make(std::string name, int channels, int frequency,
                                              std::vector<Sample> samples) {
    if (!ShapeOk(channels, frequency, samples.size())) {
        // The name has not been moved from yet, so the message can still quote it.
        return ShapeError(name, channels, frequency, samples.size());
    }
    return std::shared_ptr<const AudioClip>(
        std::make_shared<const AudioClip>(std::move(name), channels, frequency, std::move(samples)));
}

} // namespace

// Expects a shape that ShapeOk accepted. The frame count reads the vector's size before the vector
// is moved away, which holds only while `frames` is declared ahead of the sample vectors in the
// class, because members initialise in declaration order.
AudioClip::AudioClip(std::string name, int channels, int frequency, std::vector<float> samples)
    : Asset(std::move(name))
    , channels(channels)
    , frequency(frequency)
    , frames(static_cast<std::int64_t>(samples.size()) / channels)
    , format(AudioSampleFormat::Float32)
    , floatSamples(std::move(samples))
    , id(NextClipId()) {}

AudioClip::AudioClip(std::string name, int channels, int frequency, std::vector<std::int16_t> samples)
    : Asset(std::move(name))
    , channels(channels)
    , frequency(frequency)
    , frames(static_cast<std::int64_t>(samples.size()) / channels)
    , format(AudioSampleFormat::Int16)
    , int16Samples(std::move(samples))
    , id(NextClipId()) {}

// The caller keeps `frame` below Frames() and `channel` below Channels(), both from 0. In a stereo
// clip, frame 3 of channel 1 is at index 3 * 2 + 1 = 7.
float AudioClip::SampleAt(std::int64_t frame, int channel) const {
    const auto index = static_cast<std::size_t>(frame * channels + channel);
    if (format == AudioSampleFormat::Float32) {
        return floatSamples[index];
    }
    // -32768 becomes exactly -1, while 32767 stays just below 1.
    return static_cast<float>(int16Samples[index]) / 32768.f;
}

Result<std::shared_ptr<const AudioClip>> AudioClip::FromSamples(std::string name, int channels, int frequency,
                                                                std::vector<float> samples) {
    return Make(std::move(name), channels, frequency, std::move(samples));
}

Result<std::shared_ptr<const AudioClip>> AudioClip::FromSamples(std::string name, int channels, int frequency,
                                                                std::vector<std::int16_t> samples) {
    return Make(std::move(name), channels, frequency, std::move(samples));
}

} // namespace Engine
