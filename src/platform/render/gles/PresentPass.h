#pragma once

#include "platform/core/Result.h"
#include "platform/render/gles/ShaderProgram.h"

#include <GLES3/gl3.h>

namespace Engine::Gles {

/// Puts the scene's off-screen image into the window: the colour texture drawn as one quad over a
/// rectangle of the bound draw framebuffer, filtered linearly when the sizes differ. A draw rather
/// than glBlitFramebuffer because a software GL builds a blit shader of its own the first time a
/// scaled blit runs, which lands in the first frame, while this program is built with the others at
/// start-up. Needs its GL context current for its whole life.
class PresentPass {
public:
    /// Builds the program; the error carries the compiler's log.
    static Result<PresentPass> Create();

    PresentPass() = default;
    ~PresentPass();
    PresentPass(PresentPass&& other) noexcept;
    PresentPass& operator=(PresentPass&& other) noexcept;
    PresentPass(const PresentPass&) = delete;
    PresentPass& operator=(const PresentPass&) = delete;

    /// Draws `texture` over (x, y, width, height) of the bound draw framebuffer (pixels, origin
    /// lower-left), with no depth test, blending or culling. Leaves the viewport at that rectangle.
    /// `smoothEdges` softens the image's stair-stepped edges on the way (for a scene drawn without
    /// multisampling); texture must then filter linearly.
    void Draw(GLuint texture, int x, int y, int width, int height, bool smoothEdges) const;
    /// Frees the GL objects now (while the context is still current).
    void Release();

private:
    ShaderProgram program;
    GLint imageUniform = -1;
    GLint smoothEdgesUniform = -1;
    GLuint emptyArray = 0; // GL ES draws need a vertex array bound, even with no attributes
};

} // namespace Engine::Gles
