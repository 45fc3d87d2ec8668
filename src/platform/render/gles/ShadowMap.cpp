/*
 * Keeps a depth texture array with one framebuffer per layer. Ensure must run first: it builds
 * both, or returns early when size, layer count and texture still match. BeginCascade then targets
 * one layer for drawing, and Free puts the fields back to the zero state from which Ensure builds
 * again.
 */
#include "platform/render/gles/ShadowMap.h"

#include <algorithm>

namespace Engine::Gles {

ShadowMap::~ShadowMap() {
    Free();
}

void ShadowMap::Ensure(int newResolution, int newCascades) {
    GLint maxSize = 2048;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // Clamping comes before the comparison, so asking again for 8192 under a limit of 4096
    // compares as 4096 and keeps the texture.
    newResolution = std::clamp(newResolution, 16, static_cast<int>(maxSize));
    newCascades = std::clamp(newCascades, 1, 2);
    if (newResolution == resolution && newCascades == cascades && texture != 0) {
        return;
    }
    // Storage from glTexStorage3D cannot be resized, so a change needs a new texture. Free reads
    // the old cascade count and must run before it is overwritten.
    Free();
    resolution = newResolution;
    cascades = newCascades;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D_ARRAY, texture);
    glTexStorage3D(GL_TEXTURE_2D_ARRAY, 1, GL_DEPTH_COMPONENT24, resolution, resolution, cascades);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(cascades, framebuffers);
    for (int i = 0; i < cascades; ++i) {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[i]);
        glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, texture, 0, i);
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
    }
}

void ShadowMap::BeginCascade(int cascade) const {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[cascade]);
    glViewport(0, 0, resolution, resolution);
    // The clear obeys the depth mask, so depth writes must be enabled here.
    glClear(GL_DEPTH_BUFFER_BIT);
}

void ShadowMap::Free() {
    if (cascades > 0) {
        glDeleteFramebuffers(cascades, framebuffers);
    }
    glDeleteTextures(1, &texture);
    texture = 0;
    framebuffers[0] = framebuffers[1] = 0;
    cascades = 0;
    resolution = 0;
}

} // namespace Engine::Gles
