#pragma once

// The Bullet shapes of the colliders: internal to the physics library.

#include "platform/math/Math.h"

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

namespace Engine {
class Collider;
class Rigidbody;
} // namespace Engine

namespace Engine::Detail {

/// The collider's primitive at its world size (the object's scale applied).
std::unique_ptr<btCollisionShape> MakeShape(const Collider& collider);

/// A rigid body's shape and the shapes it owns (children first, the one the body uses last).
struct BodyShape {
    std::vector<std::unique_ptr<btCollisionShape>> owned;
    btCollisionShape* shape = nullptr;
};

/// The shape of a body made of `colliders` (which get their compound child indices): one collider at
/// the body's own origin is used as it is, none is an empty shape, anything else is a compound in the
/// body's space at its current pose.
BodyShape MakeBodyShape(const Rigidbody& body, const std::vector<Collider*>& colliders);

} // namespace Engine::Detail
