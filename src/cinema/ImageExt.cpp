/*
 * Reads the image's current colour, swaps in the alpha and writes the whole colour back.
 */
#include "cinema/ImageExt.h"

#include "platform/ui/Image.h"

namespace Cinema {

void ImageExt::SetAlpha(Engine::Image& image, float alpha) {
    image.SetColor(image.Color().WithAlpha(alpha));
}

} // namespace Cinema
