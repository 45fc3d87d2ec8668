#pragma once

#include "platform/core/Result.h"

#include <string>

namespace Engine {

class AudioClip;

/// The file formats AudioFileWriter writes.
enum class AudioFileFormat {
    /// 16-bit PCM WAV.
    Wav16,
    /// 32-bit float WAV.
    WavFloat,
    /// 16-bit FLAC.
    Flac16,
    /// OGG/Vorbis at a middling quality.
    OggVorbis,
};

/// Writes clips as sound files with libsndfile: fixtures for tests, and a way to listen to what the
/// loopback device mixed.
class AudioFileWriter {
public:
    /// Writes `clip` to `path` (replacing it). Fails with a message naming the file and libsndfile's
    /// reason; a partly written file is removed.
    static Result<void> Write(const std::string& path, const AudioClip& clip, AudioFileFormat format);
};

} // namespace Engine
