/*
 * Checks triangle meshes given as index triples, by counting unbalanced edges and by summing
 * signed volumes.
 */
#include "SurfaceChecks.h"

#include <algorithm>
#include <map>
#include <utility>

namespace Testing {

int OpenEdges(std::span<const std::uint32_t> indices) {
    // Each edge counts +1 walked from its lower index and −1 walked back: a closed surface balances.
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> edges;
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        for (std::size_t e = 0; e < 3; ++e) {
            const std::uint32_t a = indices[t + e];
            const std::uint32_t b = indices[t + (e + 1) % 3];
            // Triangles 0,1,2 and 2,1,3 walk edge 1-2 in opposite directions, so it balances to 0;
            // the other four edges stay open.
            edges[{std::min(a, b), std::max(a, b)}] += a < b ? 1 : -1;
        }
    }
    int open = 0;
    for (const auto& [edge, balance] : edges) {
        open += balance != 0 ? 1 : 0;
    }
    return open;
}

float SignedVolume(std::span<const Engine::Vector3> positions, std::span<const std::uint32_t> indices) {
    float volume = 0.f;
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        const Engine::Vector3& a = positions[indices[t]];
        const Engine::Vector3& b = positions[indices[t + 1]];
        const Engine::Vector3& c = positions[indices[t + 2]];
        // Each triangle adds the signed tetrahedron it forms with the origin. Over a closed
        // surface the parts outside cancel, wherever the origin lies.
        volume += Engine::Math::Dot(a, Engine::Math::Cross(b, c)) / 6.f;
    }
    return volume;
}

} // namespace Testing
