/*
 * Builds and frees the framebuffers the scene is drawn into. Ensure picks one of two layouts: a
 * single framebuffer with colour texture and depth, or a multisampled one beside a colour-only
 * resolve target. The sample count it stores then decides which framebuffer is handed out for
 * drawing and whether Resolve has to copy.
 */
#include "platform/render/gles/RenderTarget.h"

#include <algorithm>

namespace Engine::Gles {

RenderTarget::~RenderTarget() {
    Free();
}

void RenderTarget::Ensure(int newWidth, int newHeight, int newSamples) {
    newSamples = std::max(newSamples, 1);
    // Compares with the count asked for, not the one granted: asking for 16 where the driver
    // offers 4 would otherwise rebuild the buffers on every call. The test on resolved forces a
    // rebuild after Free.
    if (newWidth == width && newHeight == height && newSamples == requestedSamples && resolved != 0) {
        return;
    }
    Free();
    width = newWidth;
    height = newHeight;
    requestedSamples = newSamples;
    ++recreations;

    glGenTextures(1, &colorTexture);
    glBindTexture(GL_TEXTURE_2D, colorTexture);
    // Texture storage made this way cannot be resized, so a new size needs a new texture.
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, width, height);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &resolved);
    glBindFramebuffer(GL_FRAMEBUFFER, resolved);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture, 0);

    GLint maxSamples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    const int usable = std::min(newSamples, std::max(maxSamples, 1));
    // The scene is drawn straight into the resolved framebuffer here, so that one needs the depth
    // buffer.
    if (usable <= 1) {
        glGenRenderbuffers(1, &resolvedDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, resolvedDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  resolvedDepth);
        samples = 1;
        return;
    }
    glGenFramebuffers(1, &multisampled);
    glBindFramebuffer(GL_FRAMEBUFFER, multisampled);
    glGenRenderbuffers(1, &multisampledColor);
    glBindRenderbuffer(GL_RENDERBUFFER, multisampledColor);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, usable, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, multisampledColor);
    GLint granted = 1;
    // Reads the renderbuffer bound now, so it must run before the depth buffer is bound. The
    // driver may grant more samples than requested.
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &granted);
    glGenRenderbuffers(1, &multisampledDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, multisampledDepth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, usable, GL_DEPTH24_STENCIL8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              multisampledDepth);
    samples = std::max(static_cast<int>(granted), 1);
}

void RenderTarget::Resolve() const {
    if (samples <= 1) {
        return;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, multisampled);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved);
    // GL ES requires equal rectangles and matching colour formats for a multisample resolve. The
    // resolved framebuffer stays bound for drawing afterwards.
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

void RenderTarget::Free() {
    // GL ignores the name 0 in these deletes, so a partly filled or already freed target needs no
    // checks.
    glDeleteFramebuffers(1, &multisampled);
    glDeleteRenderbuffers(1, &multisampledColor);
    glDeleteRenderbuffers(1, &multisampledDepth);
    glDeleteFramebuffers(1, &resolved);
    glDeleteTextures(1, &colorTexture);
    glDeleteRenderbuffers(1, &resolvedDepth);
    multisampled = multisampledColor = multisampledDepth = resolved = colorTexture = resolvedDepth = 0;
    samples = 1;
}

} // namespace Engine::Gles
