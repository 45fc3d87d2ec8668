#pragma once

#include <cstdint>
#include <vector>

namespace Engine::Gles {

/// One level of a texture's mip chain: 8-bit RGBA, rows in the order they arrived.
struct MipLevel {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

/// The next level down of an RGBA image of `width` × `height` (both at least 1): GL's size
/// (max(1, side / 2) on each axis), each texel the box average of the source texels it covers (two or
/// three per axis; an odd side's last texel goes to the last block). Colour is averaged weighted by
/// alpha, so the transparent texels around a sprite, whatever colour they hold, do not darken its
/// edges as it shrinks.
///
/// Made on the CPU because a software GL compiles a blit shader the first time glGenerateMipmap
/// runs, which would land in the first frame.
MipLevel HalfSize(const std::uint8_t* rgba, int width, int height);

} // namespace Engine::Gles
