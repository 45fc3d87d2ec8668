/*
 * Gives a sphere's center, radius, closest point and bounds in world space, computed from the
 * Transform on each call. The setters report each change through ShapeChanged after storing it.
 */
#include "platform/physics/SphereCollider.h"

#include "platform/core/Transform.h"

#include <algorithm>
#include <cmath>

namespace Engine {

void SphereCollider::SetCenter(const Vector3& value) {
    center = value;
    ShapeChanged();
}

void SphereCollider::SetRadius(float value) {
    // Negative values become 0, which ClosestPoint relies on.
    radius = std::max(0.f, value);
    ShapeChanged();
}

Vector3 SphereCollider::WorldCenter() const {
    return Transform().TransformPoint(center);
}

float SphereCollider::WorldRadius() const {
    const Vector3 scale = glm::abs(Transform().LossyScale());
    // A sphere stays a sphere under uneven scale by taking the largest axis: radius 0.5 with scale
    // (1, -3, 2) gives 1.5.
    return radius * std::max({scale.x, scale.y, scale.z});
}

Vector3 SphereCollider::ClosestPoint(const Vector3& worldPoint) const {
    const Vector3 c = WorldCenter();
    const float r = WorldRadius();
    const Vector3 offset = worldPoint - c;
    const float distance = std::sqrt(glm::dot(offset, offset));
    // Points inside are their own closest point. This also catches distance 0, so the division
    // below is never by zero.
    if (distance <= r) {
        return worldPoint;
    }
    return c + offset * (r / distance);
}

Collider::WorldBounds SphereCollider::Bounds() const {
    const Vector3 c = WorldCenter();
    const float r = WorldRadius();
    return {c - Vector3(r), c + Vector3(r)};
}

} // namespace Engine
