/*
 * Saves the pixels through stb after checking that they fill the stated size.
 */
#include "platform/render/gles/PixelImage.h"

#include <stb_image_write.h>

namespace Engine::Gles {

Result<void> PixelImage::WritePng(const std::string& path) const {
    // The writer reads width × height × 4 bytes unchecked, so a shorter buffer must stop here.
    if (width <= 0 || height <= 0 ||
        rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        return Error{"the picture for " + path + " is empty"};
    }
    if (stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) == 0) {
        return Error{"the picture cannot be written to " + path};
    }
    return {};
}

} // namespace Engine::Gles
