#pragma once

#include "platform/core/Asset.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine {

/// A sound file of the resource folder (.wav, .ogg, .flac), kept undecoded: the audio device decodes
/// it when it makes a playable clip of it, so a file that is no valid sound fails there.
class AudioData final : public Asset {
public:
    AudioData(std::string name, std::string extension, std::vector<std::uint8_t> bytes)
        : Asset(std::move(name))
        , extension(std::move(extension))
        , bytes(std::move(bytes)) {}

    /// The file's extension in lower case with its dot (".wav"), which tells the decoder the format.
    const std::string& Extension() const { return extension; }
    /// The file's bytes exactly as stored.
    std::span<const std::uint8_t> Bytes() const { return bytes; }

    std::string_view TypeName() const override { return "AudioData"; }

private:
    std::string extension;
    std::vector<std::uint8_t> bytes;
};

} // namespace Engine
