#pragma once

#include "platform/math/Math.h"
#include "platform/render/MeshBounds.h"

#include <array>

namespace Engine::Gles {

/// The volume a clip matrix sees, as six planes facing inwards: what a camera's view-projection shows,
/// or what an orthographic shadow cascade covers. Lets a renderer leave out instances that GL would
/// clip away whole.
class Frustum {
public:
    /// The world points p with −w ≤ x, y, z ≤ w for (x, y, z, w) = clip · p (GL's clip volume).
    static Frustum FromClip(const Matrix4& clip);

    /// False only when the box lies wholly outside one of the planes, so nothing of it can be seen.
    /// A box just beyond a corner of the volume may still count as inside: the test errs towards
    /// drawing.
    bool Intersects(const MeshBounds& worldBox) const;

private:
    /// (normal, offset): a point p is inside a plane when dot(normal, p) + offset ≥ 0.
    std::array<Vector4, 6> planes{};
};

} // namespace Engine::Gles
