#pragma once

#include "platform/core/Ref.h"
#include "platform/math/Math.h"
#include "platform/physics/ContactPoint.h"

#include <vector>

namespace Engine {

class Collider;
class Rigidbody;
class SceneObject;

namespace Detail {
class ReportDispatch;
}

/// The record of a solid collision, given to OnCollisionEnter/Stay/Exit of the components on both
/// objects. It describes the other side: its collider, rigid body and object, the contact points of
/// this fixed step, the total impulse and the relative velocity. The world fills and reuses the record
/// it passes, so read it during the callback; copy it to keep it (it then holds weak references).
class Collision {
public:
    /// The other collider, or null once it has been destroyed.
    Engine::Collider* Collider() const;
    /// The other collider's rigid body, or null for a static collider.
    Engine::Rigidbody* Rigidbody() const;
    /// The other collider's scene object.
    SceneObject& GameObject() const;
    /// The collider on the receiving side.
    Engine::Collider* ThisCollider() const;

    /// The contact points of this step (empty for an exit).
    const std::vector<ContactPoint>& Contacts() const { return contacts; }
    /// Sum of the contact impulses of this step (N·s), as the impulse applied to the receiving side.
    Vector3 Impulse() const { return impulse; }
    /// Velocity of the other body relative to the receiving one, taken before the step's solve.
    Vector3 RelativeVelocity() const { return relativeVelocity; }

private:
    friend class Detail::ReportDispatch; // fills and reuses the record

    Ref<Engine::Collider> other;
    Ref<Engine::Collider> own;
    Ref<Engine::Rigidbody> otherBody;
    Ref<SceneObject> otherObject;
    std::vector<ContactPoint> contacts;
    Vector3 impulse{0.f, 0.f, 0.f};
    Vector3 relativeVelocity{0.f, 0.f, 0.f};
};

} // namespace Engine
