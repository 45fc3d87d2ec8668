/*
 * Keeps one set of GL buffers per mesh, uploaded when Get first meets it and reused for as long as
 * that mesh lives. Entries are found by the mesh's address but do not keep it alive, so Get checks
 * that the address still belongs to the same mesh, and Prune frees the buffers of those that are
 * gone. Uploading, pruning and clearing all call GL and need the context current, the destructor
 * included.
 */
#include "platform/render/gles/MeshCache.h"

#include "platform/render/Mesh.h"
#include "platform/render/gles/Shaders.h"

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

const GpuMesh& MeshCache::Get(const std::shared_ptr<const Mesh>& mesh) {
    auto found = entries.find(mesh.get());
    if (found != entries.end()) {
        // An expired entry locks to null and so differs from the mesh asked for, even when a new
        // mesh was allocated at the old address.
        if (found->second.mesh.lock() == mesh) {
            return found->second.gpu;
        }
        Free(found->second.gpu); // another mesh now lives at this address
        entries.erase(found);
    }
    ++uploads;
    Entry& entry = entries[mesh.get()];
    entry.mesh = mesh;
    entry.gpu = Upload(*mesh);
    return entry.gpu;
}

void MeshCache::Prune() {
    for (auto it = entries.begin(); it != entries.end();) {
        if (it->second.mesh.expired()) {
            Free(it->second.gpu);
            // Erasing invalidates the iterator, so the loop goes on from the one erase returns and
            // steps forward itself only in the other branch.
            it = entries.erase(it);
        } else {
            ++it;
        }
    }
}

GpuMesh MeshCache::Upload(const Mesh& mesh) {
    const auto& positions = mesh.Positions();
    const auto& normals = mesh.Normals();
    const auto& uvs = mesh.Uvs();
    std::vector<float> interleaved;
    interleaved.reserve(positions.size() * 8);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        // Meshes with fewer normals or texture coordinates than positions get an upward normal and
        // (0, 0), so that every vertex has all eight floats.
        const Vector3 n = i < normals.size() ? normals[i] : Vector3{0.f, 1.f, 0.f};
        const Vector2 uv = i < uvs.size() ? uvs[i] : Vector2{0.f, 0.f};
        interleaved.insert(interleaved.end(),
                           {positions[i].x, positions[i].y, positions[i].z, n.x, n.y, n.z, uv.x, uv.y});
    }
    GpuMesh gpu;
    glGenVertexArrays(1, &gpu.vertexArray);
    glGenBuffers(1, &gpu.vertexBuffer);
    glGenBuffers(1, &gpu.indexBuffer);
    glBindVertexArray(gpu.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)),
                 interleaved.data(), GL_STATIC_DRAW);
    // A vertex takes 32 bytes: position at 0, normal at 12, texture coordinates at 24.
    constexpr GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(Shaders::kPosition);
    glVertexAttribPointer(Shaders::kPosition, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(Shaders::kNormal);
    glVertexAttribPointer(Shaders::kNormal, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(Shaders::kUv);
    glVertexAttribPointer(Shaders::kUv, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(6 * sizeof(float)));
    // The model matrix takes four consecutive attributes, one per column, and advances once per
    // instance instead of per vertex. Only the switches are set here; the columns' buffer and
    // offsets must be supplied before drawing.
    for (unsigned column = 0; column < 4; ++column) {
        glEnableVertexAttribArray(Shaders::kModel + column);
        glVertexAttribDivisor(Shaders::kModel + column, 1);
    }
    // The vertex array records the index buffer's binding, so this has to happen while it is
    // bound, and it is unbound before anything else can change that binding.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh.Indices().size() * sizeof(std::uint32_t)),
                 mesh.Indices().data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    gpu.indexCount = static_cast<GLsizei>(mesh.Indices().size());
    return gpu;
}

void MeshCache::Free(GpuMesh& gpu) {
    glDeleteVertexArrays(1, &gpu.vertexArray);
    glDeleteBuffers(1, &gpu.vertexBuffer);
    glDeleteBuffers(1, &gpu.indexBuffer);
    // Zeroes the names, which GL ignores on deletion, so freeing the same GpuMesh again does no
    // harm.
    gpu = {};
}

} // namespace Engine::Gles
