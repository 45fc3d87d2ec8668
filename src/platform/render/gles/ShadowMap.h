#pragma once

#include <GLES3/gl3.h>

namespace Engine::Gles {

/// The depth texture of the main light's shadows: one square layer per cascade in a texture array,
/// sampled with depth comparison and linear filtering (hardware percentage-closer filtering). Needs
/// its GL context current.
class ShadowMap {
public:
    ShadowMap() = default;
    ~ShadowMap();
    ShadowMap(const ShadowMap&) = delete;
    ShadowMap& operator=(const ShadowMap&) = delete;

    /// (Re)creates the texture when the resolution or cascade count changed; the resolution is
    /// limited to GL_MAX_TEXTURE_SIZE and the cascades to 1…2.
    void Ensure(int resolution, int cascades);
    /// Binds the framebuffer of one cascade for drawing and clears its depth.
    void BeginCascade(int cascade) const;
    /// Frees the GL objects now (while the context is still current).
    void Release() { Free(); }

    GLuint Texture() const { return texture; }
    int Resolution() const { return resolution; }
    int Cascades() const { return cascades; }

private:
    void Free();

    GLuint texture = 0;
    GLuint framebuffers[2] = {0, 0};
    int resolution = 0;
    int cascades = 0;
};

} // namespace Engine::Gles
