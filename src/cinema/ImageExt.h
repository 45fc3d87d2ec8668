#pragma once

namespace Engine {
class Image;
}

namespace Cinema {

/// Small helpers for UI images.
class ImageExt {
public:
    /// Sets the image's colour alpha, keeping red, green and blue. Values outside 0…1 are kept (a
    /// fade that overshoots); the renderer clamps when it draws.
    static void SetAlpha(Engine::Image& image, float alpha);
};

} // namespace Cinema
