#pragma once

#include "platform/math/Math.h"

#include <cstdint>
#include <vector>

namespace Engine {

class DistanceField;

struct SurfaceNetsSettings {
    /// The box polygonised, in the field's space; the surface must lie inside it.
    Vector3 min{-1.f, -1.f, -1.f};
    Vector3 max{1.f, 1.f, 1.f};
    /// The grid's cell size: details thinner than about two cells are lost.
    float cell = 0.01f;
    /// Threads that share the work (slabs of the grid); the result is the same for any number.
    std::size_t threads = 1;
};

/// A closed triangle surface: positions, unit normals outwards (from the field's gradient), and
/// triangles wound as Mesh wants them (Cross(b − a, c − a) outwards).
struct SurfaceNetsResult {
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<std::uint32_t> indices;
    /// Grid points whose field was evaluated (the rest lay in blocks wholly inside or outside).
    std::size_t evaluated = 0;
};

/// Polygonises the zero surface of a DistanceField by surface nets: one vertex in every grid cell the
/// surface crosses (at the mean of the crossings on the cell's edges), and for every grid edge the
/// surface crosses, a quad joining the four cells around the edge. Every grid edge is met by exactly the
/// quads of its cells, so the result has no holes as long as the surface stays inside the box. Only
/// blocks of cells near the surface are evaluated, each with the shapes that reach it.
class SurfaceNets {
public:
    static SurfaceNetsResult Polygonise(const DistanceField& field, const SurfaceNetsSettings& settings);
};

} // namespace Engine
