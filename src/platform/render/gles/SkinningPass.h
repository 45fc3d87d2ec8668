#pragma once

#include "platform/core/Result.h"
#include "platform/math/Math.h"
#include "platform/render/gles/MeshCache.h"
#include "platform/render/gles/ShaderProgram.h"

#include <GLES3/gl3.h>

#include <span>
#include <vector>

namespace Engine::Gles {

/// Bends the frame's skinned meshes on the GPU before anything is drawn: each vertex goes through the
/// skin program once (transform feedback, nothing rasterised) into a buffer of world-space vertices in
/// the mesh cache's layout, with its slot's colour. The shadow and scene passes then draw the result as
/// a rigid mesh, so the bones are applied once a frame instead of once per pass and per triangle
/// corner, and the mesh programs carry no skinning code. Needs its GL context current.
class SkinningPass {
public:
    /// One skinned mesh of the frame, as the skin program takes it.
    struct Input {
        const GpuMesh* mesh;
        /// Three rows of each bone's affine matrix, twelve floats a bone.
        std::span<const float> boneRows;
        /// Linear colour per material slot, four floats a slot (Shaders::kMaxSlots of them).
        std::span<const float> slotColors;
        /// The two skin slots' own colours, which they keep beyond the tint's reach.
        std::span<const float, 8> skinBaseColors;
        Vector3 tintOrigin;
        /// How far the tint has spread from its origin; below 0, everywhere.
        float tintReach;
    };

    SkinningPass() = default;
    ~SkinningPass();
    SkinningPass(const SkinningPass&) = delete;
    SkinningPass& operator=(const SkinningPass&) = delete;
    SkinningPass(SkinningPass&& other) noexcept;
    SkinningPass& operator=(SkinningPass&& other) noexcept;

    /// Builds the skin program; an error carries the compiler's log.
    static Result<SkinningPass> Create();

    /// Bends `input` into the frame's output number `index` (one per skinned mesh of the frame) and
    /// returns it as a mesh to draw: its own vertices, the input's triangles (and its shadow triangles,
    /// drawn through shadowArray, where it has them). Valid until the next Bend
    /// with that index.
    const GpuMesh& Bend(std::size_t index, const Input& input);
    /// Forgets what each output was last bent from, so that the next Bend of each draws again: for
    /// when meshes may have been freed and their GL names given to new ones.
    void Forget();
    /// How many times the skin program has run (a Bend whose input is the one its output was last
    /// bent from, a body at rest, reuses the output and does not run it).
    std::size_t Runs() const { return runs; }
    /// Frees every GL object now (while the context is still current).
    void Release();

private:
    struct Output {
        GpuMesh bent; // vertexArray, shadowArray and vertexBuffer owned; index buffers the input's
        GLsizeiptr capacity = 0;
        /// What the output was last bent from: the source's GL names and the input's numbers.
        GLuint sourceVertexArray = 0;
        GLuint sourceIndexBuffer = 0;
        std::vector<float> inputs;
    };
    struct Uniforms {
        GLint bones = -1, slotColors = -1, slotBaseColors = -1, tintOrigin = -1, tintReach = -1;
    };

    ShaderProgram program;
    Uniforms uniforms;
    std::vector<Output> outputs;
    std::vector<float> inputs; // scratch for the input being compared
    std::size_t runs = 0;
};

} // namespace Engine::Gles
