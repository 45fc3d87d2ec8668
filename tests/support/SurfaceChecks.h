#pragma once

#include "platform/math/Math.h"

#include <cstdint>
#include <span>

namespace Testing {

/// Edges that one of the triangles `indices` walks one way and no other triangle walks back: 0 for
/// a closed surface whose triangles agree on their winding.
int OpenEdges(std::span<const std::uint32_t> indices);

/// The volume the triangles `indices` over `positions` enclose, positive when they face outwards.
float SignedVolume(std::span<const Engine::Vector3> positions, std::span<const std::uint32_t> indices);

} // namespace Testing
