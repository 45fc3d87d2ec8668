#pragma once

#include "platform/math/Math.h"

#include <cmath>

namespace Engine {

/// An axis-aligned box given by its centre and half-size, in the space of the mesh that owns it (or,
/// once Transformed, in the space the matrix leads to).
struct MeshBounds {
    Vector3 center{0.f, 0.f, 0.f};
    Vector3 extents{0.f, 0.f, 0.f};

    Vector3 Min() const { return center - extents; }
    Vector3 Max() const { return center + extents; }
    Vector3 Size() const { return extents * 2.f; }

    /// The smallest axis-aligned box around this box after an affine `matrix` (a renderer's world
    /// matrix: position, rotation, scale, also negative or uneven scale).
    MeshBounds Transformed(const Matrix4& matrix) const {
        const Vector3 c = Vector3(matrix * Vector4(center, 1.f));
        const Vector3& e = extents;
        const auto reach = [&](int row) {
            return std::abs(matrix[0][row]) * e.x + std::abs(matrix[1][row]) * e.y +
                   std::abs(matrix[2][row]) * e.z;
        };
        return {c, {reach(0), reach(1), reach(2)}};
    }
};

} // namespace Engine
