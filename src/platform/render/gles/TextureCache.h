#pragma once

#include <GLES3/gl3.h>

#include <cstddef>
#include <memory>
#include <unordered_map>

namespace Engine {
class Texture;
}

namespace Engine::Gles {

/// Uploads each UI texture (sprites' images) once and keeps it while the texture lives, like the mesh
/// cache: keyed by address, validated by a weak reference, pruned when the texture is gone. Needs its
/// GL context current.
class TextureCache {
public:
    TextureCache() = default;
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    /// The GL texture of `texture`, uploaded first if needed; a 1 × 1 white texture for null.
    GLuint Get(const std::shared_ptr<const Texture>& texture);
    void Prune();
    std::size_t Count() const { return entries.size(); }

private:
    struct Entry {
        std::weak_ptr<const Texture> texture;
        GLuint id = 0;
    };
    static GLuint Upload(int width, int height, const unsigned char* pixels);

    std::unordered_map<const Texture*, Entry> entries;
    GLuint white = 0;
};

} // namespace Engine::Gles
