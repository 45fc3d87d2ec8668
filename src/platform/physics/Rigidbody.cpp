/*
 * Keeps a rigid body's settings and forwards velocities, forces and poses to its Bullet body. A
 * body passes through stages: outside the world `link.body` is null, while a build is waiting the
 * record exists but its `Body()` may still be null, and afterwards `Body()` is the live Bullet
 * object. Most calls test for that object and otherwise fall back on the pending values in `link`
 * or on the Transform. Setters store the new value first and then notify the physics world, which
 * is handed just the component and has to read the value from it.
 */
#include "platform/physics/Rigidbody.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/PhysicsBody.h"
#include "platform/physics/PhysicsWorld.h"

#include <string>

namespace Engine {

namespace {
// Zeroes the components of `v` along frozen world axes.
Vector3 Mask(const Vector3& v, RigidbodyConstraints constraints, RigidbodyConstraints x,
             RigidbodyConstraints y, RigidbodyConstraints z) {
    // A frozen axis gives exactly 0 and a free one passes unchanged: (3, 4, 5) with only `y`
    // frozen becomes (3, 0, 5).
    return {HasAll(constraints, x) ? 0.f : v.x, HasAll(constraints, y) ? 0.f : v.y,
            HasAll(constraints, z) ? 0.f : v.z};
}
Vector3 MaskLinear(const Vector3& v, RigidbodyConstraints c) {
    return Mask(v, c, RigidbodyConstraints::FreezePositionX, RigidbodyConstraints::FreezePositionY,
                RigidbodyConstraints::FreezePositionZ);
}
Vector3 MaskAngular(const Vector3& v, RigidbodyConstraints c) {
    return Mask(v, c, RigidbodyConstraints::FreezeRotationX, RigidbodyConstraints::FreezeRotationY,
                RigidbodyConstraints::FreezeRotationZ);
}
} // namespace

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
    if (link.world && link.body) {
        link.world->RemoveBody(*this);
    }
}

void Rigidbody::OnEnable() {
    PhysicsWorld::Of(Runtime()).AddBody(*this);
}
void Rigidbody::OnDisable() {
    if (link.world) {
        link.world->RemoveBody(*this);
    }
}
void Rigidbody::OnDestroy() {
    if (link.world) {
        link.world->RemoveBody(*this);
    }
}

// Does nothing for a component outside the world, so callers must still test `Body()` afterwards.
void Rigidbody::BuildIfWaiting() {
    if (link.world && link.body) {
        link.world->BuildNow(*this);
    }
}

void Rigidbody::SetMass(float value) {
    // Written as a negated comparison so that NaN is refused along with zero and negative values;
    // `value <= 0.f` would let NaN through.
    if (!(value > 0.f)) {
        Runtime().Log().Error("Rigidbody: mass " + std::to_string(value) + " on \"" + SceneObject().Name() +
                              "\" refused; a mass must be above 0");
        return;
    }
    mass = value;
    if (link.world && link.body) {
        link.world->BodySettingsChanged(*this);
    }
}

void Rigidbody::SetDrag(float value) {
    drag = value < 0.f ? 0.f : value;
    if (link.world && link.body) {
        link.world->BodySettingsChanged(*this);
    }
}

void Rigidbody::SetAngularDrag(float value) {
    angularDrag = value < 0.f ? 0.f : value;
    if (link.world && link.body) {
        link.world->BodySettingsChanged(*this);
    }
}

void Rigidbody::SetUseGravity(bool value) {
    if (useGravity == value) {
        return;
    }
    useGravity = value;
    if (link.world && link.body) {
        link.world->BodySettingsChanged(*this);
    }
}

void Rigidbody::SetIsKinematic(bool value) {
    if (isKinematic == value) {
        return;
    }
    isKinematic = value;
    if (link.world && link.body) {
        // Switching between kinematic and dynamic needs a rebuild, whereas the other settings are
        // changed in place. The early return above spares that work when the value is the same.
        link.world->RebuildBody(*this);
    }
}

void Rigidbody::SetConstraints(RigidbodyConstraints value) {
    constraints = value;
    // Velocity set before the Bullet body exists was masked with the old constraints, so it is
    // masked again here; otherwise motion along a newly frozen axis would stay in the pending
    // values.
    link.pendingVelocity = MaskLinear(link.pendingVelocity, constraints);
    link.pendingAngularVelocity = MaskAngular(link.pendingAngularVelocity, constraints);
    if (link.world && link.body) {
        link.world->BodySettingsChanged(*this);
    }
}

void Rigidbody::SetSleepThreshold(float value) {
    sleepThreshold = value < 0.f ? 0.f : value;
    if (btRigidBody* rb = link.body ? link.body->Body() : nullptr) {
        rb->setSleepingThresholds(sleepThreshold, sleepThreshold);
        // With a threshold of 0 no speed counts as slow enough to fall asleep, but that does not
        // rouse a body already sleeping, so it is woken here.
        if (sleepThreshold == 0.f) {
            rb->activate(true);
        }
    }
}

Vector3 Rigidbody::Velocity() const {
    if (btRigidBody* rb = link.body ? link.body->Body() : nullptr) {
        return Detail::FromBullet(rb->getLinearVelocity());
    }
    return link.pendingVelocity;
}

void Rigidbody::SetVelocity(const Vector3& velocity) {
    const Vector3 masked = MaskLinear(velocity, constraints);
    if (btRigidBody* rb = link.body ? link.body->Body() : nullptr) {
        // Once built, a kinematic body ignores the velocity given here; it is moved through its
        // pose instead.
        if (!isKinematic) {
            rb->setLinearVelocity(Detail::ToBullet(masked));
            // Setting zero velocity leaves a sleeping body asleep; any other velocity must wake
            // it, since Bullet does not move sleeping bodies.
            if (masked != Math::kZero) {
                rb->activate(true);
            }
        }
        return;
    }
    link.pendingVelocity = masked;
}

Vector3 Rigidbody::AngularVelocity() const {
    if (btRigidBody* rb = link.body ? link.body->Body() : nullptr) {
        return Detail::FromBullet(rb->getAngularVelocity());
    }
    return link.pendingAngularVelocity;
}

void Rigidbody::SetAngularVelocity(const Vector3& angularVelocity) {
    const Vector3 masked = MaskAngular(angularVelocity, constraints);
    if (btRigidBody* rb = link.body ? link.body->Body() : nullptr) {
        if (!isKinematic) {
            rb->setAngularVelocity(Detail::ToBullet(masked));
            if (masked != Math::kZero) {
                rb->activate(true);
            }
        }
        return;
    }
    link.pendingAngularVelocity = masked;
}

bool Rigidbody::IsSleeping() const {
    if (btRigidBody* rb = link.body ? link.body->Body() : nullptr) {
        return !rb->isActive();
    }
    return false;
}

void Rigidbody::Sleep() {
    // Sleep has no pending counterpart, so a waiting body is built first; otherwise the request
    // would be lost.
    BuildIfWaiting();
    if (btRigidBody* rb = link.body ? link.body->Body() : nullptr) {
        if (!isKinematic) {
            rb->setLinearVelocity(btVector3(0, 0, 0));
            rb->setAngularVelocity(btVector3(0, 0, 0));
            rb->setActivationState(ISLAND_SLEEPING);
        }
    }
}

void Rigidbody::WakeUp() {
    if (btRigidBody* rb = link.body ? link.body->Body() : nullptr) {
        rb->activate(true);
    }
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    btRigidBody* rb = link.body ? link.body->Body() : nullptr;
    if (isKinematic) {
        return;
    }
    switch (mode) {
    case ForceMode::Force:
    case ForceMode::Acceleration: {
        // Acceleration is turned into a force with the mass at the time of the call: 3 m/s² on 2
        // kg adds 6 N. A later mass change does not rescale what is already pending.
        const Vector3 f = mode == ForceMode::Force ? force : force * mass;
        if (rb) {
            rb->applyCentralForce(Detail::ToBullet(f));
            rb->activate(true);
        } else {
            link.pendingForce += f;
        }
        break;
    }
    case ForceMode::Impulse:
    case ForceMode::VelocityChange: {
        const Vector3 dv = mode == ForceMode::VelocityChange ? force : force / mass;
        // Going through the getter and setter covers built and waiting bodies alike, applies the
        // frozen axes and wakes the body. Successive calls add up: an impulse of 6 on 2 kg raises
        // the velocity by 3 each time.
        SetVelocity(Velocity() + dv);
        break;
    }
    }
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    BuildIfWaiting(); // the inertia is the built body's
    btRigidBody* rb = link.body ? link.body->Body() : nullptr;
    if (isKinematic) {
        return;
    }
    switch (mode) {
    case ForceMode::Force:
        if (rb) {
            rb->applyTorque(Detail::ToBullet(torque));
            rb->activate(true);
        } else {
            link.pendingTorque += torque;
        }
        break;
    case ForceMode::Acceleration:
        if (rb) {
            // Scaled by the inertia so that the angular acceleration is what was asked for.
            const btVector3 local = rb->getWorldTransform().getBasis().transpose() * Detail::ToBullet(torque);
            const btVector3 inertia = rb->getInvInertiaDiagLocal();
            // Bullet keeps the inverse inertia in body axes, so dividing by it multiplies by the
            // inertia: an inverse of 0.5 and a requested 3 rad/s² give a torque of 6. An inverse
            // of 0 marks an axis that cannot turn, and gets no torque instead of a division by
            // zero.
            btVector3 scaled(inertia.x() > 0 ? local.x() / inertia.x() : 0,
                             inertia.y() > 0 ? local.y() / inertia.y() : 0,
                             inertia.z() > 0 ? local.z() / inertia.z() : 0);
            // The torque was scaled in body axes, while `applyTorque` expects world axes, hence
            // the rotation back.
            rb->applyTorque(rb->getWorldTransform().getBasis() * scaled);
            rb->activate(true);
        }
        break;
    case ForceMode::Impulse:
        if (rb) {
            rb->applyTorqueImpulse(Detail::ToBullet(torque));
            rb->activate(true);
        }
        break;
    case ForceMode::VelocityChange:
        SetAngularVelocity(AngularVelocity() + torque);
        break;
    }
}

void Rigidbody::MovePosition(const Vector3& position) {
    // Tests the record, not the Bullet body, so a target can also be left while the build is
    // waiting. A second call before the target is used replaces the first.
    if (link.body) {
        link.body->hasTargetPosition = true;
        link.body->targetPosition = position;
    } else {
        Transform().SetPosition(position);
    }
}

void Rigidbody::MoveRotation(const Quaternion& rotation) {
    if (link.body) {
        link.body->hasTargetRotation = true;
        // Normalized because a rotation of other than unit length would distort whatever is
        // computed from it.
        link.body->targetRotation = glm::normalize(rotation);
    } else {
        Transform().SetRotation(rotation);
    }
}

Vector3 Rigidbody::Position() const {
    // Reads Bullet's own transform, so a target left by `MovePosition` does not show here until
    // the simulation has applied it.
    if (btRigidBody* rb = link.body ? link.body->Body() : nullptr) {
        return Detail::FromBullet(rb->getWorldTransform().getOrigin());
    }
    return Transform().Position();
}

Quaternion Rigidbody::Rotation() const {
    if (btRigidBody* rb = link.body ? link.body->Body() : nullptr) {
        return Detail::FromBullet(rb->getWorldTransform().getRotation());
    }
    return Transform().Rotation();
}

} // namespace Engine
