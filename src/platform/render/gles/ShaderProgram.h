#pragma once

#include "platform/core/Result.h"

#include <GLES3/gl3.h>

#include <span>
#include <string>
#include <string_view>

namespace Engine::Gles {

/// A linked GLSL ES 3.00 program. Owns the GL program object; needs the GL context that was current
/// when it was built to be current whenever it is used or destroyed.
class ShaderProgram {
public:
    ShaderProgram() = default;
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;
    ShaderProgram(ShaderProgram&& other) noexcept;
    ShaderProgram& operator=(ShaderProgram&& other) noexcept;

    /// Compiles and links; the error names the program and carries the compiler's log.
    static Result<ShaderProgram> Build(std::string_view name, const char* vertexSource,
                                       const char* fragmentSource);
    /// As Build, for a program whose vertex outputs `varyings` are captured, interleaved in their
    /// order, into one transform feedback buffer.
    static Result<ShaderProgram> BuildCapturing(std::string_view name, const char* vertexSource,
                                                const char* fragmentSource,
                                                std::span<const char* const> varyings);

    GLuint Id() const { return program; }
    /// The location of a uniform, −1 when the program has none of that name (GL ignores −1).
    GLint Uniform(const char* uniformName) const { return glGetUniformLocation(program, uniformName); }
    void Use() const { glUseProgram(program); }

private:
    explicit ShaderProgram(GLuint id)
        : program(id) {}

    GLuint program = 0;
};

} // namespace Engine::Gles
