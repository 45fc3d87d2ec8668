#pragma once

#include "platform/physics/Collider.h"

namespace Engine {

/// A sphere around `Center` (local space). With a non-uniform scale the largest axis scale applies.
class SphereCollider : public Collider {
public:
    ColliderShape Shape() const override { return ColliderShape::Sphere; }

    const Vector3& Center() const override { return center; }
    void SetCenter(const Vector3& value);
    float Radius() const { return radius; }
    void SetRadius(float value);

    /// World centre and world radius (scale applied).
    Vector3 WorldCenter() const override;
    float WorldRadius() const;

    Vector3 ClosestPoint(const Vector3& worldPoint) const override;
    WorldBounds Bounds() const override;

private:
    Vector3 center{0.f, 0.f, 0.f};
    float radius = 0.5f;
};

} // namespace Engine
