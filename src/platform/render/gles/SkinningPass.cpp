/*
 * Runs skinned meshes through a vertex-only program and captures the bent vertices into buffers
 * that are drawn like rigid meshes. Bend keeps one output per index, points it at the source's
 * index buffers and compares the new inputs with those of the last run; only a difference leads to
 * a new capture. Forget drops that memory but keeps the buffers, while Release frees the GL
 * objects as well. After Release the program is empty, so a new pass has to be moved in before
 * bending again.
 */
#include "platform/render/gles/SkinningPass.h"

#include "platform/render/gles/Shaders.h"

#include <utility>

namespace Engine::Gles {

Result<SkinningPass> SkinningPass::Create() {
    auto built = ShaderProgram::BuildCapturing("skin", Shaders::kSkinVertex, Shaders::kSkinFragment,
                                               Shaders::kSkinOutputs);
    if (!built) {
        return built.GetError();
    }
    SkinningPass pass;
    pass.program = std::move(built.Value());
    pass.uniforms = {pass.program.Uniform("uBones"), pass.program.Uniform("uSlotColors"),
                     pass.program.Uniform("uSlotBaseColors"), pass.program.Uniform("uTintOrigin"),
                     pass.program.Uniform("uTintReach")};
    return pass;
}

SkinningPass::~SkinningPass() {
    Release();
}

// The source is left with no outputs, so its destructor does not delete the buffers that now
// belong here.
SkinningPass::SkinningPass(SkinningPass&& other) noexcept
    : program(std::move(other.program))
    , uniforms(other.uniforms)
    , outputs(std::exchange(other.outputs, {}))
    , runs(other.runs) {}

SkinningPass& SkinningPass::operator=(SkinningPass&& other) noexcept {
    if (this != &other) {
        Release();
        program = std::move(other.program);
        uniforms = other.uniforms;
        outputs = std::exchange(other.outputs, {});
        runs = other.runs;
    }
    return *this;
}

// Callers should keep one index per body: two bodies sharing an index would overwrite each other's
// result and defeat the reuse. input.mesh must not be null, as it is dereferenced at once.
const GpuMesh& SkinningPass::Bend(std::size_t index, const Input& input) {
    if (index >= outputs.size()) {
        outputs.resize(index + 1);
    }
    Output& out = outputs[index];
    const GpuMesh& source = *input.mesh;
    if (out.bent.vertexArray == 0) {
        glGenVertexArrays(1, &out.bent.vertexArray);
        glGenBuffers(1, &out.bent.vertexBuffer);
        glBindVertexArray(out.bent.vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, out.bent.vertexBuffer);
        PointMeshAttributes();
    }
    const auto needed =
        static_cast<GLsizeiptr>(source.vertexCount) * static_cast<GLsizeiptr>(sizeof(MeshVertex));
    // Storage only grows, so a smaller mesh reuses it. The program writes 3 + 3 + 2 + 4 floats, 48
    // bytes a vertex, and MeshVertex has to match that. glBufferData keeps the buffer's name, so
    // the vertex arrays set up earlier stay valid.
    if (needed > out.capacity) {
        glBindBuffer(GL_ARRAY_BUFFER, out.bent.vertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, needed, nullptr, GL_DYNAMIC_COPY);
        out.capacity = needed;
        out.inputs.clear(); // the new storage holds nothing yet
    }
    // The bent vertices take the input's triangles, and its coarser shadow triangles where it has them.
    glBindVertexArray(out.bent.vertexArray);
    // The element buffer binding is part of the bound vertex array, so it is recorded in the bent
    // mesh. It is renewed on each call, before the early return, because the source may have
    // changed.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, source.indexBuffer);
    // The index buffers are borrowed from the source mesh, which is why Release leaves them alone.
    out.bent.indexBuffer = source.indexBuffer;
    out.bent.indexCount = source.indexCount;
    out.bent.vertexCount = source.vertexCount;
    out.bent.shadowIndexBuffer = source.shadowIndexBuffer;
    out.bent.shadowIndexCount = source.shadowIndexCount;
    if (source.shadowIndexCount > 0) {
        if (out.bent.shadowArray == 0) {
            glGenVertexArrays(1, &out.bent.shadowArray);
            glBindVertexArray(out.bent.shadowArray);
            glBindBuffer(GL_ARRAY_BUFFER, out.bent.vertexBuffer);
            PointMeshAttributes();
        }
        glBindVertexArray(out.bent.shadowArray);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, source.shadowIndexBuffer);
    }

    // A body at rest, under the same colours, bends to where it already is: the output stands.
    inputs.assign(input.boneRows.begin(), input.boneRows.end());
    inputs.insert(inputs.end(), input.slotColors.begin(), input.slotColors.end());
    inputs.insert(inputs.end(), input.skinBaseColors.begin(), input.skinBaseColors.end());
    inputs.insert(inputs.end(), {input.tintOrigin.x, input.tintOrigin.y, input.tintOrigin.z, input.tintReach});
    // The list holds at least the four tint values, so a cleared out.inputs can never match and
    // forces a run.
    if (out.sourceVertexArray == source.vertexArray && out.sourceIndexBuffer == source.indexBuffer &&
        out.inputs == inputs) {
        glBindVertexArray(0);
        return out.bent;
    }
    out.sourceVertexArray = source.vertexArray;
    out.sourceIndexBuffer = source.indexBuffer;
    // Swapping rather than copying leaves the old list's memory to be refilled by the next call.
    out.inputs.swap(inputs);
    ++runs;

    program.Use();
    // Counts are in vec4s, three per bone: 16 bones give 192 floats and a count of 48, the full
    // size of uBones.
    glUniform4fv(uniforms.bones, static_cast<GLsizei>(input.boneRows.size() / 4), input.boneRows.data());
    glUniform4fv(uniforms.slotColors, static_cast<GLsizei>(input.slotColors.size() / 4),
                 input.slotColors.data());
    // Reads eight floats, so skinBaseColors must hold two RGBA colours.
    glUniform4fv(uniforms.slotBaseColors, 2, input.skinBaseColors.data());
    glUniform3f(uniforms.tintOrigin, input.tintOrigin.x, input.tintOrigin.y, input.tintOrigin.z);
    glUniform1f(uniforms.tintReach, input.tintReach);
    glBindVertexArray(source.vertexArray);
    // A buffer captured into may be bound nowhere else while it is (WebGL 2 refuses the draw).
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, out.bent.vertexBuffer);
    glEnable(GL_RASTERIZER_DISCARD);
    // Drawn as points without indices, each vertex is captured once and in its original order, so
    // the source's indices still fit the result.
    glBeginTransformFeedback(GL_POINTS);
    glDrawArrays(GL_POINTS, 0, source.vertexCount);
    glEndTransformFeedback();
    glDisable(GL_RASTERIZER_DISCARD);
    // The buffer must leave the capture binding before the shadow and scene draws read it as
    // vertex input.
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
    glBindVertexArray(0);
    return out.bent;
}

// GL can give a deleted object's name to a new one, so equal names do not prove that the source
// mesh is the same. Clearing the record makes the next Bend of each output capture again.
void SkinningPass::Forget() {
    for (Output& out : outputs) {
        out.sourceVertexArray = 0;
        out.sourceIndexBuffer = 0;
        out.inputs.clear();
    }
}

void SkinningPass::Release() {
    // Deleting name 0 is ignored by GL, so outputs that never got a shadow array need no check.
    for (Output& out : outputs) {
        glDeleteVertexArrays(1, &out.bent.vertexArray);
        glDeleteVertexArrays(1, &out.bent.shadowArray);
        glDeleteBuffers(1, &out.bent.vertexBuffer);
    }
    outputs.clear();
    program = ShaderProgram();
}

} // namespace Engine::Gles
