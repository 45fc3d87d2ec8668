#pragma once

#include "platform/math/Math.h"

#include <cstdint>
#include <vector>

/// Collects closed triangle surfaces made of rings of vertices: tapered tubes along a path of points
/// (legs, feelers, a proboscis) with rounded ends, and ellipsoids. Each surface added is closed on its
/// own (every edge is shared by exactly two of its triangles), wound as Engine::Mesh wants
/// (Cross(b − a, c − a) outwards), with unit normals pointing out of it.
class TubeMeshBuilder {
public:
    /// A tube through `points` (two or more, no two alike) whose radius at each is the same place in
    /// `radii`, `sides` vertices around; each end is closed by a half sphere of the end's radius
    /// (`capRings` rings before the pole). At an inner point the tube bends sharply, like a joint, and
    /// keeps its thickness through the bend.
    void AddTube(const std::vector<Engine::Vector3>& points, const std::vector<float>& radii, int sides,
                 int capRings = 2);

    /// An ellipsoid with half-axes `radii` along the model's axes, `rings` rings between its poles on Y.
    void AddEllipsoid(const Engine::Vector3& centre, const Engine::Vector3& radii, int rings, int sides);

    /// Appends another surface built elsewhere (the indices into its own positions).
    void AddSurface(const std::vector<Engine::Vector3>& positions,
                    const std::vector<Engine::Vector3>& normals, const std::vector<std::uint32_t>& indices);

    std::size_t TriangleCount() const { return indices.size() / 3; }

    std::vector<Engine::Vector3> positions;
    std::vector<Engine::Vector3> normals;
    std::vector<std::uint32_t> indices;

private:
    struct Vertex {
        Engine::Vector3 position;
        Engine::Vector3 normal;
    };
    /// Joins a pole, the rings (each `sides` vertices, running along the surface from the first pole
    /// to the second) and a last pole into one closed surface.
    void AddRings(const Vertex& firstPole, const std::vector<std::vector<Vertex>>& rings,
                  const Vertex& lastPole);
};
