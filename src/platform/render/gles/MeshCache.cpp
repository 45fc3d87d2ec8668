/*
 * Turns meshes into GL vertex arrays and buffers on first request and hands the same objects back
 * on later ones. A lookup goes by address and then checks a weak reference; a miss builds the
 * interleaved vertices, records the attribute layout in a new vertex array and, for a skinned
 * mesh, adds a second buffer of bones, weights and slots. GL objects are freed on pruning, on
 * clearing, or when a new mesh turns up at an old address. The GL calls act on whatever is bound,
 * so the order of binds matters throughout.
 */
#include "platform/render/gles/MeshCache.h"

#include "platform/render/Mesh.h"
#include "platform/render/gles/Shaders.h"

#include <cstddef>
#include <vector>

namespace Engine::Gles {

MeshCache::~MeshCache() {
    Clear();
}

void MeshCache::Clear() {
    for (auto& [key, entry] : entries) {
        Free(entry.gpu);
    }
    entries.clear();
}

// The address alone does not prove identity, so a hit also needs the weak reference to lock to the
// same mesh. The mesh must not be null, because a miss dereferences it.
const GpuMesh& MeshCache::Get(const std::shared_ptr<const Mesh>& mesh) {
    auto found = entries.find(mesh.get());
    if (found != entries.end()) {
        if (found->second.mesh.lock() == mesh) {
            return found->second.gpu;
        }
        Free(found->second.gpu); // another mesh now lives at this address
        entries.erase(found);
    }
    ++uploads;
    Entry& entry = entries[mesh.get()];
    // Held weakly, so the cache does not keep the mesh alive and Prune can see when it has gone.
    entry.mesh = mesh;
    entry.gpu = Upload(*mesh);
    return entry.gpu;
}

void MeshCache::Prune() {
    for (auto it = entries.begin(); it != entries.end();) {
        if (it->second.mesh.expired()) {
            Free(it->second.gpu);
            // Erasing invalidates this iterator, so the loop continues from the one erase returns.
            it = entries.erase(it);
        } else {
            ++it;
        }
    }
}

// A vertex is 12 floats, so the stride is 48 bytes, with the normal at byte 12, the texture
// coordinates at 24 and the colour at 32. Each pointer call captures the array buffer bound at
// that moment.
void PointMeshAttributes() {
    constexpr GLsizei stride = sizeof(MeshVertex);
    glEnableVertexAttribArray(Shaders::kPosition);
    glVertexAttribPointer(Shaders::kPosition, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(Shaders::kNormal);
    glVertexAttribPointer(Shaders::kNormal, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(Shaders::kUv);
    glVertexAttribPointer(Shaders::kUv, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(MeshVertex, uv)));
    glEnableVertexAttribArray(Shaders::kColor);
    glVertexAttribPointer(Shaders::kColor, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(MeshVertex, color)));
    // A matrix attribute takes four consecutive locations, one per column. Divisor 1 advances them
    // once per instance instead of once per vertex; their pointers are not set here.
    for (unsigned column = 0; column < 4; ++column) {
        glEnableVertexAttribArray(Shaders::kModel + column);
        glVertexAttribDivisor(Shaders::kModel + column, 1);
    }
}

GpuMesh MeshCache::Upload(const Mesh& mesh) {
    const auto& positions = mesh.Positions();
    const auto& normals = mesh.Normals();
    const auto& uvs = mesh.Uvs();
    std::vector<MeshVertex> vertices(positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        // Normals and texture coordinates may be shorter than the positions; the remaining
        // vertices get an upward normal and (0, 0).
        const Vector3 n = i < normals.size() ? normals[i] : Vector3{0.f, 1.f, 0.f};
        const Vector2 uv = i < uvs.size() ? uvs[i] : Vector2{0.f, 0.f};
        vertices[i] = {{positions[i].x, positions[i].y, positions[i].z},
                       {n.x, n.y, n.z},
                       {uv.x, uv.y},
                       {1.f, 1.f, 1.f, 1.f}};
    }
    GpuMesh gpu;
    glGenVertexArrays(1, &gpu.vertexArray);
    glGenBuffers(1, &gpu.vertexBuffer);
    glGenBuffers(1, &gpu.indexBuffer);
    // Bound before the buffers so that this vertex array records the attribute pointers and the
    // index buffer.
    glBindVertexArray(gpu.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(MeshVertex)),
                 vertices.data(), GL_STATIC_DRAW);
    PointMeshAttributes();
    // Comes after the mesh attributes are pointed, since UploadSkin binds its own array buffer.
    if (mesh.Skin()) {
        UploadSkin(*mesh.Skin(), gpu);
        const std::vector<std::uint32_t>& shadow = mesh.Skin()->shadowIndices;
        if (!shadow.empty()) {
            // An element buffer from its first binding (WebGL 2 never lets a buffer first bound to
            // another target hold indices); the mesh's own index buffer replaces it in this vertex
            // array below, and the skinning pass draws it over the bent vertices.
            glGenBuffers(1, &gpu.shadowIndexBuffer);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.shadowIndexBuffer);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(shadow.size() * sizeof(std::uint32_t)), shadow.data(),
                         GL_STATIC_DRAW);
            gpu.shadowIndexCount = static_cast<GLsizei>(shadow.size());
        }
        // Only the skin program reads a skinned mesh's own vertices, and it takes no instance
        // matrix: an enabled attribute without a buffer stops the draw in WebGL 2.
        for (unsigned column = 0; column < 4; ++column) {
            glDisableVertexAttribArray(Shaders::kModel + column);
        }
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh.Indices().size() * sizeof(std::uint32_t)),
                 mesh.Indices().data(), GL_STATIC_DRAW);
    // Unbound so that a later index buffer binding cannot replace the one recorded here.
    glBindVertexArray(0);
    gpu.indexCount = static_cast<GLsizei>(mesh.Indices().size());
    gpu.vertexCount = static_cast<GLsizei>(positions.size());
    return gpu;
}

// The count of bones sets the vertex count, so weights and slots must have at least as many
// entries. The stride is 24 bytes: bones at 0, weights at 4, slot at 20.
void MeshCache::UploadSkin(const MeshSkin& skin, GpuMesh& gpu) {
    // Per vertex: four bone indices as bytes, then the four weights and the slot as floats.
    struct SkinVertex {
        std::uint8_t bones[4];
        float weights[4];
        float slot;
    };
    std::vector<SkinVertex> vertices(skin.bones.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        SkinVertex& v = vertices[i];
        for (int k = 0; k < 4; ++k) {
            v.bones[k] = skin.bones[i][static_cast<std::size_t>(k)];
            v.weights[k] = skin.weights[i][k];
        }
        v.slot = static_cast<float>(skin.slots[i]);
    }
    glGenBuffers(1, &gpu.skinBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.skinBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(SkinVertex)),
                 vertices.data(), GL_STATIC_DRAW);
    constexpr GLsizei stride = sizeof(SkinVertex);
    glEnableVertexAttribArray(Shaders::kBones);
    // Not normalised: bone 7 reaches the shader as 7.0, not 7/255.
    glVertexAttribPointer(Shaders::kBones, 4, GL_UNSIGNED_BYTE, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(SkinVertex, bones)));
    glEnableVertexAttribArray(Shaders::kWeights);
    glVertexAttribPointer(Shaders::kWeights, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(SkinVertex, weights)));
    glEnableVertexAttribArray(Shaders::kSlot);
    glVertexAttribPointer(Shaders::kSlot, 1, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(SkinVertex, slot)));
}

// GL ignores the name 0 in these deletes, so a rigid mesh's absent skin and shadow objects need no
// test.
void MeshCache::Free(GpuMesh& gpu) {
    glDeleteVertexArrays(1, &gpu.vertexArray);
    glDeleteBuffers(1, &gpu.vertexBuffer);
    glDeleteBuffers(1, &gpu.indexBuffer);
    glDeleteBuffers(1, &gpu.skinBuffer);
    glDeleteBuffers(1, &gpu.shadowIndexBuffer);
    glDeleteVertexArrays(1, &gpu.shadowArray);
    // Zeroed handles make a second Free of the same entry harmless.
    gpu = {};
}

} // namespace Engine::Gles
