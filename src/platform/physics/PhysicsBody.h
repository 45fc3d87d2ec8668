#pragma once

// The world's records behind the components: internal to the physics library (it includes Bullet).

#include "platform/math/Math.h"
#include "platform/physics/CharacterJoint.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsLinks.h"
#include "platform/physics/PoseCache.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/TriggerMemo.h"

#include <btBulletDynamicsCommon.h>

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <cstdint>
#include <memory>
#include <vector>

namespace Engine::Detail {

/// The key to the components' links: only the world's files make one.
struct PhysicsKey {
    explicit PhysicsKey() = default;
};

inline ColliderLink& LinkOf(Collider& collider) {
    return collider.Link(PhysicsKey{});
}
inline const ColliderLink& LinkOf(const Collider& collider) {
    return collider.Link(PhysicsKey{});
}
inline BodyLink& LinkOf(Rigidbody& body) {
    return body.Link(PhysicsKey{});
}
inline JointLink& LinkOf(CharacterJoint& joint) {
    return joint.Link(PhysicsKey{});
}

enum class BodyKind {
    Rigid,   // a Rigidbody (dynamic or kinematic) with the solid colliders under it
    Static,  // one solid collider without a rigid body
    Trigger, // one trigger collider (a ghost object that follows its object)
};

/// One Bullet collision object and what it stands for.
struct PhysicsBody {
    BodyKind kind = BodyKind::Static;
    Rigidbody* rigidbody = nullptr;                        // Rigid
    Collider* collider = nullptr;                          // Static, Trigger
    Engine::Transform* transform = nullptr;                // the Transform the record follows
    Rigidbody* attachedTo = nullptr;                       // Trigger: the body it moves with, if any
    std::vector<Collider*> colliders;                      // Rigid: compound child i is colliders[i]
    std::vector<std::unique_ptr<btCollisionShape>> shapes; // owned shapes (children first)
    btCollisionShape* shape = nullptr;                     // the shape the object uses
    std::unique_ptr<btMotionState> motionState;            // kinematic bodies
    std::unique_ptr<btCollisionObject> object;
    std::size_t slot = 0; // index in the world's list
    // Rigid: the Bullet body waits to be (re)built from the component's settings and colliders; the
    // build runs once, before the next step or query, however many changes came in between.
    bool needsBuild = false;
    // Collision layers: the bits of its colliders' layers, and the layers those meet (set as it
    // enters the broad phase; the world's pair filter reads them).
    std::uint32_t layers = 1u;
    std::uint32_t meets = ~0u;

    // The Transform's change counters and world pose as physics last saw or wrote them.
    PoseCache pose;
    // Rigid: the Transform's world pose as physics last saw or wrote it; a difference means game code
    // moved it (a teleport).
    Vector3 syncedPosition{0.f, 0.f, 0.f};
    Quaternion syncedRotation{1.f, 0.f, 0.f, 0.f};
    // Rigid: the synced pose is the one last written back, still to be read from `pose` (it is read
    // only when the Transform's chain changes).
    bool syncedFromWriteBack = false;
    // Kinematic targets from MovePosition/MoveRotation, used by the next step.
    bool hasTargetPosition = false;
    bool hasTargetRotation = false;
    Vector3 targetPosition{0.f, 0.f, 0.f};
    Quaternion targetRotation{1.f, 0.f, 0.f, 0.f};
    btVector3 velocityBeforeStep{0, 0, 0};
    bool activeBeforeStep = false;
    // Trigger: the last pass's measurements of the shapes near it.
    TriggerMemo triggerMemo;

    btRigidBody* Body() const {
        return kind == BodyKind::Rigid ? static_cast<btRigidBody*>(object.get()) : nullptr;
    }
};

/// One cone-twist constraint and the joint component it stands for.
struct PhysicsJoint {
    CharacterJoint* joint = nullptr;
    std::unique_ptr<btConeTwistConstraint> constraint;
};

inline btVector3 ToBullet(const Vector3& v) {
    return btVector3(v.x, v.y, v.z);
}
inline btQuaternion ToBullet(const Quaternion& q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline Vector3 FromBullet(const btVector3& v) {
    return Vector3(v.x(), v.y(), v.z());
}
inline Quaternion FromBullet(const btQuaternion& q) {
    return Quaternion(q.w(), q.x(), q.y(), q.z());
}
inline btTransform MakeTransform(const Vector3& position, const Quaternion& rotation) {
    return btTransform(ToBullet(rotation), ToBullet(position));
}

/// A kinematic body reads its pose for the coming step from here; Bullet derives its velocity.
struct KinematicMotionState final : btMotionState {
    btTransform pose = btTransform::getIdentity();
    void getWorldTransform(btTransform& worldTrans) const override { worldTrans = pose; }
    void setWorldTransform(const btTransform&) override {}
};

} // namespace Engine::Detail
