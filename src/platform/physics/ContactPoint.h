#pragma once

#include "platform/math/Math.h"

namespace Engine {

class Collider;

/// One point of a contact between two colliders, seen from the collider that receives the report.
struct ContactPoint {
    /// World position of the contact (midway between the two surfaces).
    Vector3 point{0.f, 0.f, 0.f};
    /// Unit normal pointing from the other collider towards this one.
    Vector3 normal{0.f, 0.f, 0.f};
    /// Distance between the surfaces along the normal; negative while they overlap.
    float separation = 0.f;
    /// The colliders of the contact; valid during the callback that carries the point only.
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

} // namespace Engine
