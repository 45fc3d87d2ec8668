// Surfaces made from distance fields: polygonised by surface nets, then simplified.

#include "platform/render/SurfaceNets.h"

#include "platform/render/DistanceField.h"
#include "platform/render/MeshSimplifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/SurfaceChecks.h"

namespace {

using Engine::DistanceShape;
using Engine::Vector3;
using Testing::OpenEdges;
namespace Math = Engine::Math;

/// Two spheres of radius 0.3 whose centres lie 0.5 apart, blended over 0.1: one smooth peanut.
Engine::DistanceField Peanut() {
    Engine::DistanceField field;
    DistanceShape left;
    left.kind = DistanceShape::Kind::Ellipsoid;
    left.centre = {-0.25f, 0.f, 0.f};
    left.halfSize = Vector3(0.3f);
    DistanceShape right = left;
    right.centre = {0.25f, 0.f, 0.f};
    right.blend = 0.1f;
    field.Add(left);
    field.Add(right);
    return field;
}

TEST(SurfaceNets, APolygonisedSolidIsClosedOnItsSurfaceAndFacesOutwards) {
    const Engine::DistanceField field = Peanut();
    // A box with room around the solid: blocks far inside or outside are skipped, not evaluated
    // point by point (the grid has 103³ points).
    const Engine::SurfaceNetsResult surface =
        Engine::SurfaceNets::Polygonise(field, {.min = Vector3(-1.f), .max = Vector3(1.f), .cell = 0.02f});
    ASSERT_GT(surface.indices.size(), 300u);
    EXPECT_EQ(OpenEdges(surface.indices), 0);
    EXPECT_LT(surface.evaluated, 103u * 103u * 103u / 5u);
    for (std::size_t v = 0; v < surface.positions.size(); ++v) {
        EXPECT_LT(std::abs(field.Distance(surface.positions[v])), 0.01f) << "vertex " << v;
        EXPECT_GT(Math::Dot(surface.normals[v],
                            surface.positions[v] -
                                Vector3(surface.positions[v].x > 0.f ? 0.25f : -0.25f, 0.f, 0.f)),
                  0.f)
            << "normal " << v;
    }
    for (std::size_t t = 0; t < surface.indices.size(); t += 3) {
        const Vector3 a = surface.positions[surface.indices[t]];
        const Vector3 b = surface.positions[surface.indices[t + 1]];
        const Vector3 c = surface.positions[surface.indices[t + 2]];
        const Vector3 centre = (a + b + c) / 3.f;
        const Vector3 outward = centre - Vector3(centre.x > 0.f ? 0.25f : -0.25f, 0.f, 0.f);
        EXPECT_GT(Math::Dot(Math::Cross(b - a, c - a), outward), 0.f) << "triangle " << t / 3;
    }
}

TEST(SurfaceNets, AnyNumberOfThreadsMakesTheSameSurface) {
    // Blocks wholly inside the solid meet blocks on its surface across the planes that slabs share,
    // where the value written last must stand.
    const Engine::DistanceField field = Peanut();
    const Engine::SurfaceNetsSettings one{.min = Vector3(-0.7f), .max = Vector3(0.7f), .cell = 0.02f};
    const Engine::SurfaceNetsResult alone = Engine::SurfaceNets::Polygonise(field, one);
    ASSERT_GT(alone.indices.size(), 300u);
    for (const std::size_t threads : {2u, 3u, 8u}) {
        Engine::SurfaceNetsSettings shared = one;
        shared.threads = threads;
        const Engine::SurfaceNetsResult surface = Engine::SurfaceNets::Polygonise(field, shared);
        EXPECT_EQ(surface.positions, alone.positions) << threads << " threads";
        EXPECT_EQ(surface.normals, alone.normals) << threads << " threads";
        EXPECT_EQ(surface.indices, alone.indices) << threads << " threads";
        EXPECT_EQ(surface.evaluated, alone.evaluated) << threads << " threads";
    }
}

TEST(MeshSimplifier, KeepsTheSurfaceClosedNearItsShapeAndItsGroupsApart) {
    const Engine::DistanceField field = Peanut();
    const Engine::SurfaceNetsResult surface = Engine::SurfaceNets::Polygonise(
        field, {.min = {-0.6f, -0.35f, -0.35f}, .max = {0.6f, 0.35f, 0.35f}, .cell = 0.02f});
    // Two colours, split at x = 0: the border must stay where it is.
    std::vector<std::uint8_t> groups(surface.positions.size());
    for (std::size_t v = 0; v < groups.size(); ++v) {
        groups[v] = surface.positions[v].x > 0.f ? 1 : 0;
    }
    const std::size_t target = surface.indices.size() / 3 / 10;
    const Engine::SimplifiedMesh simple = Engine::MeshSimplifier::Simplify(
        surface.positions, surface.indices, groups, {.targetTriangles = target});
    EXPECT_LE(simple.indices.size() / 3, target);
    EXPECT_EQ(OpenEdges(simple.indices), 0);
    int crossing = 0;
    float widest = 0.f;
    for (std::size_t t = 0; t < simple.indices.size(); t += 3) {
        const auto groupOf = [&](std::size_t k) {
            return groups[simple.keptVertices[simple.indices[t + k]]];
        };
        const Vector3 a = surface.positions[simple.keptVertices[simple.indices[t]]];
        const Vector3 b = surface.positions[simple.keptVertices[simple.indices[t + 1]]];
        const Vector3 c = surface.positions[simple.keptVertices[simple.indices[t + 2]]];
        EXPECT_LT(std::abs(field.Distance((a + b + c) / 3.f)), 0.02f) << "triangle " << t / 3 << " strays";
        if (groupOf(0) != groupOf(1) || groupOf(1) != groupOf(2)) {
            ++crossing;
            widest = std::max({widest, std::abs(a.x), std::abs(b.x), std::abs(c.x)});
        }
    }
    // The triangles that join the two colours stay in a band a cell wide along the border.
    EXPECT_GT(crossing, 0);
    EXPECT_LT(widest, 0.025f);
}

} // namespace
