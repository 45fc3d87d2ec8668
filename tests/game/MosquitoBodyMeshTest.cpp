#include "game/MosquitoBodyMesh.h"

#include "game/MosquitoRecipe.h"
#include "platform/render/Mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <span>
#include <string>
#include <utility>

#include "support/SurfaceChecks.h"

namespace {

using Engine::Vector3;
namespace Math = Engine::Math;

const MosquitoBodyMesh::Meshes& Meshes() {
    std::string error;
    static const std::shared_ptr<const MosquitoBodyMesh::Meshes> meshes = MosquitoBodyMesh::Shared(&error);
    EXPECT_TRUE(meshes) << error;
    return *meshes;
}

/// A stretch of a mesh's triangles, examined as a surface of its own.
struct Piece {
    const Engine::Mesh* mesh;
    std::size_t firstTriangle;
    std::size_t triangleCount;

    std::span<const std::uint32_t> Indices() const {
        return std::span(mesh->Indices()).subspan(firstTriangle * 3, triangleCount * 3);
    }
    std::uint32_t Index(std::size_t triangle, int corner) const {
        return mesh->Indices()[(firstTriangle + triangle) * 3 + static_cast<std::size_t>(corner)];
    }
    Vector3 Corner(std::size_t triangle, int corner) const {
        return mesh->Positions()[Index(triangle, corner)];
    }
};

Piece Whole(const Engine::Mesh& mesh) {
    return {&mesh, 0, mesh.TriangleCount()};
}

int OpenEdges(const Piece& piece) {
    return Testing::OpenEdges(piece.Indices());
}

float SignedVolume(const Piece& piece) {
    return Testing::SignedVolume(piece.mesh->Positions(), piece.Indices());
}

/// Triangles whose winding disagrees with the normals of their corners.
int FacesAgainstNormals(const Piece& piece) {
    const auto& n = piece.mesh->Normals();
    int against = 0;
    for (std::size_t t = 0; t < piece.triangleCount; ++t) {
        const Vector3 face =
            Math::Cross(piece.Corner(t, 1) - piece.Corner(t, 0), piece.Corner(t, 2) - piece.Corner(t, 0));
        const Vector3 normals = n[piece.Index(t, 0)] + n[piece.Index(t, 1)] + n[piece.Index(t, 2)];
        against += Math::Dot(face, normals) < 0.f ? 1 : 0;
    }
    return against;
}

/// How many separate pieces of surface (sets of triangles joined by shared vertices) the mesh has.
std::size_t Components(const Engine::Mesh& mesh) {
    std::vector<std::size_t> parent(mesh.VertexCount());
    for (std::size_t i = 0; i < parent.size(); ++i) {
        parent[i] = i;
    }
    const auto root = [&](std::size_t v) {
        while (parent[v] != v) {
            v = parent[v] = parent[parent[v]];
        }
        return v;
    };
    const auto& ix = mesh.Indices();
    for (std::size_t t = 0; t < ix.size(); t += 3) {
        parent[root(ix[t])] = root(ix[t + 1]);
        parent[root(ix[t + 1])] = root(ix[t + 2]);
    }
    std::set<std::size_t> roots;
    for (const std::uint32_t v : ix) {
        roots.insert(root(v));
    }
    return roots.size();
}

const MosquitoBodyMesh::Part* FindPart(const std::string& name) {
    for (const MosquitoBodyMesh::Part& part : Meshes().bodyParts) {
        if (part.name == name) {
            return &part;
        }
    }
    return nullptr;
}

/// The box around a part's vertices.
std::pair<Vector3, Vector3> Extent(const Piece& piece) {
    Vector3 low(1e9f);
    Vector3 high(-1e9f);
    for (std::size_t t = 0; t < piece.triangleCount; ++t) {
        for (int c = 0; c < 3; ++c) {
            low = glm::min(low, piece.Corner(t, c));
            high = glm::max(high, piece.Corner(t, c));
        }
    }
    return {low, high};
}

TEST(MosquitoBodyMesh, TheSolidPiecesAreClosedSurfacesFacingOutwards) {
    const MosquitoBodyMesh::Meshes& meshes = Meshes();
    const std::vector<std::pair<const char*, const Engine::Mesh*>> solids{
        {"body", meshes.body.get()}, {"eyes", meshes.eyes.get()}, {"abdomen", meshes.abdomen.get()}};
    for (const auto& [name, mesh] : solids) {
        SCOPED_TRACE(name);
        ASSERT_NE(mesh, nullptr);
        ASSERT_GT(mesh->TriangleCount(), 100u);
        EXPECT_EQ(OpenEdges(Whole(*mesh)), 0) << "a hole in the surface";
        EXPECT_GT(SignedVolume(Whole(*mesh)), 0.f) << "the triangles face inwards";
        EXPECT_EQ(FacesAgainstNormals(Whole(*mesh)), 0) << "the normals point into the solid";
    }
    // Every named piece of the body is closed and faces outwards on its own (no leg is a loose
    // sheet hidden inside the thorax), and the pieces cover the body's triangles exactly.
    std::size_t covered = 0;
    for (const MosquitoBodyMesh::Part& part : meshes.bodyParts) {
        SCOPED_TRACE(part.name);
        EXPECT_EQ(part.firstTriangle, covered);
        covered += part.triangleCount;
        const Piece piece{meshes.body.get(), part.firstTriangle, part.triangleCount};
        EXPECT_EQ(OpenEdges(piece), 0);
        EXPECT_GT(SignedVolume(piece), 0.f);
    }
    EXPECT_EQ(covered, meshes.body->TriangleCount());
}

TEST(MosquitoBodyMesh, StaysWithinAFewThousandTriangles) {
    const MosquitoBodyMesh::Meshes& meshes = Meshes();
    const std::size_t total = meshes.body->TriangleCount() + meshes.eyes->TriangleCount() +
                              meshes.abdomen->TriangleCount() + 2 * meshes.wing->TriangleCount();
    EXPECT_LE(total, 4000u) << total;
}

// Six legs, each its own piece, three a side, each rising from under the thorax to a knee and
// falling to a foot that stands where the skin is when the mosquito bites.
TEST(MosquitoBodyMesh, HasSixSeparateJointedLegsStandingOnTheSkin) {
    const MosquitoBodyMesh::Meshes& meshes = Meshes();
    const MosquitoBodyMesh::Part* thorax = FindPart("ThoraxAndHead");
    ASSERT_NE(thorax, nullptr);
    const auto [thoraxLow, thoraxHigh] =
        Extent({meshes.body.get(), thorax->firstTriangle, thorax->triangleCount});
    int legs = 0;
    for (const char* side : {"Left", "Right"}) {
        for (const char* row : {"Front", "Middle", "Hind"}) {
            const std::string name = std::string(side) + "Leg" + row;
            SCOPED_TRACE(name);
            const MosquitoBodyMesh::Part* part = FindPart(name);
            ASSERT_NE(part, nullptr);
            ++legs;
            const auto [low, high] = Extent({meshes.body.get(), part->firstTriangle, part->triangleCount});
            const float outwards = std::string(side) == "Left" ? -1.f : 1.f;
            EXPECT_GT(std::min(low.x * outwards, high.x * outwards), 0.f) << "on its own side";
            EXPECT_GT(std::max(low.x * outwards, high.x * outwards), thoraxHigh.x + 0.02f) << "spread out";
            EXPECT_GT(high.y, thoraxLow.y + 0.01f) << "no knee raised above the thorax's underside";
            EXPECT_NEAR(low.y, -MosquitoRecipe::kRadius, 0.005f) << "the foot does not reach the skin";
        }
    }
    EXPECT_EQ(legs, 6);
    // The thorax with the head, the proboscis, two antennae and six legs: ten pieces apart.
    EXPECT_EQ(Components(*meshes.body), meshes.bodyParts.size());
    EXPECT_EQ(meshes.bodyParts.size(), 10u);
}

TEST(MosquitoBodyMesh, TheProboscisReachesTheSkinAheadOfTheHead) {
    const MosquitoBodyMesh::Meshes& meshes = Meshes();
    const MosquitoBodyMesh::Part* proboscis = FindPart("Proboscis");
    const MosquitoBodyMesh::Part* head = FindPart("ThoraxAndHead");
    ASSERT_NE(proboscis, nullptr);
    ASSERT_NE(head, nullptr);
    const auto [low, high] = Extent({meshes.body.get(), proboscis->firstTriangle, proboscis->triangleCount});
    const auto [headLow, headHigh] = Extent({meshes.body.get(), head->firstTriangle, head->triangleCount});
    EXPECT_NEAR(low.y, -MosquitoRecipe::kRadius, 0.005f);
    EXPECT_GT(high.z, headHigh.z) << "the proboscis starts under the head and points forwards";
}

// The abdomen hangs behind the hip: scaling the hip swells it backwards, away from the thorax, and it
// is long and slender rather than a ball.
TEST(MosquitoBodyMesh, TheAbdomenIsSlenderAndRunsBackFromTheHip) {
    const auto [low, high] = Extent(Whole(*Meshes().abdomen));
    EXPECT_LT(high.z, 0.01f);
    const float length = high.z - low.z;
    const float width = high.x - low.x;
    EXPECT_GT(length, 2.5f * width);
    EXPECT_NEAR(low.x, -high.x, 1e-3f) << "symmetric";
}

TEST(MosquitoBodyMesh, TheWingIsAFlatSheetOutFromItsHinge) {
    const Engine::Mesh& wing = *Meshes().wing;
    ASSERT_GT(wing.TriangleCount(), 10u);
    const auto [low, high] = Extent(Whole(wing));
    EXPECT_FLOAT_EQ(low.y, 0.f);
    EXPECT_FLOAT_EQ(high.y, 0.f);
    EXPECT_FLOAT_EQ(low.x, 0.f) << "the blade starts at its hinge";
    EXPECT_GT(high.x, 2.f * (high.z - low.z)) << "long and narrow";
    EXPECT_EQ(FacesAgainstNormals(Whole(wing)), 0);
    // One sheet without holes: only its outline is open.
    EXPECT_EQ(Components(wing), 1u);
    EXPECT_EQ(static_cast<std::size_t>(OpenEdges(Whole(wing))), wing.VertexCount());
}

TEST(MosquitoBodyMesh, IsMadeOncePerProcess) {
    EXPECT_EQ(MosquitoBodyMesh::Shared(), MosquitoBodyMesh::Shared());
    EXPECT_NE(MosquitoBodyMesh::Build(), MosquitoBodyMesh::Shared()) << "a build of its own is a new one";
}

} // namespace
