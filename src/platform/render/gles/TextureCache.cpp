/*
 * Maps texture objects to GL textures, uploading on first request and handing back the stored id
 * afterwards. Get checks that an entry still belongs to the object asked for, Prune drops entries
 * whose object has died, and both the cached images and the white fallback go through Upload,
 * which builds the full mip chain.
 */
#include "platform/render/gles/TextureCache.h"

#include "platform/core/Texture.h"
#include "platform/render/gles/MipChain.h"

namespace Engine::Gles {

TextureCache::~TextureCache() {
    for (auto& [key, entry] : entries) {
        glDeleteTextures(1, &entry.id);
    }
    if (white != 0) {
        glDeleteTextures(1, &white);
    }
}

GLuint TextureCache::Get(const std::shared_ptr<const Texture>& texture) {
    if (!texture) {
        if (white == 0) {
            const unsigned char pixel[4] = {255, 255, 255, 255};
            white = Upload(1, 1, pixel);
        }
        return white;
    }
    auto found = entries.find(texture.get());
    if (found != entries.end()) {
        // A new texture can be allocated at the address of a dead one. Comparing the locked
        // pointer tells them apart, and the old image is deleted before the new upload.
        if (found->second.texture.lock() == texture) {
            return found->second.id;
        }
        glDeleteTextures(1, &found->second.id);
        entries.erase(found);
    }
    Entry& entry = entries[texture.get()];
    entry.texture = texture;
    entry.id = Upload(texture->Width(), texture->Height(), texture->Pixels().data());
    return entry.id;
}

void TextureCache::Prune() {
    for (auto it = entries.begin(); it != entries.end();) {
        if (it->second.texture.expired()) {
            glDeleteTextures(1, &it->second.id);
            it = entries.erase(it);
        } else {
            ++it;
        }
    }
}

// Leaves the new texture bound to the active texture unit, so callers must bind their own again
// before drawing.
GLuint TextureCache::Upload(int width, int height, const unsigned char* pixels) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Rows arrive top first; the UI pass flips v so that uv (0, 0) is the image's lower-left corner.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // The smaller levels for sprites drawn below their size (a window smaller than the phone).
    MipLevel level{width, height, {}};
    const unsigned char* above = pixels;
    // The mipmap filter set below needs levels down to 1 × 1; with a gap the texture is incomplete
    // and samples as black. A 1 × 1 image skips the loop.
    for (GLint index = 1; level.width > 1 || level.height > 1; ++index) {
        level = HalfSize(above, level.width, level.height);
        glTexImage2D(GL_TEXTURE_2D, index, GL_RGBA8, level.width, level.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     level.rgba.data());
        // The assignment replaced the pixels that above pointed to, so it must follow the new
        // buffer before the next round.
        above = level.rgba.data();
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return id;
}

} // namespace Engine::Gles
