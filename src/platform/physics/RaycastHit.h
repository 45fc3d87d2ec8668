#pragma once

#include "platform/math/Math.h"

namespace Engine {

class Collider;

/// The nearest hit of PhysicsWorld::Raycast.
struct RaycastHit {
    Vector3 point{0.f, 0.f, 0.f};
    /// Unit surface normal at the hit, facing the ray's origin.
    Vector3 normal{0.f, 0.f, 0.f};
    /// Distance from the ray's origin to the hit.
    float distance = 0.f;
    /// The collider hit; observe only, do not keep across frames (hold a Ref instead).
    Engine::Collider* collider = nullptr;
};

} // namespace Engine
