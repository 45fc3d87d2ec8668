#pragma once

#include "platform/core/Component.h"
#include "platform/math/Math.h"
#include "platform/physics/ForceMode.h"
#include "platform/physics/PhysicsLinks.h"
#include "platform/physics/RigidbodyConstraints.h"

namespace Engine {

/// A simulated body on its scene object (one per object). The colliders on the object and on its
/// children (down to the next rigid body) are its shape. While it is dynamic the world writes its pose
/// into the object's Transform after every fixed step; setting the Transform from game code teleports
/// the body at the next step. A kinematic body follows its Transform or MovePosition/MoveRotation
/// and pushes dynamic bodies. Its settings may be changed at any time, also before the body is in
/// the world (it enters the world when its object is active and it is enabled). Mass, drag, gravity,
/// sleep threshold and frozen axes change the simulated body in place; a new collider or a change
/// between kinematic and dynamic rebuilds it once, before the next step or query.
class Rigidbody : public Behaviour {
public:
    Rigidbody();
    ~Rigidbody() override;

    /// Mass in kg; values of 0 or less are refused with a log line (the mass is unchanged).
    float Mass() const { return mass; }
    void SetMass(float value);
    /// Linear drag: the velocity loses the fraction drag·dt/(1 + drag·dt) each step. 0 = none.
    float Drag() const { return drag; }
    void SetDrag(float value);
    /// Angular drag, as Drag for the angular velocity. Default 0.05.
    float AngularDrag() const { return angularDrag; }
    void SetAngularDrag(float value);
    bool UseGravity() const { return useGravity; }
    void SetUseGravity(bool value);
    bool IsKinematic() const { return isKinematic; }
    void SetIsKinematic(bool value);
    RigidbodyConstraints Constraints() const { return constraints; }
    /// Freezing an axis also zeroes the velocity along it (or about it).
    void SetConstraints(RigidbodyConstraints value);
    /// Linear speed (and angular speed in rad/s) under which the body may fall asleep after a while;
    /// 0 keeps it awake. Default 0.1.
    float SleepThreshold() const { return sleepThreshold; }
    void SetSleepThreshold(float value);

    /// World velocity in m/s.
    Vector3 Velocity() const;
    void SetVelocity(const Vector3& velocity);
    /// World angular velocity in rad/s.
    Vector3 AngularVelocity() const;
    void SetAngularVelocity(const Vector3& angularVelocity);

    bool IsSleeping() const;
    void Sleep();
    void WakeUp();

    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    /// Kinematic: the position the body moves to during the next fixed step (with the velocity that
    /// takes it there). Dynamic: a teleport.
    void MovePosition(const Vector3& position);
    void MoveRotation(const Quaternion& rotation);

    /// The body's world pose as the simulation has it (the Transform's before it enters the world).
    Vector3 Position() const;
    Quaternion Rotation() const;
    /// True while the body is part of the simulation.
    bool IsInWorld() const { return link.body != nullptr; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    /// The world's record of this body's place in it; for the physics world's own files.
    Detail::BodyLink& Link(const Detail::PhysicsKey&) { return link; }

private:
    /// Builds the Bullet body now when its build is still waiting for the next step.
    void BuildIfWaiting();

    float mass = 1.f;
    float drag = 0.f;
    float angularDrag = 0.05f;
    float sleepThreshold = 0.1f;
    bool useGravity = true;
    bool isKinematic = false;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
    Detail::BodyLink link;
};

} // namespace Engine
