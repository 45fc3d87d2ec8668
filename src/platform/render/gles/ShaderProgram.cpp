/*
 * Turns a pair of GLSL sources into a linked program object with a single owner. Build is the
 * capturing build with an empty list of varyings, so both take the same path: compile each stage,
 * attach, link, check. A failure at any step frees the GL objects made so far and returns the
 * driver's log as the error. Moves leave 0 behind, which the destructor skips.
 */
#include "platform/render/gles/ShaderProgram.h"

#include <utility>
#include <vector>

namespace Engine::Gles {

namespace {

std::string InfoLog(GLuint object, bool isProgram) {
    GLint length = 0;
    if (isProgram) {
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    } else {
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    }
    // The reported length counts the terminating zero and is 0 when there is no log; the one-byte
    // minimum then still leaves a valid empty string to read.
    std::vector<char> text(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    if (isProgram) {
        glGetProgramInfoLog(object, length, nullptr, text.data());
    } else {
        glGetShaderInfoLog(object, length, nullptr, text.data());
    }
    return std::string(text.data());
}

Result<GLuint> Compile(std::string_view name, GLenum stage, const char* source) {
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        // The log belongs to the shader object, so it is copied out before the delete.
        std::string log = InfoLog(shader, false);
        glDeleteShader(shader);
        return Error{"shader \"" + std::string(name) + "\": the " +
                     (stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " stage does not compile: " + log};
    }
    return shader;
}

} // namespace

ShaderProgram::~ShaderProgram() {
    if (program != 0) {
        glDeleteProgram(program);
    }
}

ShaderProgram::ShaderProgram(ShaderProgram&& other) noexcept
    : program(std::exchange(other.program, 0)) {}

ShaderProgram& ShaderProgram::operator=(ShaderProgram&& other) noexcept {
    if (this != &other) {
        // The program held so far has to go first, or its name would be lost and the object
        // leaked.
        if (program != 0) {
            glDeleteProgram(program);
        }
        program = std::exchange(other.program, 0);
    }
    return *this;
}

Result<ShaderProgram> ShaderProgram::Build(std::string_view name, const char* vertexSource,
                                           const char* fragmentSource) {
    return BuildCapturing(name, vertexSource, fragmentSource, {});
}

Result<ShaderProgram> ShaderProgram::BuildCapturing(std::string_view name, const char* vertexSource,
                                                    const char* fragmentSource,
                                                    std::span<const char* const> varyings) {
    auto vertex = Compile(name, GL_VERTEX_SHADER, vertexSource);
    if (!vertex) {
        return vertex.GetError();
    }
    auto fragment = Compile(name, GL_FRAGMENT_SHADER, fragmentSource);
    if (!fragment) {
        // The vertex stage has already compiled and nothing else owns it yet, so it is freed here.
        glDeleteShader(*vertex);
        return fragment.GetError();
    }
    const GLuint id = glCreateProgram();
    glAttachShader(id, *vertex);
    glAttachShader(id, *fragment);
    if (!varyings.empty()) {
        // GL reads the list of captured varyings at link time, so it has to be set before
        // glLinkProgram.
        glTransformFeedbackVaryings(id, static_cast<GLsizei>(varyings.size()), varyings.data(),
                                    GL_INTERLEAVED_ATTRIBS);
    }
    glLinkProgram(id);
    // An attached shader is only marked for deletion and goes away with the program, so this is
    // right whether or not the link succeeded.
    glDeleteShader(*vertex);
    glDeleteShader(*fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        std::string log = InfoLog(id, true);
        glDeleteProgram(id);
        return Error{"shader \"" + std::string(name) + "\" does not link: " + log};
    }
    return ShaderProgram(id);
}

} // namespace Engine::Gles
