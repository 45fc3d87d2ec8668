#include "platform/audio/AudioFileWriter.h"

// The browser build has no libsndfile and nothing in the game writes sound files: the writer only
// says so.
namespace Engine {

Result<void> AudioFileWriter::Write(const std::string& path, const AudioClip&, AudioFileFormat) {
    return Error{"cannot write the sound file " + path + ": the browser build does not write sound files"};
}

} // namespace Engine
