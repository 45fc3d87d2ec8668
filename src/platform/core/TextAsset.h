#pragma once

#include "platform/core/Asset.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine {

/// A text or binary file of the resource folder (.txt, .json, .bytes, .csv), kept as its bytes.
class TextAsset final : public Asset {
public:
    TextAsset(std::string name, std::vector<std::uint8_t> bytes)
        : Asset(std::move(name))
        , bytes(std::move(bytes)) {}

    /// The content read as UTF-8 text, without a leading byte-order mark. Lives as long as the asset.
    std::string_view Text() const {
        std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (text.starts_with("\xEF\xBB\xBF")) {
            text.remove_prefix(3);
        }
        return text;
    }

    /// The file's bytes exactly as stored.
    std::span<const std::uint8_t> Bytes() const { return bytes; }

    std::string_view TypeName() const override { return "TextAsset"; }

private:
    std::vector<std::uint8_t> bytes;
};

} // namespace Engine
