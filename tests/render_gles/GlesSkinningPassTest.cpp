#include "platform/render/Mesh.h"
#include "platform/render/gles/MeshCache.h"
#include "platform/render/gles/Shaders.h"
#include "platform/render/gles/SkinningPass.h"

#include <array>
#include <cstring>
#include <vector>

#include "GlesTestSupport.h"

namespace {

using Engine::Gles::GpuMesh;
using Engine::Gles::MeshVertex;
using Engine::Gles::SkinningPass;
using GlesTest::GlesFixture;

/// A strip of `quads` quads along +X, each vertex bound half to bone 0 and half to bone 1 at its left
/// end, wholly to bone 1 elsewhere; slot 0 on the left half, slot 2 on the right.
std::shared_ptr<const Engine::Mesh> Strip(int quads) {
    std::vector<Engine::Vector3> positions;
    std::vector<Engine::Vector3> normals;
    std::vector<std::uint32_t> indices;
    Engine::MeshSkin skin;
    for (int i = 0; i <= quads; ++i) {
        for (int j = 0; j < 2; ++j) {
            positions.push_back({static_cast<float>(i), static_cast<float>(j), 0.f});
            normals.push_back({0.f, 0.f, -1.f});
            skin.bones.push_back({0, 1, 0, 0});
            skin.weights.push_back(i == 0 ? Engine::Vector4(0.5f, 0.5f, 0.f, 0.f)
                                          : Engine::Vector4(0.f, 1.f, 0.f, 0.f));
            skin.slots.push_back(i * 2 < quads ? 0 : 2);
        }
        if (i < quads) {
            const auto a = static_cast<std::uint32_t>(i * 2);
            indices.insert(indices.end(), {a, a + 1, a + 2, a + 2, a + 1, a + 3});
        }
    }
    skin.inverseBind.assign(2, Engine::Matrix4(1.f));
    return Engine::Mesh::CreateSkinned("Strip", std::move(positions), std::move(normals), std::move(indices),
                                       std::move(skin), false);
}

class GlesSkinningPassTest : public GlesFixture {
protected:
    /// The bent vertices as the passes would read them.
    static std::vector<MeshVertex> ReadBack(const GpuMesh& bent) {
        std::vector<MeshVertex> vertices(static_cast<std::size_t>(bent.vertexCount));
        glBindBuffer(GL_ARRAY_BUFFER, bent.vertexBuffer);
        const auto bytes = static_cast<GLsizeiptr>(vertices.size() * sizeof(MeshVertex));
        if (const void* mapped = glMapBufferRange(GL_ARRAY_BUFFER, 0, bytes, GL_MAP_READ_BIT)) {
            std::memcpy(vertices.data(), mapped, static_cast<std::size_t>(bytes));
            glUnmapBuffer(GL_ARRAY_BUFFER);
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        return vertices;
    }

    /// Bone 0 stays; bone 1 moves 10 up. Slot colours: slot s is (s, 0, 1, 1).
    const GpuMesh& Bend(SkinningPass& pass, Engine::Gles::MeshCache& cache,
                        const std::shared_ptr<const Engine::Mesh>& mesh) {
        rows = {1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f,  0.f, 0.f, 1.f, 0.f,
                1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 10.f, 0.f, 0.f, 1.f, 0.f};
        for (int s = 0; s < Engine::Gles::Shaders::kMaxSlots; ++s) {
            colors[static_cast<std::size_t>(s * 4)] = static_cast<float>(s);
            colors[static_cast<std::size_t>(s * 4 + 2)] = 1.f;
            colors[static_cast<std::size_t>(s * 4 + 3)] = 1.f;
        }
        return pass.Bend(0, {&cache.Get(mesh), rows, colors, bases, Engine::Vector3(0.f), -1.f});
    }

    std::array<float, 24> rows{};
    std::array<float, 4 * Engine::Gles::Shaders::kMaxSlots> colors{};
    std::array<float, 8> bases{};
};

TEST_F(GlesSkinningPassTest, EachVertexLandsWhereItsBonesTakeItWithItsSlotsColour) {
    auto created = SkinningPass::Create();
    ASSERT_TRUE(created) << created.ErrorMessage();
    SkinningPass& pass = created.Value();
    Engine::Gles::MeshCache cache;
    const auto small = Strip(1);
    const auto large = Strip(40);
    ASSERT_TRUE(small && large);
    // A small mesh first, then a larger one through the same output: its buffer must grow.
    (void)Bend(pass, cache, small);
    const GpuMesh& bent = Bend(pass, cache, large);
    ASSERT_EQ(bent.vertexCount, static_cast<GLsizei>(large->VertexCount()));
    EXPECT_EQ(bent.indexCount, static_cast<GLsizei>(large->Indices().size()));
    const std::vector<MeshVertex> vertices = ReadBack(bent);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    for (std::size_t v = 0; v < vertices.size(); ++v) {
        const Engine::Vector3& rest = large->Positions()[v];
        // Half of a 10 m lift at the left end, all of it elsewhere.
        const float lift = rest.x == 0.f ? 5.f : 10.f;
        EXPECT_NEAR(vertices[v].position[0], rest.x, 1e-4f) << "vertex " << v;
        EXPECT_NEAR(vertices[v].position[1], rest.y + lift, 1e-4f) << "vertex " << v;
        EXPECT_NEAR(vertices[v].normal[2], -1.f, 1e-4f) << "vertex " << v;
        const float slot = static_cast<float>(large->Skin()->slots[v]);
        EXPECT_EQ(vertices[v].color[0], slot) << "vertex " << v;
    }
}

// A body at rest bends to where it already is: the program runs again only when a bone, a colour
// or the tint has changed, or once the pass has been told to forget.
TEST_F(GlesSkinningPassTest, AnUnchangedInputKeepsItsOutputAndAChangedOneBendsAgain) {
    auto created = SkinningPass::Create();
    ASSERT_TRUE(created) << created.ErrorMessage();
    SkinningPass& pass = created.Value();
    Engine::Gles::MeshCache cache;
    const auto strip = Strip(4);
    ASSERT_TRUE(strip);
    (void)Bend(pass, cache, strip);
    ASSERT_EQ(pass.Runs(), 1u);
    (void)Bend(pass, cache, strip);
    EXPECT_EQ(pass.Runs(), 1u) << "the same input ran the program again";

    struct Change {
        const char* name;
        float* value;
        float to;
    };
    const std::vector<Change> changes = {
        {"bone 1 moves 20 up", &rows[19], 20.f},
        {"slot 2 changes colour", &colors[9], 0.5f},
    };
    std::size_t runs = pass.Runs();
    for (const Change& change : changes) {
        *change.value = change.to;
        const GpuMesh& bent = pass.Bend(0, {&cache.Get(strip), rows, colors, bases, Engine::Vector3(0.f), -1.f});
        EXPECT_EQ(pass.Runs(), ++runs) << change.name;
        const std::vector<MeshVertex> vertices = ReadBack(bent);
        ASSERT_FALSE(vertices.empty());
        // The last vertex (right end, top row) follows bone 1 alone, in slot 2.
        EXPECT_NEAR(vertices.back().position[1], 1.f + rows[19], 1e-4f) << change.name;
        EXPECT_EQ(vertices.back().color[1], colors[9]) << change.name;
    }
    // Tinted from a spot: also a change.
    (void)pass.Bend(0, {&cache.Get(strip), rows, colors, bases, Engine::Vector3(1.f, 0.f, 0.f), 0.5f});
    EXPECT_EQ(pass.Runs(), ++runs) << "the tint";
    pass.Forget();
    (void)pass.Bend(0, {&cache.Get(strip), rows, colors, bases, Engine::Vector3(1.f, 0.f, 0.f), 0.5f});
    EXPECT_EQ(pass.Runs(), ++runs) << "after Forget";
}

} // namespace
