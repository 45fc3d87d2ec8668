/*
 * Draws a texture over a rectangle of the bound framebuffer, using vertices that come from the
 * vertex index alone. Create builds the program and looks up its uniforms once; Draw then sets the
 * state it needs and issues one strip. The object owns the program and an empty vertex array,
 * which moves hand over and Release drops.
 */
#include "platform/render/gles/PresentPass.h"

#include "platform/render/gles/Shaders.h"

#include <utility>

namespace Engine::Gles {

Result<PresentPass> PresentPass::Create() {
    auto built = ShaderProgram::Build("present", Shaders::kPresentVertex, Shaders::kPresentFragment);
    if (!built) {
        return built.GetError();
    }
    PresentPass pass;
    pass.program = std::move(built.Value());
    pass.imageUniform = pass.program.Uniform("uImage");
    pass.smoothEdgesUniform = pass.program.Uniform("uSmoothEdges");
    glGenVertexArrays(1, &pass.emptyArray);
    return pass;
}

PresentPass::~PresentPass() {
    Release();
}

PresentPass::PresentPass(PresentPass&& other) noexcept
    : program(std::move(other.program))
    , imageUniform(other.imageUniform)
    , smoothEdgesUniform(other.smoothEdgesUniform)
    , emptyArray(std::exchange(other.emptyArray, 0)) {}

PresentPass& PresentPass::operator=(PresentPass&& other) noexcept {
    if (this != &other) {
        Release();
        program = std::move(other.program);
        imageUniform = other.imageUniform;
        smoothEdgesUniform = other.smoothEdgesUniform;
        emptyArray = std::exchange(other.emptyArray, 0);
    }
    return *this;
}

void PresentPass::Draw(GLuint texture, int x, int y, int width, int height, bool smoothEdges) const {
    glViewport(x, y, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    program.Use();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glUniform1i(imageUniform, 0);
    glUniform1i(smoothEdgesUniform, smoothEdges ? 1 : 0);
    glBindVertexArray(emptyArray);
    // Indices 0 to 3 become the corners (0,0), (1,0), (0,1) and (1,1), so the strip's two
    // triangles fill the viewport.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    // glClear obeys the depth mask too, so a later depth clear would do nothing if it stayed off.
    glDepthMask(GL_TRUE);
}

void PresentPass::Release() {
    if (emptyArray != 0) {
        glDeleteVertexArrays(1, &emptyArray);
        emptyArray = 0;
    }
    // Assigning an empty program deletes the one held, so a second Release finds nothing to free.
    program = ShaderProgram();
}

} // namespace Engine::Gles
