#include "platform/render/gles/Frustum.h"

#include <cmath>

namespace Engine::Gles {

Frustum Frustum::FromClip(const Matrix4& clip) {
    // Each clip plane is the fourth row of the matrix plus or minus one of the other rows.
    const auto row = [&](int r) { return Vector4(clip[0][r], clip[1][r], clip[2][r], clip[3][r]); };
    const Vector4 w = row(3);
    Frustum frustum;
    for (int axis = 0; axis < 3; ++axis) {
        frustum.planes[static_cast<std::size_t>(2 * axis)] = w + row(axis);
        frustum.planes[static_cast<std::size_t>(2 * axis + 1)] = w - row(axis);
    }
    return frustum;
}

bool Frustum::Intersects(const MeshBounds& worldBox) const {
    const Vector3& c = worldBox.center;
    const Vector3& e = worldBox.extents;
    for (const Vector4& plane : planes) {
        // The box's corner furthest along the plane's normal: outside when even that corner is.
        const float distance = plane.x * c.x + plane.y * c.y + plane.z * c.z + plane.w;
        const float reach = std::abs(plane.x) * e.x + std::abs(plane.y) * e.y + std::abs(plane.z) * e.z;
        if (distance + reach < 0.f) {
            return false;
        }
    }
    return true;
}

} // namespace Engine::Gles
