/*
 * Checks built-in primitives, meshes made from arrays and rounded boxes by measuring their
 * vertices and triangles. Tables of shapes drive most of the tests, and three helpers do the
 * shared work: OpenEdges looks for a rim, Levels follows a primitive to its coarser versions and
 * Depth tells how far a point has sunk below a round surface. Facing is judged from the order of
 * the indices, against the vertex normals for primitives and against the centre for rounded boxes.
 * Depth and the rounded box checks count on shapes centred on the origin.
 */
#include "platform/render/Mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Engine::Mesh;
using Engine::PrimitiveType;
using Engine::Vector3;

struct PrimitiveCase {
    const char* name;
    PrimitiveType type;
    Vector3 size; // of the bounds
};

// The capsule is 2 high because a middle part of 1 carries two caps of radius 0.5. Plane and quad
// are flat, so one side of their bounds is 0: y for the plane, z for the quad.
const PrimitiveCase kPrimitives[] = {
    {"sphere", PrimitiveType::Sphere, {1.f, 1.f, 1.f}},
    {"capsule", PrimitiveType::Capsule, {1.f, 2.f, 1.f}},
    {"cube", PrimitiveType::Cube, {1.f, 1.f, 1.f}},
    {"cylinder", PrimitiveType::Cylinder, {1.f, 2.f, 1.f}},
    {"plane", PrimitiveType::Plane, {10.f, 0.f, 10.f}},
    {"quad", PrimitiveType::Quad, {1.f, 1.f, 0.f}},
};

// Welded by position (seams repeat vertices), every edge of a closed surface is walked once each way
// by the triangles on its two sides; an open sheet has edges walked once. The edges walked one way
// only.
int OpenEdges(const Mesh& mesh) {
    // Positions are rounded to steps of 0.0001 (0.5 becomes 5000), so vertices that differ only in
    // normal or uv, or by float noise, share one id.
    std::map<std::tuple<long, long, long>, int> ids;
    const auto id = [&](const Vector3& v) {
        const auto key =
            std::tuple{std::lround(v.x * 1e4f), std::lround(v.y * 1e4f), std::lround(v.z * 1e4f)};
        // The id offered is the map's size before the insertion, so new positions are numbered 0,
        // 1, 2 and so on. For a known position emplace changes nothing and the id from the first
        // time is returned.
        return ids.emplace(key, static_cast<int>(ids.size())).first->second;
    };
    std::map<std::pair<int, int>, int> walked;
    const auto& idx = mesh.Indices();
    for (std::size_t i = 0; i < idx.size(); i += 3) {
        for (std::size_t k = 0; k < 3; ++k) {
            // The modulo closes the triangle: the pairs are 0-1, 1-2 and 2-0. The key keeps the
            // direction, so a-b and b-a are counted apart.
            ++walked[{id(mesh.Positions()[idx[i + k]]), id(mesh.Positions()[idx[i + (k + 1) % 3]])}];
        }
    }
    int open = 0;
    for (const auto& [edge, count] : walked) {
        // An edge adds to the result only if nobody walks it the other way. A lone triangle gives
        // 3, two triangles joined into a square give 4, as their shared diagonal is walked both
        // ways. An edge whose ends weld into one point is its own opposite and adds nothing.
        open += walked.count({edge.second, edge.first}) ? 0 : count;
    }
    return open;
}

TEST(Mesh, PrimitivesHaveTheUsualUnitSizesAroundTheOrigin) {
    for (const PrimitiveCase& c : kPrimitives) {
        const auto mesh = Mesh::Primitive(c.type);
        ASSERT_TRUE(mesh) << c.name;
        const Vector3 size = mesh->Bounds().Size();
        EXPECT_NEAR(size.x, c.size.x, 1e-4f) << c.name;
        EXPECT_NEAR(size.y, c.size.y, 1e-4f) << c.name;
        EXPECT_NEAR(size.z, c.size.z, 1e-4f) << c.name;
        EXPECT_NEAR(Engine::Math::Magnitude(mesh->Bounds().center), 0.f, 1e-4f) << c.name;
        // Compares the pointers, not the contents: asking twice for the same type must give the
        // same mesh.
        EXPECT_EQ(mesh->Primitive(c.type), mesh) << c.name << " is cached";
    }
}

TEST(Mesh, PrimitiveNormalsAreUnitAndTrianglesFaceOutwards) {
    for (const PrimitiveCase& c : kPrimitives) {
        const auto mesh = Mesh::Primitive(c.type);
        // The sizes are asserted first because the loops below use one index for positions and
        // normals alike.
        ASSERT_EQ(mesh->Normals().size(), mesh->VertexCount()) << c.name;
        ASSERT_EQ(mesh->Uvs().size(), mesh->VertexCount()) << c.name;
        ASSERT_GT(mesh->TriangleCount(), 0u) << c.name;
        ASSERT_EQ(mesh->Indices().size() % 3, 0u) << c.name;
        for (const Vector3& n : mesh->Normals()) {
            EXPECT_NEAR(Engine::Math::Magnitude(n), 1.f, 1e-5f) << c.name;
        }
        const auto& p = mesh->Positions();
        const auto& idx = mesh->Indices();
        int inward = 0;
        for (std::size_t i = 0; i < idx.size(); i += 3) {
            // The cross product of two sides points to where the triangle's winding faces. It is
            // held against the sum of the corner normals and not against the centre, because plane
            // and quad have no inside.
            const Vector3 face = Engine::Math::Cross(p[idx[i + 1]] - p[idx[i]], p[idx[i + 2]] - p[idx[i]]);
            const Vector3 normal =
                mesh->Normals()[idx[i]] + mesh->Normals()[idx[i + 1]] + mesh->Normals()[idx[i + 2]];
            // Zero counts as inward too, so a triangle without area also fails the test.
            inward += Engine::Math::Dot(face, normal) <= 0.f ? 1 : 0;
        }
        EXPECT_EQ(inward, 0) << c.name;
    }
}

TEST(Mesh, SphereAndCapsuleSurfacesLieAtTheirRadius) {
    for (const Vector3& v : Mesh::Primitive(PrimitiveType::Sphere)->Positions()) {
        EXPECT_NEAR(Engine::Math::Magnitude(v), 0.5f, 1e-5f);
    }
    // At y = 0.8 the nearest axis point is the cap centre at 0.5; between -0.5 and 0.5 it is at
    // the vertex's own height, so the distance is purely sideways.
    for (const Vector3& v : Mesh::Primitive(PrimitiveType::Capsule)->Positions()) {
        // Distance from the segment between the hemisphere centres at y = ±0.5.
        const Vector3 axisPoint{0.f, std::clamp(v.y, -0.5f, 0.5f), 0.f};
        EXPECT_NEAR(Engine::Math::Distance(v, axisPoint), 0.5f, 1e-5f);
    }
}

TEST(Mesh, CreateRefusesBrokenGeometryWithAReason) {
    std::string error;
    // Each call breaks one rule: index 2 with only two vertices, two indices, two normals for one
    // vertex. The expected phrases differ, so a message left in the string by an earlier call
    // cannot satisfy a later check.
    EXPECT_FALSE(Mesh::Create("bad", {{0, 0, 0}, {1, 0, 0}}, {}, {}, {0, 1, 2}, &error));
    EXPECT_NE(error.find("past the last vertex"), std::string::npos) << error;
    EXPECT_FALSE(Mesh::Create("bad", {{0, 0, 0}}, {}, {}, {0, 0}, &error));
    EXPECT_NE(error.find("multiple of 3"), std::string::npos) << error;
    EXPECT_FALSE(Mesh::Create("bad", {{0, 0, 0}}, {{0, 1, 0}, {0, 1, 0}}, {}, {}, &error));
    EXPECT_NE(error.find("normals"), std::string::npos) << error;

    // The normals go in with length 3 and must come out with length 1. Leaving out the error
    // pointer is allowed.
    const auto good = Mesh::Create("tri", {{0, 0, 0}, {2, 0, 0}, {0, 4, 0}},
                                   {{0, 0, 3}, {0, 0, 3}, {0, 0, 3}}, {}, {0, 1, 2});
    ASSERT_TRUE(good);
    EXPECT_EQ(good->Normals()[0], (Vector3{0, 0, 1}));
    EXPECT_EQ(good->Bounds().Min(), (Vector3{0, 0, 0}));
    EXPECT_EQ(good->Bounds().Max(), (Vector3{2, 4, 0}));
    EXPECT_FALSE(good->Closed()) << "a mesh from arrays is drawn two-sided";
    EXPECT_FALSE(good->Coarser());
    EXPECT_EQ(good->SilhouetteError(), 0.f);
}

/// Every level of detail of a primitive, finest first.
std::vector<std::shared_ptr<const Mesh>> Levels(PrimitiveType type) {
    std::vector<std::shared_ptr<const Mesh>> levels{Mesh::Primitive(type)};
    // The chain ends at the level whose Coarser is empty; the finest level is already in the list,
    // so back() is valid from the start.
    while (levels.back()->Coarser()) {
        levels.push_back(levels.back()->Coarser());
    }
    return levels;
}

/// How far a point lies inside a round primitive's true surface: 0.5 from its centre (sphere) or from
/// the axis between y = ±halfLength.
float Depth(const Vector3& p, float halfLength) {
    // Positive inside, 0 on the surface, negative outside: with halfLength 1, a point at x = 0.49,
    // y = 0 has a depth of 0.01.
    return 0.5f - Engine::Math::Magnitude(p - Vector3{0.f, std::clamp(p.y, -halfLength, halfLength), 0.f});
}

struct RoundCase {
    const char* name;
    PrimitiveType type;
    float halfLength;
};

// A half length of 0 shrinks the axis to the centre, which makes the sphere a special case of the
// capsule. The cylinder's axis runs its full height, so its depth is measured sideways only and
// says nothing about the flat caps.
const RoundCase kRound[] = {
    {"sphere", PrimitiveType::Sphere, 0.f},
    {"capsule", PrimitiveType::Capsule, 0.5f},
    {"cylinder", PrimitiveType::Cylinder, 1.f},
};

TEST(Mesh, RoundPrimitivesComeCoarserStepByStepInTheSameSize) {
    for (const RoundCase& c : kRound) {
        const auto levels = Levels(c.type);
        ASSERT_EQ(levels.size(), 4u) << c.name;
        for (std::size_t i = 1; i < levels.size(); ++i) {
            EXPECT_LT(levels[i]->TriangleCount(), levels[i - 1]->TriangleCount()) << c.name << " level " << i;
            // The error must grow strictly while the triangle count falls, so a coarser level is
            // cheaper and never claims to be as exact as the one before.
            EXPECT_GT(levels[i]->SilhouetteError(), levels[i - 1]->SilhouetteError())
                << c.name << " level " << i;
            EXPECT_TRUE(levels[i]->Closed()) << c.name << " level " << i;
            // Only the sizes of the bounds are compared: swapping levels must not make the shape
            // shrink or grow.
            const Vector3 size = levels[i]->Bounds().Size() - levels[0]->Bounds().Size();
            EXPECT_LT(Engine::Math::Magnitude(size), 1e-4f) << c.name << " level " << i;
        }
        // Close up, the finest strays less than 2 % of the radius.
        EXPECT_LT(levels.front()->SilhouetteError(), 0.01f) << c.name;
    }
    for (const PrimitiveType exact : {PrimitiveType::Cube, PrimitiveType::Plane, PrimitiveType::Quad}) {
        EXPECT_FALSE(Mesh::Primitive(exact)->Coarser());
        EXPECT_EQ(Mesh::Primitive(exact)->SilhouetteError(), 0.f);
    }
}

TEST(Mesh, NoEdgeOfARoundLevelCutsDeeperThanItsSilhouetteError) {
    for (const RoundCase& c : kRound) {
        for (const auto& level : Levels(c.type)) {
            const auto& p = level->Positions();
            const auto& idx = level->Indices();
            float deepest = 0.f;
            for (std::size_t i = 0; i < idx.size(); i += 3) {
                for (std::size_t k = 0; k < 3; ++k) {
                    const Vector3 a = p[idx[i + k]];
                    const Vector3 b = p[idx[i + (k + 1) % 3]];
                    // Only edges over the curved surface (not a flat cap's spokes).
                    if (std::abs(Depth(a, c.halfLength)) > 1e-5f ||
                        std::abs(Depth(b, c.halfLength)) > 1e-5f) {
                        continue;
                    }
                    // A chord between two points of a circle is deepest at its middle: across 60
                    // degrees at radius 0.5 it sinks 0.5 * (1 - cos 30°), about 0.067. The other
                    // samples cover edges whose deepest point lies elsewhere.
                    for (const float t : {0.1f, 0.25f, 0.4f, 0.5f, 0.6f, 0.75f, 0.9f}) {
                        deepest = std::max(deepest, Depth(a + (b - a) * t, c.halfLength));
                    }
                }
            }
            EXPECT_LE(deepest, level->SilhouetteError() + 1e-6f) << c.name << " " << level->TriangleCount();
            // The lower limit keeps the stated error tight: a value that is merely large enough
            // would pass the check above but fail here.
            EXPECT_GT(deepest, level->SilhouetteError() * 0.95f) << c.name << " " << level->TriangleCount();
        }
    }
}

TEST(Mesh, ClosedPrimitivesLeaveNoEdgeOpen) {
    for (const PrimitiveCase& c : kPrimitives) {
        for (const auto& level : Levels(c.type)) {
            // Ties the Closed flag to the geometry at each level. The two checks after the loops
            // fix which answer is wanted, as a flag and a mesh could be wrong together.
            EXPECT_EQ(level->Closed(), OpenEdges(*level) == 0) << c.name << " " << level->TriangleCount();
        }
    }
    EXPECT_TRUE(Mesh::Primitive(PrimitiveType::Sphere)->Closed());
    EXPECT_FALSE(Mesh::Primitive(PrimitiveType::Plane)->Closed());
}

struct RoundedBoxCase {
    const char* name;
    Vector3 size;
    float radius;
    /// The radius the mesh is made with.
    float rounded;
};

// The expected radius is the requested one held between 0 and half the shortest side: 0.03 / 2 =
// 0.015 for the blanket, 0.2 / 2 = 0.1 for the small cube, which becomes a ball, and 0 for the
// negative request.
const RoundedBoxCase kRoundedBoxes[] = {
    {"soft cube", {1.f, 1.f, 1.f}, 0.1f, 0.1f},
    {"mattress", {1.f, 0.5f, 2.1f}, 0.06f, 0.06f},
    {"blanket thinner than its rounding", {1.02f, 0.03f, 0.8f}, 0.05f, 0.015f},
    {"sharp", {0.4f, 0.2f, 0.3f}, 0.f, 0.f},
    {"round all over", {0.2f, 0.2f, 0.2f}, 1.f, 0.1f},
    {"negative radius", {0.4f, 0.2f, 0.3f}, -1.f, 0.f},
};

TEST(Mesh, RoundedBoxIsAClosedBoxOfItsSizeWithEdgesAtTheRadius) {
    for (const RoundedBoxCase& c : kRoundedBoxes) {
        const auto mesh = Mesh::RoundedBox(c.size, c.radius);
        ASSERT_TRUE(mesh) << c.name;
        EXPECT_TRUE(mesh->Closed()) << c.name;
        EXPECT_EQ(OpenEdges(*mesh), 0) << c.name;
        const Vector3 size = mesh->Bounds().Size();
        EXPECT_NEAR(size.x, c.size.x, 1e-5f) << c.name;
        EXPECT_NEAR(size.y, c.size.y, 1e-5f) << c.name;
        EXPECT_NEAR(size.z, c.size.z, 1e-5f) << c.name;
        // Every point lies at the radius from the flat core (the box shrunk by it), its normal pointing
        // straight away from the core (for sharp edges: the face's own direction).
        const Vector3 core = c.size * 0.5f - Vector3(c.rounded);
        for (std::size_t v = 0; v < mesh->VertexCount(); ++v) {
            const Vector3& p = mesh->Positions()[v];
            const Vector3& n = mesh->Normals()[v];
            // Clamping each axis gives the core point nearest to p. For the soft cube the core
            // reaches 0.4, so a face point at x = 0.5 is 0.1 away, and so is a point on a rounded
            // corner.
            const Vector3 inner = glm::clamp(p, -core, core);
            ASSERT_NEAR(Engine::Math::Distance(p, inner), c.rounded, 1e-5f) << c.name << " vertex " << v;
            ASSERT_NEAR(Engine::Math::Magnitude(n), 1.f, 1e-5f) << c.name;
            // With sharp edges p and inner coincide, and their difference has no direction to
            // normalise.
            if (c.rounded > 0.f) {
                // 0.9999 allows the normal to lean by about 0.8 degrees.
                ASSERT_GT(Engine::Math::Dot(n, Engine::Math::Normalize(p - inner)), 0.9999f) << c.name;
            }
        }
    }
}

TEST(Mesh, RoundedBoxTrianglesFaceOutwards) {
    for (const RoundedBoxCase& c : kRoundedBoxes) {
        const auto mesh = Mesh::RoundedBox(c.size, c.radius);
        ASSERT_TRUE(mesh) << c.name;
        const auto& p = mesh->Positions();
        const auto& idx = mesh->Indices();
        // Without this an empty mesh would pass, as it has no triangle to face inwards.
        ASSERT_GT(idx.size(), 0u) << c.name;
        int inward = 0;
        for (std::size_t i = 0; i < idx.size(); i += 3) {
            // Outward: away from the centre, the box being convex.
            const Vector3 face = Engine::Math::Cross(p[idx[i + 1]] - p[idx[i]], p[idx[i + 2]] - p[idx[i]]);
            const Vector3 middle = (p[idx[i]] + p[idx[i + 1]] + p[idx[i + 2]]) / 3.f;
            // Triangles without area count as failures here too, which matters where the rounding
            // uses up a whole side and leaves a flat face no width.
            inward += Engine::Math::Dot(face, middle) <= 0.f ? 1 : 0;
        }
        EXPECT_EQ(inward, 0) << c.name;
    }
}

TEST(Mesh, RoundedBoxRefusesSizesThatAreNotPositive) {
    const float nan = std::nanf("");
    // NaN fails every ordered comparison, so a plain test for size <= 0 would let it through, and
    // infinity is positive yet must be refused as well. The bad value sits on a different axis in
    // the first three sizes, so each axis has to be tested.
    for (const Vector3& size : {Vector3{0.f, 1.f, 1.f}, Vector3{1.f, -1.f, 1.f}, Vector3{1.f, 1.f, nan},
                                Vector3{1.f, INFINITY, 1.f}}) {
        EXPECT_FALSE(Mesh::RoundedBox(size, 0.1f)) << size.x << " " << size.y << " " << size.z;
    }
}

} // namespace
