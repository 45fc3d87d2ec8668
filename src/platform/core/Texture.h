#pragma once

#include "platform/core/Asset.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine {

/// A decoded image of the resource folder (.png, .jpg): 8-bit RGBA pixels whatever the file stored
/// (grey or RGB images get alpha 255), 4 bytes per pixel, rows from the top of the image down.
class Texture final : public Asset {
public:
    /// `pixels` holds width * height * 4 bytes.
    Texture(std::string name, int width, int height, std::vector<std::uint8_t> pixels)
        : Asset(std::move(name))
        , width(width)
        , height(height)
        , pixels(std::move(pixels)) {}

    int Width() const { return width; }
    int Height() const { return height; }

    /// Pixel (x, y), x from the left and y from the top, starts at byte (y * Width() + x) * 4.
    std::span<const std::uint8_t> Pixels() const { return pixels; }

    std::string_view TypeName() const override { return "Texture"; }

private:
    int width;
    int height;
    std::vector<std::uint8_t> pixels;
};

} // namespace Engine
