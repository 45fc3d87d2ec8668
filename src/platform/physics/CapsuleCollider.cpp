/*
 * Models a capsule as a segment thickened by a radius, along one of three local axes. Center,
 * axis, radius and segment length are derived from the transform on each call, and both the
 * closest-point and bounds queries build on them. Accepted edits go through ShapeChanged.
 */
#include "platform/physics/CapsuleCollider.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Engine {

namespace {
Vector3 AxisVector(int direction) {
    return direction == 0 ? Math::kRight : direction == 2 ? Math::kForward : Math::kUp;
}
} // namespace

void CapsuleCollider::SetCenter(const Vector3& value) {
    center = value;
    ShapeChanged();
}

void CapsuleCollider::SetRadius(float value) {
    radius = std::max(0.f, value);
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float value) {
    height = std::max(0.f, value);
    ShapeChanged();
}

void CapsuleCollider::SetDirection(int value) {
    // The value later indexes a scale vector, so anything outside 0 to 2 is logged and the old
    // direction kept.
    if (value < 0 || value > 2) {
        Runtime().Log().Error("CapsuleCollider: direction " + std::to_string(value) + " on \"" +
                              SceneObject().Name() + "\" refused; use 0 (X), 1 (Y) or 2 (Z)");
        return;
    }
    direction = value;
    ShapeChanged();
}

Vector3 CapsuleCollider::WorldCenter() const {
    return Transform().TransformPoint(center);
}

float CapsuleCollider::WorldRadius() const {
    const Vector3 scale = glm::abs(Transform().LossyScale());
    // Picks the two scales across the axis; the larger wins so the cross-section stays round.
    const float a = direction == 0 ? scale.y : scale.x;
    const float b = direction == 2 ? scale.y : scale.z;
    return radius * std::max(a, b);
}

float CapsuleCollider::WorldSegmentLength() const {
    const Vector3 scale = glm::abs(Transform().LossyScale());
    const float along = height * scale[direction];
    // Height includes both caps. Height 2, radius 0.5, direction Y and scale (1, 3, 2) give 6 - 2
    // · 1 = 4; a capsule shorter than its caps becomes a sphere.
    return std::max(0.f, along - 2.f * WorldRadius());
}

Vector3 CapsuleCollider::WorldAxis() const {
    return Math::Normalize(Transform().Rotation() * AxisVector(direction));
}

Vector3 CapsuleCollider::ClosestPoint(const Vector3& worldPoint) const {
    const Vector3 c = WorldCenter();
    const Vector3 axis = WorldAxis();
    const float half = 0.5f * WorldSegmentLength();
    const float r = WorldRadius();
    const float along = std::clamp(glm::dot(worldPoint - c, axis), -half, half);
    const Vector3 nearest = c + axis * along;
    const Vector3 offset = worldPoint - nearest;
    const float distance = std::sqrt(glm::dot(offset, offset));
    // Points inside or on the surface return unchanged, which also guarantees a nonzero distance
    // for the division below.
    if (distance <= r) {
        return worldPoint;
    }
    return nearest + offset * (r / distance);
}

Collider::WorldBounds CapsuleCollider::Bounds() const {
    const Vector3 c = WorldCenter();
    const Vector3 tip = WorldAxis() * (0.5f * WorldSegmentLength());
    // The segment's two ends mirror each other about the center, so the absolute tip offset plus
    // the radius covers both caps.
    const Vector3 extent = glm::abs(tip) + Vector3(WorldRadius());
    return {c - extent, c + extent};
}

} // namespace Engine
