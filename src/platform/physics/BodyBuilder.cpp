/*
 * Translates a Rigidbody's settings and colliders into a Bullet body held by its PhysicsBody
 * record. BuildRigidBody makes the shape, mass and inertia, creates the body or updates the
 * existing one, then applies the remaining settings and any force stored while there was no body
 * to take it. ApplyBodySettings is the lighter path for a body already built and reuses the shape
 * kept in the record. Both go through ApplySettings, so flags, damping and frozen axes come out
 * the same either way.
 */
#include "platform/physics/BodyBuilder.h"

#include "platform/core/Transform.h"
#include "platform/physics/BodyShapes.h"
#include "platform/physics/PhysicsBody.h"

#include <algorithm>
#include <cmath>

namespace Engine::Detail {

namespace {

/// Bullet's damping d keeps (1 − d)^dt of the velocity per step; drag keeps 1 / (1 + drag·dt).
float BulletDamping(float drag, float dt) {
    if (drag <= 0.f || dt <= 0.f) {
        return 0.f;
    }
    // Raising to 1 / dt cancels Bullet's own power of dt. With drag 1 and dt 0.02 a step should
    // keep 1 / 1.02 ≈ 0.980; to the 50th power that is about 0.372, so the damping is about 0.628.
    const float keep = std::pow(1.f / (1.f + drag * dt), 1.f / dt);
    return std::clamp(1.f - keep, 0.f, 1.f);
}

btRigidBody& CreateBody(PhysicsBody& r, btCollisionShape* shape, btScalar mass, const btVector3& inertia) {
    Rigidbody& rb = *r.rigidbody;
    BodyLink& link = LinkOf(rb);
    const bool kinematic = rb.IsKinematic();
    const Engine::Transform& transform = rb.Transform();
    const btTransform pose = MakeTransform(transform.Position(), transform.Rotation());
    // Only kinematic bodies get a motion state. Its pose is set first because the btRigidBody
    // constructor reads the start transform from it; without one, Bullet uses
    // m_startWorldTransform.
    if (kinematic) {
        auto state = std::make_unique<KinematicMotionState>();
        state->pose = pose;
        r.motionState = std::move(state);
    }
    btRigidBody::btRigidBodyConstructionInfo info(mass, kinematic ? r.motionState.get() : nullptr, shape,
                                                  inertia);
    info.m_startWorldTransform = pose;
    auto created = std::make_unique<btRigidBody>(info);
    btRigidBody& body = *created;
    r.object = std::move(created);
    // Leads from a Bullet object back to its record.
    body.setUserPointer(&r);
    body.setLinearVelocity(ToBullet(link.pendingVelocity));
    body.setAngularVelocity(ToBullet(link.pendingAngularVelocity));
    // Cleared once handed over, so that a later creation does not apply the same velocity again.
    link.pendingVelocity = Math::kZero;
    link.pendingAngularVelocity = Math::kZero;
    r.syncedPosition = transform.Position();
    r.syncedRotation = transform.Rotation();
    return body;
}

void UpdateBody(PhysicsBody& r, btRigidBody& body, btCollisionShape* shape, btScalar mass,
                const btVector3& inertia) {
    const bool kinematic = r.rigidbody->IsKinematic();
    body.setCollisionShape(shape);
    body.setMassProps(mass, inertia);
    // The new motion state starts at the body's present pose, because setMotionState copies the
    // state's transform into the body and would otherwise move it.
    if (kinematic && !r.motionState) {
        auto state = std::make_unique<KinematicMotionState>();
        state->pose = body.getWorldTransform();
        r.motionState = std::move(state);
    }
    body.setMotionState(kinematic ? r.motionState.get() : nullptr);
    // Freed only after the body has let go of it above; the other order would leave Bullet with a
    // dangling pointer.
    if (!kinematic) {
        r.motionState.reset();
    }
}

/// The settings that are not the shape or the mass: kind flags, gravity, drag, sleep, frozen axes.
void ApplySettings(btRigidBody& body, const Rigidbody& rb, float dt) {
    const bool kinematic = rb.IsKinematic();
    // Only the kinematic bit is replaced; the other collision flags, such as the static one
    // setMassProps keeps for zero mass, pass through.
    int flags = body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (kinematic) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
    }
    body.setCollisionFlags(flags);
    int rigidFlags = body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY;
    // The flag stops the world from giving its gravity to the body when it enters; the zero clears
    // what the body took earlier.
    if (!rb.UseGravity()) {
        rigidFlags |= BT_DISABLE_WORLD_GRAVITY;
        body.setGravity(btVector3(0, 0, 0));
    }
    body.setFlags(rigidFlags);
    body.setDamping(BulletDamping(rb.Drag(), dt), BulletDamping(rb.AngularDrag(), dt));
    body.setSleepingThresholds(rb.SleepThreshold(), rb.SleepThreshold());
    const RigidbodyConstraints c = rb.Constraints();
    body.setLinearFactor(btVector3(HasAll(c, RigidbodyConstraints::FreezePositionX) ? 0.f : 1.f,
                                   HasAll(c, RigidbodyConstraints::FreezePositionY) ? 0.f : 1.f,
                                   HasAll(c, RigidbodyConstraints::FreezePositionZ) ? 0.f : 1.f));
    body.setAngularFactor(btVector3(HasAll(c, RigidbodyConstraints::FreezeRotationX) ? 0.f : 1.f,
                                    HasAll(c, RigidbodyConstraints::FreezeRotationY) ? 0.f : 1.f,
                                    HasAll(c, RigidbodyConstraints::FreezeRotationZ) ? 0.f : 1.f));
    // A frozen axis keeps no velocity along it.
    body.setLinearVelocity(body.getLinearVelocity() * body.getLinearFactor());
    body.setAngularVelocity(body.getAngularVelocity() * body.getAngularFactor());
    // setActivationState does not move a body out of DISABLE_DEACTIVATION, so one that stops being
    // kinematic has to be forced back to active, or it would never sleep.
    if (kinematic) {
        body.setActivationState(DISABLE_DEACTIVATION);
    } else if (body.getActivationState() == DISABLE_DEACTIVATION) {
        body.forceActivationState(ACTIVE_TAG);
    }
}

// Must follow ApplySettings: Bullet multiplies forces and torques by the body's linear and angular
// factors as they are added, which is how frozen axes drop out.
void ApplyPendingForces(btRigidBody& body, BodyLink& link) {
    if (link.pendingForce != Math::kZero) {
        body.applyCentralForce(ToBullet(link.pendingForce));
        link.pendingForce = Math::kZero;
    }
    if (link.pendingTorque != Math::kZero) {
        body.applyTorque(ToBullet(link.pendingTorque));
        link.pendingTorque = Math::kZero;
    }
}

btVector3 Inertia(const PhysicsBody& r, const btCollisionShape& shape, btScalar mass) {
    btVector3 inertia(0, 0, 0);
    if (r.rigidbody->IsKinematic()) {
        return inertia;
    }
    // Bullet treats zero inertia as impossible to turn, so a body without colliders gets 0.1 per
    // unit of mass on each axis: mass 2 gives 0.2.
    if (r.colliders.empty()) {
        return btVector3(0.1f, 0.1f, 0.1f) * mass;
    }
    shape.calculateLocalInertia(mass, inertia);
    return inertia;
}

} // namespace

void BuildRigidBody(PhysicsBody& r, float dt) {
    Rigidbody& rb = *r.rigidbody;
    BodyShape shape = MakeBodyShape(rb, r.colliders);
    // Bullet takes zero mass to mean that forces cannot move the body, which is what a kinematic
    // one needs.
    const btScalar mass = rb.IsKinematic() ? 0.f : rb.Mass();
    const btVector3 inertia = Inertia(r, *shape.shape, mass);

    btRigidBody* body = r.Body();
    if (!body) {
        body = &CreateBody(r, shape.shape, mass, inertia);
    } else {
        UpdateBody(r, *body, shape.shape, mass, inertia);
    }
    ApplySettings(*body, rb, dt);
    ApplyPendingForces(*body, LinkOf(rb));

    // The old shapes go only once the body no longer refers to them.
    std::swap(r.shapes, shape.owned);
    // Kept for ApplyBodySettings, which computes inertia from it without making the shape again.
    r.shape = shape.shape;
}

// Needs a body and shape from an earlier BuildRigidBody, as both are dereferenced unchecked. Mass
// comes before gravity because Bullet stores gravity as a force, using the mass it has at that
// moment.
void ApplyBodySettings(PhysicsBody& r, float dt, const btVector3& gravity) {
    btRigidBody& body = *r.Body();
    const Rigidbody& rb = *r.rigidbody;
    if (!rb.IsKinematic()) {
        body.setMassProps(rb.Mass(), Inertia(r, *r.shape, rb.Mass()));
        body.updateInertiaTensor();
    }
    if (rb.UseGravity()) {
        body.setGravity(gravity); // the world gives its gravity only as a body enters it
    }
    ApplySettings(body, rb, dt);
    // A sleeping body would not respond to its new settings until something else woke it.
    body.activate(true);
}

} // namespace Engine::Detail
