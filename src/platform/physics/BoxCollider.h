#pragma once

#include "platform/physics/Collider.h"

namespace Engine {

/// A box of `Size` (full edge lengths, local space) around `Center`, scaled by the object's scale.
class BoxCollider : public Collider {
public:
    ColliderShape Shape() const override { return ColliderShape::Box; }

    const Vector3& Center() const override { return center; }
    void SetCenter(const Vector3& value);
    const Vector3& Size() const { return size; }
    void SetSize(const Vector3& value);

    Vector3 WorldCenter() const override;
    /// Half the edge lengths with the scale applied.
    Vector3 WorldHalfExtents() const;

    Vector3 ClosestPoint(const Vector3& worldPoint) const override;
    WorldBounds Bounds() const override;

private:
    Vector3 center{0.f, 0.f, 0.f};
    Vector3 size{1.f, 1.f, 1.f};
};

} // namespace Engine
