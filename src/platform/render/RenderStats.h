#pragma once

#include <cstddef>

namespace Engine {

/// What a renderer saw in its last frame.
struct RenderStats {
    std::size_t frames = 0;           // frames rendered so far
    std::size_t visibleRenderers = 0; // drawable mesh renderers
    std::size_t triangles = 0;        // triangles of those meshes
    std::size_t particleSystems = 0;  // active particle systems with living particles
    std::size_t particles = 0;        // living particles
    std::size_t lines = 0;            // diagnostic lines shown
    std::size_t lights = 0;           // enabled lights
    bool hasCamera = false;           // a main camera was found
};

} // namespace Engine
