/*
 * Encodes a clip through libsndfile in one pass: SF_INFO takes the clip's rate and channels and
 * the chosen format, all samples go out in one call, and closing completes the file.
 */
#include "platform/audio/AudioFileWriter.h"

#include "platform/audio/AudioClip.h"

#include <fmt/format.h>

#include <filesystem>
#include <sndfile.h>
#include <system_error>

namespace Engine {

namespace {

int FormatCode(AudioFileFormat format) {
    switch (format) {
    case AudioFileFormat::Wav16:
        return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    case AudioFileFormat::WavFloat:
        return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    case AudioFileFormat::Flac16:
        return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    case AudioFileFormat::OggVorbis:
        return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    }
    return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
}

} // namespace

Result<void> AudioFileWriter::Write(const std::string& path, const AudioClip& clip, AudioFileFormat format) {
    SF_INFO info{};
    info.samplerate = clip.Frequency();
    info.channels = clip.Channels();
    info.format = FormatCode(format);
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        // Without a handle, sf_strerror(nullptr) gives the reason for the failed open.
        return Error{fmt::format("cannot write the sound file {}: {}", path, sf_strerror(nullptr))};
    }
    // The quality has to be set before the first samples are written.
    if (format == AudioFileFormat::OggVorbis) {
        double quality = 0.4;
        sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof(quality));
    }
    // The count is in frames, not samples: a stereo clip of 1000 frames writes 2000 values and
    // returns 1000. libsndfile converts them to the file's sample format.
    const sf_count_t written = clip.Format() == AudioSampleFormat::Float32
                                   ? sf_writef_float(file, clip.FloatSamples().data(), clip.Frames())
                                   : sf_writef_short(file, clip.Int16Samples().data(), clip.Frames());
    // Copied before sf_close, which invalidates the handle.
    const std::string reason = sf_strerror(file);
    const int closed = sf_close(file);
    if (written != clip.Frames() || closed != 0) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        return Error{fmt::format("cannot write the sound file {}: {}", path, reason)};
    }
    return {};
}

} // namespace Engine
