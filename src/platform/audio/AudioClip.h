#pragma once

#include "platform/core/Asset.h"
#include "platform/core/Result.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

/// How an AudioClip keeps its samples: 16-bit integers for sources that have no more precision than
/// that (16-bit and 8-bit PCM files), 32-bit floats for everything else (float, 24/32-bit PCM, Vorbis).
enum class AudioSampleFormat { Int16, Float32 };

/// A decoded sound: interleaved PCM samples with their channel count and frequency. Immutable once
/// made and shared as std::shared_ptr<const AudioClip> by every source that plays it; the samples live
/// as long as the last holder. The audio devices make their playable copy of it on first use.
class AudioClip final : public Asset {
public:
    /// Mono and stereo clips are supported.
    static constexpr int kMaxChannels = 2;
    static constexpr int kMinFrequency = 1000;
    static constexpr int kMaxFrequency = 384000;
    /// Decoded clips larger than this many samples are refused: a file that claims more is damaged or
    /// not meant for a game's sound effects and music.
    static constexpr std::int64_t kMaxSamples = std::int64_t{1} << 26;

    /// Decodes a sound file's bytes (WAV, OGG/Vorbis, FLAC: whatever libsndfile recognises from the
    /// bytes themselves). `name` is the clip's name and names the file in the error text. Fails with a
    /// message naming the file and the reason (not a sound file, too many channels, no samples).
    static Result<std::shared_ptr<const AudioClip>> Decode(std::string name,
                                                           std::span<const std::uint8_t> bytes);

    /// A clip from samples made in code (tests, generated sounds). `samples` are interleaved, a
    /// whole number of frames, at least one. Fails with the reason for an invalid shape.
    static Result<std::shared_ptr<const AudioClip>> FromSamples(std::string name, int channels, int frequency,
                                                                std::vector<float> samples);
    static Result<std::shared_ptr<const AudioClip>> FromSamples(std::string name, int channels, int frequency,
                                                                std::vector<std::int16_t> samples);

    int Channels() const { return channels; }
    /// Frames per second.
    int Frequency() const { return frequency; }
    /// Number of frames (samples per channel).
    std::int64_t Frames() const { return frames; }
    /// Length in seconds.
    float Length() const { return static_cast<float>(static_cast<double>(frames) / frequency); }

    AudioSampleFormat Format() const { return format; }
    /// The interleaved samples; empty unless Format() is Float32.
    std::span<const float> FloatSamples() const { return floatSamples; }
    /// The interleaved samples; empty unless Format() is Int16.
    std::span<const std::int16_t> Int16Samples() const { return int16Samples; }
    /// One sample as a float in -1 … 1 (int16 samples scaled by 1/32768), whatever the format.
    float SampleAt(std::int64_t frame, int channel) const;

    /// A number that no other clip of this process has; the devices key their copies by it.
    std::uint64_t Id() const { return id; }

    std::string_view TypeName() const override { return "AudioClip"; }

    // Public so that std::make_shared can reach them; use Decode or FromSamples.
    AudioClip(std::string name, int channels, int frequency, std::vector<float> samples);
    AudioClip(std::string name, int channels, int frequency, std::vector<std::int16_t> samples);

private:
    int channels;
    int frequency;
    std::int64_t frames;
    AudioSampleFormat format;
    std::vector<float> floatSamples;
    std::vector<std::int16_t> int16Samples;
    std::uint64_t id;
};

} // namespace Engine
