#pragma once

#include <GLES3/gl3.h>

namespace Engine::Gles {

/// The off-screen image the scene is drawn into, at the render resolution the screen was set to, with
/// multisampling: a multisampled colour and depth framebuffer resolved into a single-sample colour
/// texture that the present step scales to the window. With one sample the scene is drawn straight
/// into the resolved framebuffer. Needs its GL context current.
class RenderTarget {
public:
    RenderTarget() = default;
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    /// (Re)creates the buffers when the size or sample count changed. Samples are limited to what the
    /// driver offers (GL_MAX_SAMPLES); 0 and negative mean 1.
    void Ensure(int width, int height, int samples);

    /// The framebuffer to draw the scene into.
    GLuint DrawFramebuffer() const { return samples > 1 ? multisampled : resolved; }
    /// The single-sample framebuffer and its colour texture, valid after Resolve.
    GLuint ResolvedFramebuffer() const { return resolved; }
    GLuint ColorTexture() const { return colorTexture; }
    /// Copies the multisampled image into the resolved one (nothing to do with one sample).
    void Resolve() const;
    /// Frees the GL objects now (while the context is still current).
    void Release() {
        Free();
        width = height = requestedSamples = 0;
    }

    int Width() const { return width; }
    int Height() const { return height; }
    /// The sample count GL reports for the colour buffer (1 without multisampling).
    int Samples() const { return samples; }
    /// Times the buffers were created: a test sees that an unchanged size keeps them.
    int Recreations() const { return recreations; }

private:
    void Free();

    GLuint multisampled = 0;
    GLuint multisampledColor = 0;
    GLuint multisampledDepth = 0;
    GLuint resolved = 0;
    GLuint colorTexture = 0;
    GLuint resolvedDepth = 0;
    int width = 0;
    int height = 0;
    int requestedSamples = 0;
    int samples = 1;
    int recreations = 0;
};

} // namespace Engine::Gles
