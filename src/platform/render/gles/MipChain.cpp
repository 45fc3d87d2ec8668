/*
 * Shrinks an RGBA image to its next mip level by splitting the source into blocks, one per output
 * texel, and averaging each. Integer division places the block edges so neighbouring blocks meet
 * without gap or overlap.
 */
#include "platform/render/gles/MipChain.h"

#include <algorithm>
#include <cstddef>

namespace Engine::Gles {

MipLevel HalfSize(const std::uint8_t* rgba, int width, int height) {
    MipLevel level;
    level.width = std::max(width / 2, 1);
    level.height = std::max(height / 2, 1);
    level.rgba.resize(static_cast<std::size_t>(level.width) * static_cast<std::size_t>(level.height) * 4);
    const auto source = [&](int x, int y) {
        return rgba +
               (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
                   4;
    };
    std::uint8_t* out = level.rgba.data();
    for (int y = 0; y < level.height; ++y) {
        const int y0 = y * height / level.height;
        const int y1 = (y + 1) * height / level.height;
        for (int x = 0; x < level.width; ++x) {
            // Width 5 gives 2 output texels: x = 0 covers source columns 0 and 1, x = 1 covers 2,
            // 3 and 4. A side of 1 stays one texel wide, so a block is never empty and count is at
            // least 1.
            const int x0 = x * width / level.width;
            const int x1 = (x + 1) * width / level.width;
            std::uint32_t weighted[3] = {0, 0, 0};
            std::uint32_t plain[3] = {0, 0, 0};
            std::uint32_t alpha = 0;
            std::uint32_t count = 0;
            for (int sy = y0; sy < y1; ++sy) {
                for (int sx = x0; sx < x1; ++sx) {
                    const std::uint8_t* p = source(sx, sy);
                    for (int c = 0; c < 3; ++c) {
                        weighted[c] += static_cast<std::uint32_t>(p[c]) * p[3];
                        plain[c] += p[c];
                    }
                    alpha += p[3];
                    ++count;
                }
            }
            // Adding half the divisor rounds to nearest. One opaque texel with red 255 beside
            // three clear black ones gives (65025 + 127) / 255 = 255, where a plain average would
            // give 64.
            for (int c = 0; c < 3; ++c) {
                // A block with no coverage at all keeps its plain average: nothing of it shows.
                const std::uint32_t value =
                    alpha > 0 ? (weighted[c] + alpha / 2) / alpha : (plain[c] + count / 2) / count;
                out[c] = static_cast<std::uint8_t>(value);
            }
            out[3] = static_cast<std::uint8_t>((alpha + count / 2) / count);
            out += 4;
        }
    }
    return level;
}

} // namespace Engine::Gles
