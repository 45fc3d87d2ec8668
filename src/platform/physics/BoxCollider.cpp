/*
 * Places a local box in the world through its transform and answers closest-point and bounds
 * queries, recomputing from the transform on each call; the setters report edits through
 * ShapeChanged.
 */
#include "platform/physics/BoxCollider.h"

#include "platform/core/Transform.h"

#include <algorithm>
#include <cmath>

namespace Engine {

void BoxCollider::SetCenter(const Vector3& value) {
    center = value;
    ShapeChanged();
}

void BoxCollider::SetSize(const Vector3& value) {
    // Negative edges become 0, so the half extents used as clamp limits never invert.
    size = glm::max(value, Vector3(0.f));
    ShapeChanged();
}

Vector3 BoxCollider::WorldCenter() const {
    return Transform().TransformPoint(center);
}

Vector3 BoxCollider::WorldHalfExtents() const {
    return 0.5f * size * glm::abs(Transform().LossyScale());
}

Vector3 BoxCollider::ClosestPoint(const Vector3& worldPoint) const {
    const Vector3 c = WorldCenter();
    const Quaternion rotation = Transform().Rotation();
    const Vector3 half = WorldHalfExtents();
    // Undoes only the rotation, because the half extents already include the scale.
    const Vector3 local = Math::Inverse(rotation) * (worldPoint - c);
    if (std::abs(local.x) <= half.x && std::abs(local.y) <= half.y && std::abs(local.z) <= half.z) {
        return worldPoint;
    }
    const Vector3 clamped = glm::clamp(local, -half, half);
    return c + rotation * clamped;
}

Collider::WorldBounds BoxCollider::Bounds() const {
    const Vector3 c = WorldCenter();
    const glm::mat3 basis = glm::mat3_cast(Transform().Rotation());
    const Vector3 half = WorldHalfExtents();
    // Sums each rotated axis's absolute reach: half extents of 1 turned 45 degrees about Y reach
    // about 1.414 along X and Z.
    const Vector3 extent =
        glm::abs(basis[0]) * half.x + glm::abs(basis[1]) * half.y + glm::abs(basis[2]) * half.z;
    return {c - extent, c + extent};
}

} // namespace Engine
