/*
 * Checks that the tube and ellipsoid meshes are closed, face outwards, keep their thickness and
 * can share one builder. Each test fills a TubeMeshBuilder and reads back its positions, normals
 * and indices, where three indices in a row form a triangle. The local helpers compare faces with
 * normals and measure distances to a path; open edges and signed volume come from the shared
 * surface checks. Results are judged by measured geometry within tolerances rather than by an
 * expected vertex list.
 */
#include "game/TubeMeshBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "support/SurfaceChecks.h"

namespace {

using Engine::Vector3;
namespace Math = Engine::Math;

constexpr float kPi = std::numbers::pi_v<float>;

// Counts triangles whose winding disagrees with their normals. The cross product of two edges
// gives the face's direction, and a negative dot product with the sum of the corner normals means
// the two point apart. A triangle without area gives 0 and is not counted.
int FacesAgainstNormals(const TubeMeshBuilder& built) {
    const auto& p = built.positions;
    const auto& n = built.normals;
    const auto& ix = built.indices;
    int against = 0;
    for (std::size_t t = 0; t < ix.size(); t += 3) {
        const Vector3 face = Math::Cross(p[ix[t + 1]] - p[ix[t]], p[ix[t + 2]] - p[ix[t]]);
        against += Math::Dot(face, n[ix[t]] + n[ix[t + 1]] + n[ix[t + 2]]) < 0.f ? 1 : 0;
    }
    return against;
}

// Clamping t to 0..1 keeps the nearest point on the segment, so beyond an end the distance is
// taken to the end point. Neighbouring path points must differ, because the squared length of d is
// the divisor.
float DistanceToPath(const Vector3& p, const std::vector<Vector3>& path) {
    float nearest = 1e9f;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        const Vector3 d = path[i + 1] - path[i];
        const float t = Math::Clamp01(Math::Dot(p - path[i], d) / Math::Dot(d, d));
        nearest = std::min(nearest, Math::Distance(p, path[i] + d * t));
    }
    return nearest;
}

struct ShapeCase {
    const char* name;
    std::function<void(TubeMeshBuilder&)> add;
    // For tubes this includes the rounded ends: two half spheres on the straight and bent ones,
    // one on the tapered one, whose other radius is 0.
    float volume; // of the true round shape
};

// Each shape is one closed surface wound outwards, with normals that agree, enclosing about the
// volume of the round shape it stands for (a polygon of 12 sides holds 95 % of its circle).
TEST(TubeMeshBuilder, MakesClosedOutwardSurfacesOfTheirShapesVolume) {
    const float r = 0.5f;
    const std::vector<ShapeCase> cases{
        {"straight tube",
         [&](TubeMeshBuilder& b) {
             b.AddTube({{0.f, 0.f, 0.f}, {0.f, 0.f, 4.f}}, {r, r}, 12, 4);
         },
         kPi * r * r * 4.f + 4.f / 3.f * kPi * r * r * r},
        {"tapered tube",
         [&](TubeMeshBuilder& b) {
             b.AddTube({{0.f, 0.f, 0.f}, {3.f, 0.f, 0.f}}, {r, 0.f}, 12, 4);
         },
         kPi * r * r * 3.f / 3.f + 2.f / 3.f * kPi * r * r * r},
        {"ellipsoid",
         [&](TubeMeshBuilder& b) {
             b.AddEllipsoid({1.f, 2.f, 3.f}, {1.f, 2.f, 0.5f}, 16, 24);
         },
         4.f / 3.f * kPi * 1.f * 2.f * 0.5f},
        {"bent tube",
         [&](TubeMeshBuilder& b) {
             b.AddTube({{0.f, 0.f, 0.f}, {0.f, 3.f, 0.f}, {3.f, 3.f, 0.f}, {3.f, 0.f, 1.f}}, {r, r, r, r}, 12,
                       4);
         },
         kPi * r * r * (3.f + 3.f + std::sqrt(10.f)) + 4.f / 3.f * kPi * r * r * r},
    };
    for (const ShapeCase& shape : cases) {
        SCOPED_TRACE(shape.name);
        TubeMeshBuilder built;
        shape.add(built);
        // An empty mesh has no open edges and no opposed faces, so the two counts below would pass
        // on nothing.
        ASSERT_FALSE(built.indices.empty());
        EXPECT_EQ(Testing::OpenEdges(built.indices), 0);
        EXPECT_EQ(FacesAgainstNormals(built), 0);
        // A ring of 12 sides covers 6 * sin(30°) / pi = 0.955 of its circle; the band accepts 0.87
        // to 1.03 of the round volume.
        EXPECT_NEAR(Testing::SignedVolume(built.positions, built.indices), 0.95f * shape.volume,
                    0.08f * shape.volume);
        for (const Vector3& n : built.normals) {
            EXPECT_NEAR(Math::Magnitude(n), 1.f, 1e-4f);
        }
    }
}

// A tube keeps its thickness through a sharp bend, as a leg does at its knee, instead of pinching there.
TEST(TubeMeshBuilder, ABentTubeKeepsItsThicknessThroughTheBend) {
    const float r = 0.2f;
    const std::vector<Vector3> path{{0.f, 0.f, 0.f}, {0.f, 2.f, 0.f}, {2.f, 2.f, 0.f}};
    TubeMeshBuilder built;
    built.AddTube(path, {r, r, r}, 16, 3);
    float nearest = 1e9f;
    float farthest = 0.f;
    for (const Vector3& p : built.positions) {
        const float d = DistanceToPath(p, path);
        nearest = std::min(nearest, d);
        farthest = std::max(farthest, d);
    }
    EXPECT_NEAR(nearest, r, 0.02f * r) << "pinched at the bend";
    // Only the bend's outer corner stands off the path, as far as a mitred joint's corner does.
    EXPECT_LE(farthest, r * std::sqrt(2.f) * 1.01f);
}

TEST(TubeMeshBuilder, SurfacesAddedTogetherKeepTheirOwnIndices) {
    TubeMeshBuilder first;
    first.AddEllipsoid({0.f, 0.f, 0.f}, Vector3(1.f), 4, 6);
    TubeMeshBuilder both;
    both.AddTube({{5.f, 0.f, 0.f}, {6.f, 0.f, 0.f}}, {0.1f, 0.1f}, 6);
    const std::size_t before = both.positions.size();
    both.AddSurface(first.positions, first.normals, first.indices);
    EXPECT_EQ(Testing::OpenEdges(both.indices), 0);
    // The appended indices have to be shifted by the vertices already present, so the ellipsoid's
    // index 0 must arrive as `before`.
    EXPECT_EQ(*std::min_element(both.indices.end() - static_cast<std::ptrdiff_t>(first.indices.size()),
                                both.indices.end()),
              before);
}

} // namespace
