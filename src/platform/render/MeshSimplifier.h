#pragma once

#include "platform/math/Math.h"

#include <cstdint>
#include <vector>

namespace Engine {

struct MeshSimplifierSettings {
    /// Stop once the mesh has this many triangles or fewer.
    std::size_t targetTriangles = 10000;
    /// A collapse may turn no remaining triangle's normal by more than this (its cosine), so the
    /// surface never folds over itself.
    float minNormalCosine = 0.3f;
};

/// What is left of a mesh after simplification: which original vertices remain (in their old order)
/// and the triangles over them, indexed into that list.
struct SimplifiedMesh {
    std::vector<std::uint32_t> keptVertices;
    std::vector<std::uint32_t> indices;
};

/// Reduces a closed triangle mesh by collapsing edges, cheapest first by the quadric error of the
/// planes around them (Garland and Heckbert), each edge onto one of its own ends, so every vertex left
/// keeps its attributes (normal, bones, slot) as they were. A collapse that would change the surface's
/// topology (the ends share more than the two neighbours of their edge), fold a triangle, join two
/// vertices of different `groups`, or move a vertex off a border between groups is skipped, so colour
/// borders stay where they were. A closed mesh stays
/// closed.
class MeshSimplifier {
public:
    static SimplifiedMesh Simplify(const std::vector<Vector3>& positions,
                                   const std::vector<std::uint32_t>& indices,
                                   const std::vector<std::uint8_t>& groups,
                                   const MeshSimplifierSettings& settings);
};

} // namespace Engine
