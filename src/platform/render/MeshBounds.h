#pragma once

#include "platform/math/Math.h"

namespace Engine {

/// An axis-aligned box given by its centre and half-size, in the space of the mesh that owns it.
struct MeshBounds {
    Vector3 center{0.f, 0.f, 0.f};
    Vector3 extents{0.f, 0.f, 0.f};

    Vector3 Min() const { return center - extents; }
    Vector3 Max() const { return center + extents; }
    Vector3 Size() const { return extents * 2.f; }
};

} // namespace Engine
