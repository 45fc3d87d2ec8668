/*
 * Provides Decode on top of stb_vorbis and always yields float samples. It opens the bytes in
 * memory, checks channel count and length before allocating, decodes the whole stream in one call
 * and hands the trimmed buffer to FromSamples for the final shape check.
 */
#include "platform/audio/AudioClip.h"

#include <fmt/format.h>

#include <cstdlib>
#include <limits>
#include <memory>
#include <utility>
#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

// Decoding of sound files in the browser build, which has no libsndfile: the game's clips are
// OGG/Vorbis, decoded with stb_vorbis to the float samples libsndfile gives for them.
namespace Engine {

namespace {
struct VorbisCloser {
    void operator()(stb_vorbis* vorbis) const { stb_vorbis_close(vorbis); }
};
} // namespace

Result<std::shared_ptr<const AudioClip>> AudioClip::Decode(std::string name,
                                                           std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
        return Error{fmt::format("the sound file \"{}\" is empty", name)};
    }
    // stb_vorbis takes the length as an int, so a larger size would not survive the cast in the
    // open call.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return Error{fmt::format("the sound file \"{}\" is too large", name)};
    }
    int failure = 0;
    std::unique_ptr<stb_vorbis, VorbisCloser> vorbis(
        stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &failure, nullptr));
    if (!vorbis) {
        return Error{fmt::format(
            "the sound file \"{}\" cannot be decoded: not OGG/Vorbis (stb_vorbis error {})", name, failure)};
    }
    const stb_vorbis_info info = stb_vorbis_get_info(vorbis.get());
    if (info.channels < 1 || info.channels > kMaxChannels) {
        return Error{fmt::format("the sound file \"{}\" has {} channels; only mono and stereo are supported",
                                 name, info.channels)};
    }
    // The length is counted per channel, which makes it a number of frames. Widening it to 64 bits
    // keeps the comparison and the later multiplication free of overflow.
    const auto frames = static_cast<std::int64_t>(stb_vorbis_stream_length_in_samples(vorbis.get()));
    if (frames <= 0) {
        return Error{fmt::format("the sound file \"{}\" has no samples", name)};
    }
    // This also keeps the total at or below 67108864 values, so the buffer size fits the int
    // passed to the decoder.
    if (frames > kMaxSamples / info.channels) {
        return Error{fmt::format("the sound file \"{}\" is too long ({} frames)", name, frames)};
    }
    std::vector<float> samples(static_cast<std::size_t>(frames * info.channels));
    // The size argument counts floats over all channels, but the result counts frames: a stereo
    // buffer of 1000 floats holds 500 frames. The resize therefore multiplies by the channel count
    // again.
    const int read = stb_vorbis_get_samples_float_interleaved(vorbis.get(), info.channels, samples.data(),
                                                              static_cast<int>(samples.size()));
    if (read <= 0) {
        return Error{fmt::format("the sound file \"{}\" cannot be decoded: no frame could be read", name)};
    }
    // A damaged file may deliver fewer frames than its header promised; keep what was read.
    samples.resize(static_cast<std::size_t>(read) * static_cast<std::size_t>(info.channels));
    // The sample rate has not been tested up to here; FromSamples refuses one outside the clip's
    // limits.
    return FromSamples(std::move(name), info.channels, static_cast<int>(info.sample_rate),
                       std::move(samples));
}

} // namespace Engine
