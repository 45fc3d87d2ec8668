#pragma once

#include "platform/physics/Collider.h"

namespace Engine {

/// A capsule around `Center` (local space) along the local axis `Direction` (0 = X, 1 = Y, 2 = Z).
/// `Height` is the total length including both caps; a height under twice the radius is a sphere.
/// The scale along the axis scales the height; the larger of the other two scales the radius.
class CapsuleCollider : public Collider {
public:
    ColliderShape Shape() const override { return ColliderShape::Capsule; }

    const Vector3& Center() const override { return center; }
    void SetCenter(const Vector3& value);
    float Radius() const { return radius; }
    void SetRadius(float value);
    float Height() const { return height; }
    void SetHeight(float value);
    int Direction() const { return direction; }
    /// Values outside 0…2 are refused with a log line.
    void SetDirection(int value);

    Vector3 WorldCenter() const override;
    float WorldRadius() const;
    /// World length of the straight part between the two cap centres (0 or more).
    float WorldSegmentLength() const;
    /// Unit world direction of the capsule's axis.
    Vector3 WorldAxis() const;

    Vector3 ClosestPoint(const Vector3& worldPoint) const override;
    WorldBounds Bounds() const override;

private:
    Vector3 center{0.f, 0.f, 0.f};
    float radius = 0.5f;
    float height = 2.f;
    int direction = 1;
};

} // namespace Engine
