/*
 * Turns the bytes of a sound file into a clip by letting libsndfile read them through callbacks
 * over memory. Decode opens the stream, checks the channel and frame counts before it allocates,
 * then reads everything in one call, as 16-bit integers or as floats depending on the stored
 * encoding. Both branches end in one lambda that trims the buffer to what was read and passes it
 * to FromSamples, which also checks the frequency.
 */
#include "platform/audio/AudioClip.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sndfile.h>
#include <utility>

// Decoding of sound files with libsndfile (the desktop build).
namespace Engine {

namespace {

/// libsndfile's virtual I/O over a span of bytes in memory.
struct MemoryFile {
    // A view, not a copy: the caller's bytes must stay alive until the sound file is closed.
    std::span<const std::uint8_t> bytes;
    sf_count_t position = 0;
};

sf_count_t MemoryLength(void* user) {
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size());
}

// Returns the new offset, or -1 with the position left as it was. In a file of 100 bytes, SEEK_END
// with -10 lands on 90; landing on 100, just past the last byte, is allowed.
sf_count_t MemorySeek(sf_count_t offset, int whence, void* user) {
    auto& file = *static_cast<MemoryFile*>(user);
    const auto size = static_cast<sf_count_t>(file.bytes.size());
    sf_count_t target = offset;
    if (whence == SEEK_CUR) {
        target = file.position + offset;
    } else if (whence == SEEK_END) {
        target = size + offset;
    }
    if (target < 0 || target > size) {
        return -1;
    }
    file.position = target;
    return target;
}

sf_count_t MemoryRead(void* destination, sf_count_t count, void* user) {
    auto& file = *static_cast<MemoryFile*>(user);
    const auto size = static_cast<sf_count_t>(file.bytes.size());
    // Near the end a read is cut short: with 100 bytes and position 90, a request for 16 delivers
    // 10, and the next one returns 0.
    const sf_count_t available = std::max<sf_count_t>(0, size - file.position);
    const sf_count_t taken = std::min(count, available);
    if (taken > 0) {
        std::memcpy(destination, file.bytes.data() + file.position, static_cast<std::size_t>(taken));
        file.position += taken;
    }
    return taken;
}

// Fills the write slot of the callback table; Decode opens the stream with SFM_READ only.
sf_count_t MemoryWrite(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t MemoryTell(void* user) {
    return static_cast<MemoryFile*>(user)->position;
}

/// Formats whose samples carry no more than 16 bits are kept as 16-bit integers.
bool FitsInt16(int format) {
    // The mask drops the container and byte-order bits, so 16-bit PCM gets the same answer in WAV
    // and in FLAC.
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
    case SF_FORMAT_IMA_ADPCM:
    case SF_FORMAT_MS_ADPCM:
    case SF_FORMAT_GSM610:
        return true;
    default:
        return false;
    }
}

/// Closes the file on every path out of Decode.
struct SoundFileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

} // namespace

Result<std::shared_ptr<const AudioClip>> AudioClip::Decode(std::string name,
                                                           std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
        return Error{fmt::format("the sound file \"{}\" is empty", name)};
    }
    // Declared before `file` and so destroyed after it: the open handle keeps a pointer to this
    // object.
    MemoryFile memory{bytes};
    SF_VIRTUAL_IO io{MemoryLength, MemorySeek, MemoryRead, MemoryWrite, MemoryTell};
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SoundFileCloser> file(sf_open_virtual(&io, SFM_READ, &info, &memory));
    if (!file) {
        // A failed open leaves no handle to ask, so null requests libsndfile's general last error.
        return Error{fmt::format("the sound file \"{}\" cannot be decoded: {}", name, sf_strerror(nullptr))};
    }
    if (info.channels < 1 || info.channels > kMaxChannels) {
        return Error{fmt::format("the sound file \"{}\" has {} channels; only mono and stereo are supported",
                                 name, info.channels)};
    }
    if (info.frames <= 0) {
        return Error{fmt::format("the sound file \"{}\" has no samples", name)};
    }
    // Dividing the limit avoids the overflow that multiplying a huge frame count could cause. For
    // stereo the bound is 67108864 / 2 = 33554432 frames.
    if (info.frames > kMaxSamples / info.channels) {
        return Error{fmt::format("the sound file \"{}\" is too long ({} frames)", name, info.frames)};
    }
    const auto capacity = static_cast<std::size_t>(info.frames * info.channels);

    // Generic so that each vector type reaches its own FromSamples overload. `read` counts frames,
    // not single samples: 1000 stereo frames keep 2000 values.
    auto finish = [&](auto samples, sf_count_t read) -> Result<std::shared_ptr<const AudioClip>> {
        if (read <= 0) {
            return Error{
                fmt::format("the sound file \"{}\" cannot be decoded: {}", name, sf_strerror(file.get()))};
        }
        // A damaged file may deliver fewer frames than its header promised; keep what was read.
        samples.resize(static_cast<std::size_t>(read * info.channels));
        return FromSamples(std::move(name), info.channels, info.samplerate, std::move(samples));
    };
    if (FitsInt16(info.format)) {
        std::vector<std::int16_t> samples(capacity);
        const sf_count_t read = sf_readf_short(file.get(), samples.data(), info.frames);
        return finish(std::move(samples), read);
    }
    std::vector<float> samples(capacity);
    const sf_count_t read = sf_readf_float(file.get(), samples.data(), info.frames);
    return finish(std::move(samples), read);
}

} // namespace Engine
