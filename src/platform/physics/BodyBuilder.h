#pragma once

// Makes and updates the Bullet rigid body of a Rigidbody from its settings: internal to the physics
// library. The registry takes the body out of the Bullet world around a build and puts it back.

class btVector3;

namespace Engine::Detail {

struct PhysicsBody;

/// Builds the record's rigid body from its Rigidbody's settings and colliders: a new one the first
/// time, the same object with a new shape and mass properties afterwards. `dt` is the fixed step
/// (drag is converted to Bullet's damping per step). Pending velocities and forces are applied.
void BuildRigidBody(PhysicsBody& record, float dt);

/// Applies the Rigidbody's settings other than its shape and kind (mass, drag, gravity, sleep
/// threshold, frozen axes) to the record's built body in place. `gravity` is the world's, which a
/// body that uses gravity takes.
void ApplyBodySettings(PhysicsBody& record, float dt, const btVector3& gravity);

} // namespace Engine::Detail
