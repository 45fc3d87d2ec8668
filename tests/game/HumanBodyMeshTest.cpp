#include "game/HumanBodyMesh.h"

#include "game/BodyPart.h"
#include "game/HumanRecipe.h"
#include "game/LevelDataLoader.h"
#include "platform/core/Runtime.h"
#include "platform/render/Mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "support/SurfaceChecks.h"
#include "support/TestRuntime.h"

namespace {

using Engine::Vector3;
using Testing::OpenEdges;
namespace Math = Engine::Math;

/// The shared body mesh, built once for the whole file.
const Engine::Mesh& Body() {
    std::string error;
    static const std::shared_ptr<const Engine::Mesh> mesh = HumanBodyMesh::Shared(&error);
    EXPECT_TRUE(mesh) << error;
    return *mesh;
}

/// How many vertices are reachable from vertex `from` over the edges of the triangles `ix`.
std::size_t Connected(std::size_t vertices, const std::vector<std::uint32_t>& ix, std::size_t from = 0) {
    std::vector<std::size_t> parent(vertices);
    for (std::size_t i = 0; i < parent.size(); ++i) {
        parent[i] = i;
    }
    const auto root = [&](std::size_t v) {
        while (parent[v] != v) {
            v = parent[v] = parent[parent[v]];
        }
        return v;
    };
    for (std::size_t t = 0; t < ix.size(); t += 3) {
        parent[root(ix[t])] = root(ix[t + 1]);
        parent[root(ix[t + 1])] = root(ix[t + 2]);
    }
    std::size_t reached = 0;
    for (std::size_t v = 0; v < parent.size(); ++v) {
        reached += root(v) == root(from) ? 1 : 0;
    }
    return reached;
}

TEST(HumanBodyMesh, IsOneClosedSurface) {
    const Engine::Mesh& mesh = Body();
    ASSERT_GT(mesh.TriangleCount(), 1000u);
    EXPECT_TRUE(mesh.Closed());
    // Closed: every edge a triangle walks one way is walked back by another triangle.
    EXPECT_EQ(OpenEdges(mesh.Indices()), 0) << "edges without a matching reverse edge";
    // One body: no piece (a hand, a foot, the hair) floats apart from the rest.
    EXPECT_EQ(Connected(mesh.VertexCount(), mesh.Indices()), mesh.VertexCount());
}

// The shadow pass draws a coarser surface over the same skinned vertices: it must be closed and in
// one piece (its back faces are culled, so a hole would let light through the body), face outwards,
// and reach as far as the drawn body, so that the shadow keeps the body's outline.
TEST(HumanBodyMesh, TheGamesThreadsMakeTheMeshOneThreadMakes) {
    HumanBodyMesh::Settings alone;
    alone.threads = 1;
    const auto single = HumanBodyMesh::Build(alone);
    ASSERT_TRUE(single);
    const Engine::Mesh& shared = Body();
    EXPECT_EQ(HumanBodyMesh::Settings{}.threads > 1, true);
    EXPECT_EQ(single->Positions(), shared.Positions());
    EXPECT_EQ(single->Indices(), shared.Indices());
    EXPECT_EQ(single->Skin()->slots, shared.Skin()->slots);
    EXPECT_EQ(single->Skin()->shadowIndices, shared.Skin()->shadowIndices);
}

TEST(HumanBodyMesh, ShadowTrianglesAreACoarserClosedSurfaceOverTheSameVertices) {
    const Engine::Mesh& mesh = Body();
    const std::vector<std::uint32_t>& ix = mesh.Skin()->shadowIndices;
    ASSERT_FALSE(ix.empty());
    ASSERT_EQ(ix.size() % 3, 0u);
    EXPECT_LT(ix.size() / 3, mesh.TriangleCount() / 2);
    const auto& p = mesh.Positions();
    const auto& n = mesh.Normals();
    Vector3 lo(1e9f);
    Vector3 hi(-1e9f);
    for (const std::uint32_t v : ix) {
        ASSERT_LT(v, mesh.VertexCount());
        lo = glm::min(lo, p[v]);
        hi = glm::max(hi, p[v]);
    }
    EXPECT_EQ(OpenEdges(ix), 0) << "edges without a matching reverse edge";
    std::set<std::uint32_t> used(ix.begin(), ix.end());
    EXPECT_EQ(Connected(mesh.VertexCount(), ix, ix.front()), used.size()) << "pieces apart from the body";
    int inwardFaces = 0;
    for (std::size_t t = 0; t < ix.size(); t += 3) {
        const Vector3 face = Math::Cross(p[ix[t + 1]] - p[ix[t]], p[ix[t + 2]] - p[ix[t]]);
        inwardFaces += Math::Dot(face, n[ix[t]] + n[ix[t + 1]] + n[ix[t + 2]]) < 0.f ? 1 : 0;
    }
    EXPECT_LT(inwardFaces, static_cast<int>(ix.size() / 3 / 100));
    const Engine::MeshBounds& drawn = mesh.Bounds();
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(lo[axis], drawn.center[axis] - drawn.extents[axis], 0.01f) << "axis " << axis;
        EXPECT_NEAR(hi[axis], drawn.center[axis] + drawn.extents[axis], 0.01f) << "axis " << axis;
    }
}

TEST(HumanBodyMesh, NormalsAndFacesPointOutwards) {
    const Engine::Mesh& mesh = Body();
    const Engine::DistanceField& field = HumanBodyMesh::Field();
    const auto& p = mesh.Positions();
    const auto& n = mesh.Normals();
    int inwardNormals = 0;
    int offSurface = 0;
    for (std::size_t v = 0; v < p.size(); ++v) {
        // A step along the normal leaves the solid; a step against it enters.
        inwardNormals += field.Distance(p[v] + n[v] * 0.004f) <= field.Distance(p[v] - n[v] * 0.004f) ? 1 : 0;
        offSurface += std::abs(field.Distance(p[v])) > 0.006f ? 1 : 0;
    }
    EXPECT_EQ(inwardNormals, 0);
    EXPECT_EQ(offSurface, 0) << "vertices farther than 6 mm from the body's surface";
    int inwardFaces = 0;
    const auto& ix = mesh.Indices();
    for (std::size_t t = 0; t < ix.size(); t += 3) {
        const Vector3 face = Math::Cross(p[ix[t + 1]] - p[ix[t]], p[ix[t + 2]] - p[ix[t]]);
        inwardFaces += Math::Dot(face, n[ix[t]] + n[ix[t + 1]] + n[ix[t + 2]]) < 0.f ? 1 : 0;
    }
    // Surface nets may fold a rare triangle where two sheets pass through one cell (between fingers).
    EXPECT_LT(inwardFaces, static_cast<int>(mesh.TriangleCount() / 500));
}

TEST(HumanBodyMesh, EveryVertexFollowsAtMostFourRelatedBonesWithWeightsSummingToOne) {
    const Engine::Mesh& mesh = Body();
    const Engine::MeshSkin* skin = mesh.Skin();
    ASSERT_NE(skin, nullptr);
    ASSERT_EQ(skin->inverseBind.size(), kBodyPartCount);
    int blended = 0;
    for (std::size_t v = 0; v < mesh.VertexCount(); ++v) {
        const Engine::Vector4& w = skin->weights[v];
        EXPECT_NEAR(w.x + w.y + w.z + w.w, 1.f, 1e-4f);
        std::set<std::size_t> used;
        std::size_t heaviest = skin->bones[v][0];
        for (int k = 0; k < 4; ++k) {
            EXPECT_GE(w[k], 0.f);
            if (w[k] > 0.f) {
                used.insert(skin->bones[v][static_cast<std::size_t>(k)]);
            }
            if (w[k] > w[0] && w[k] > 0.f) {
                heaviest = skin->bones[v][static_cast<std::size_t>(k)];
            }
        }
        ASSERT_FALSE(used.empty());
        blended += used.size() > 1 ? 1 : 0;
        // Only the nearest part and the parts joined to it pull: a thigh never drags the other
        // thigh's skin, nor a hand the chest's.
        for (const std::size_t bone : used) {
            const auto parentOf = [](std::size_t part) {
                const auto parent = BodyParts::Parent(static_cast<BodyPart>(part));
                return parent ? BodyParts::Index(*parent) : kBodyPartCount;
            };
            EXPECT_TRUE(bone == heaviest || parentOf(bone) == heaviest || parentOf(heaviest) == bone)
                << "vertex " << v << " follows bone " << bone << " beside " << heaviest;
        }
    }
    EXPECT_GT(blended, static_cast<int>(mesh.VertexCount() / 20)) << "joints bend smoothly";
}

/// Where the body's parts are, which bone moves the skin there and what it wears.
struct PlaceCase {
    const char* name;
    Vector3 point; // T-pose space, just outside the surface
    BodyPart bone;
    HumanBodyMesh::Slot slot;
};

TEST(HumanBodyMesh, PartsAreBoundAndDressedWhereTheyLie) {
    const std::vector<PlaceCase> cases = {
        {"right fingertip", {0.94f, 0.47f, 0.01f}, BodyPart::RightHand, HumanBodyMesh::Slot::Skin},
        {"left forearm", {-0.64f, 0.52f, 0.f}, BodyPart::LeftLowerArm, HumanBodyMesh::Slot::Skin},
        {"right sleeve", {0.35f, 0.53f, 0.f}, BodyPart::RightUpperArm, HumanBodyMesh::Slot::Shirt},
        {"belly", {0.f, 0.25f, 0.11f}, BodyPart::Chest, HumanBodyMesh::Slot::Shirt},
        {"left thigh", {-0.1f, -0.3f, 0.09f}, BodyPart::LeftThigh, HumanBodyMesh::Slot::Trousers},
        {"right shin", {0.1f, -0.72f, 0.06f}, BodyPart::RightShin, HumanBodyMesh::Slot::Skin},
        {"left toes", {-0.1f, -0.95f, 0.17f}, BodyPart::LeftShin, HumanBodyMesh::Slot::Skin},
        {"crown", {0.f, 0.91f, 0.f}, BodyPart::Head, HumanBodyMesh::Slot::Hair},
        {"cheek", {0.06f, 0.71f, 0.09f}, BodyPart::Head, HumanBodyMesh::Slot::FaceSkin},
        {"nose tip", {0.f, 0.738f, 0.135f}, BodyPart::Head, HumanBodyMesh::Slot::FaceSkin},
        {"right eye", {0.037f, 0.768f, 0.108f}, BodyPart::Head, HumanBodyMesh::Slot::Eyes},
        {"mouth", {0.f, 0.693f, 0.106f}, BodyPart::Head, HumanBodyMesh::Slot::Mouth},
    };
    const Engine::Mesh& mesh = Body();
    const Engine::MeshSkin& skin = *mesh.Skin();
    for (const PlaceCase& c : cases) {
        std::size_t nearest = 0;
        for (std::size_t v = 1; v < mesh.VertexCount(); ++v) {
            if (Math::SqrMagnitude(mesh.Positions()[v] - c.point) <
                Math::SqrMagnitude(mesh.Positions()[nearest] - c.point)) {
                nearest = v;
            }
        }
        // Flat stretches keep few vertices after simplification; the nearest one still lies on the part.
        EXPECT_LT(Math::Magnitude(mesh.Positions()[nearest] - c.point), 0.16f) << c.name << ": no skin there";
        const Engine::Vector4& w = skin.weights[nearest];
        int heaviest = 0;
        for (int k = 1; k < 4; ++k) {
            heaviest = w[k] > w[heaviest] ? k : heaviest;
        }
        EXPECT_EQ(skin.bones[nearest][static_cast<std::size_t>(heaviest)], BodyParts::Index(c.bone))
            << c.name;
        EXPECT_EQ(skin.slots[nearest], static_cast<std::uint8_t>(c.slot)) << c.name;
    }
}

TEST(HumanBodyMesh, RestPoseBonesLeaveTheMeshWhereItWasMade) {
    const Engine::Mesh& mesh = Body();
    const Engine::MeshSkin& skin = *mesh.Skin();
    for (std::size_t b = 0; b < kBodyPartCount; ++b) {
        const HumanRecipe::PartPose rest = HumanRecipe::RestPose(static_cast<BodyPart>(b));
        const Engine::Matrix4 palette =
            Math::TRS(rest.position, rest.rotation, Vector3(1.f)) * skin.inverseBind[b];
        for (int c = 0; c < 4; ++c) {
            for (int r = 0; r < 4; ++r) {
                EXPECT_NEAR(palette[c][r], c == r ? 1.f : 0.f, 1e-5f) << "bone " << b;
            }
        }
    }
}

TEST(HumanBodyMesh, EveryShippedBiteSpotIsDrawnOnSkin) {
    Engine::RuntimeSettings settings;
    settings.resourceDirectory = MOSQUITO_ASSETS_DIR "/Resources";
    Testing::TestRuntime runtime(settings);
    auto files = LevelDataLoader::LoadList(runtime->Resources());
    ASSERT_TRUE(files.Ok()) << files.ErrorMessage();
    ASSERT_FALSE(files->empty());
    const Engine::Mesh& mesh = Body();
    for (const std::string& file : *files) {
        auto level = LevelDataLoader::Load(runtime->Resources(), file);
        ASSERT_TRUE(level) << file;
        const LevelData::BiteSpot& spot = level->biteSpot;
        // The spot's point on the part's collider, in the body's T-pose space where the mesh lives.
        const HumanRecipe::PartPose rest = HumanRecipe::RestPose(spot.part);
        const Vector3 point =
            rest.position +
            rest.rotation * HumanRecipe::SurfacePoint(spot.part, spot.along, spot.around).position;
        std::size_t nearest = 0;
        for (std::size_t v = 1; v < mesh.VertexCount(); ++v) {
            if (Math::SqrMagnitude(mesh.Positions()[v] - point) <
                Math::SqrMagnitude(mesh.Positions()[nearest] - point)) {
                nearest = v;
            }
        }
        const auto slot = static_cast<HumanBodyMesh::Slot>(mesh.Skin()->slots[nearest]);
        EXPECT_TRUE(slot == HumanBodyMesh::Slot::Skin || slot == HumanBodyMesh::Slot::FaceSkin)
            << file << ": the bite spot is drawn in slot " << static_cast<int>(slot);
    }
}

} // namespace
