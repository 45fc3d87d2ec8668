#pragma once

#include <GLES3/gl3.h>

#include <cstddef>
#include <memory>
#include <unordered_map>

namespace Engine {
class Mesh;
struct MeshSkin;
} // namespace Engine

namespace Engine::Gles {

/// One vertex as the mesh programs read it: a rigid mesh's colour slot is unused (its material gives
/// the colour); a skinned mesh bent by the skin program gets its vertex colours there.
struct MeshVertex {
    float position[3];
    float normal[3];
    float uv[2];
    float color[4];
};

/// A mesh uploaded to GL: one vertex array with interleaved MeshVertex data (and for a skinned mesh a
/// second buffer of its bones, weights and slots, which only the skin program reads), and an index
/// buffer. Its instance attributes (the model matrix columns) are pointed at the renderer's instance
/// buffer per batch.
struct GpuMesh {
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    /// Bone indices, weights and material slots of a skinned mesh; 0 for a rigid one.
    GLuint skinBuffer = 0;
    GLsizei indexCount = 0;
    GLsizei vertexCount = 0;
    /// A coarser triangle list over the same vertices for the shadow pass (MeshSkin::shadowIndices),
    /// and, on a mesh that is drawn, a vertex array that draws it; 0 where the mesh has none.
    GLuint shadowIndexBuffer = 0;
    GLuint shadowArray = 0;
    GLsizei shadowIndexCount = 0;
};

/// Points the bound vertex array's mesh attributes at the bound array buffer of MeshVertex data and
/// readies its instance attributes: every mesh, rigid or bent, has this one layout, so a software
/// driver builds one vertex fetch per program for all of them.
void PointMeshAttributes();

/// Uploads each mesh once, the first time it is drawn, and keeps it while the mesh lives. Entries are
/// keyed by the mesh's address and remember the mesh weakly, so a mesh freed and another allocated at
/// the same address is uploaded afresh, and Prune frees the GL objects of meshes that are gone. Needs
/// its GL context current.
class MeshCache {
public:
    MeshCache() = default;
    ~MeshCache();
    MeshCache(const MeshCache&) = delete;
    MeshCache& operator=(const MeshCache&) = delete;

    /// The uploaded mesh, uploading it first if needed. Valid until the next Prune.
    const GpuMesh& Get(const std::shared_ptr<const Mesh>& mesh);
    /// Frees the GL objects of meshes that no longer exist.
    void Prune();
    /// Frees every uploaded mesh now (while the context is still current).
    void Clear();
    std::size_t Count() const { return entries.size(); }
    /// Meshes uploaded so far (re-uploads included): lets a test see that a mesh is uploaded once.
    std::size_t Uploads() const { return uploads; }

private:
    struct Entry {
        std::weak_ptr<const Mesh> mesh;
        GpuMesh gpu;
    };
    static GpuMesh Upload(const Mesh& mesh);
    /// Adds the skin's buffer to `gpu`'s vertex array (bound).
    static void UploadSkin(const MeshSkin& skin, GpuMesh& gpu);
    static void Free(GpuMesh& gpu);

    std::unordered_map<const Mesh*, Entry> entries;
    std::size_t uploads = 0;
};

} // namespace Engine::Gles
