#pragma once

#include "platform/core/Result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Engine::Gles {

/// Pixels read back from GL: 8-bit RGBA, rows from the top of the image down.
struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    /// The pixel at (x, y), x from the left and y from the top; {0,0,0,0} outside the image.
    struct Pixel {
        int r = 0, g = 0, b = 0, a = 0;
    };
    Pixel At(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return {};
        }
        const std::size_t i =
            (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }

    /// Writes the image as a PNG file; the error names the file.
    Result<void> WritePng(const std::string& path) const;
};

} // namespace Engine::Gles
