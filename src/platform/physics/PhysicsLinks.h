#pragma once

// What the physics world keeps on each component while the component takes part in it. The components
// hold these records and hand them to the world's files on request (with a key only those files can
// make); their own settings stay private and are read through their public getters.

#include "platform/math/Math.h"

#include <cstdint>

namespace Engine {

class PhysicsWorld;

namespace Detail {

struct PhysicsBody;
struct PhysicsJoint;
/// Made only by the physics world's own files (defined in the internal PhysicsBody.h).
struct PhysicsKey;

/// A collider's place in the world.
struct ColliderLink {
    PhysicsWorld* world = nullptr; // set while registered
    PhysicsBody* record = nullptr; // the world's record this collider is part of
    int childIndex = -1;           // index in the owner's compound shape
    std::uint32_t generation = 0;  // bumped each time it leaves the world
};

/// A rigid body's place in the world, and the motion it keeps while it is out of it.
struct BodyLink {
    PhysicsWorld* world = nullptr; // set while registered; the world outlives the scene
    PhysicsBody* body = nullptr;   // owned by the world
    // Applied when the body enters the simulation.
    Vector3 pendingVelocity{0.f, 0.f, 0.f};
    Vector3 pendingAngularVelocity{0.f, 0.f, 0.f};
    Vector3 pendingForce{0.f, 0.f, 0.f};
    Vector3 pendingTorque{0.f, 0.f, 0.f};
};

/// A joint's place in the world.
struct JointLink {
    PhysicsWorld* world = nullptr;
    PhysicsJoint* joint = nullptr; // owned by the world; set while the constraint is in it
    bool broken = false;
};

} // namespace Detail
} // namespace Engine
