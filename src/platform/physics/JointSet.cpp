/*
 * Keeps a record for each registered character joint and turns it into a Bullet cone-twist
 * constraint once its bodies are available. Add only files the record; ConnectPending later tries
 * the unconnected ones, and Disconnect returns a record to that waiting state. The pending count
 * must match the records without a constraint, because ConnectPending does nothing when it is
 * zero. The Bullet world refers to the constraints but the records own them, so each is taken out
 * of the world before it is freed.
 */
#include "platform/physics/JointSet.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"

#include <algorithm>
#include <cmath>

namespace Engine::Detail {

JointSet::JointSet(Runtime& r, btDiscreteDynamicsWorld& w)
    : runtime(r)
    , world(w) {}

JointSet::~JointSet() {
    for (auto& joint : joints) {
        if (joint->constraint) {
            world.removeConstraint(joint->constraint.get());
        }
        if (joint->joint) {
            // The component can outlive this set, so its link is cleared rather than left pointing
            // at a freed record.
            JointLink& link = LinkOf(*joint->joint);
            link.joint = nullptr;
            link.world = nullptr;
        }
    }
    joints.clear();
}

void JointSet::Add(PhysicsWorld& owner, CharacterJoint& joint) {
    JointLink& link = LinkOf(joint);
    // A set world pointer marks the joint as registered, so a second Add makes no duplicate record
    // and leaves the count alone.
    if (link.world) {
        return;
    }
    link.world = &owner;
    // Records are allocated one by one so that their addresses, which the links keep, survive
    // growth of the vector.
    auto created = std::make_unique<PhysicsJoint>();
    created->joint = &joint;
    joints.push_back(std::move(created));
    ++pending;
}

void JointSet::Remove(CharacterJoint& joint) {
    auto it = std::find_if(joints.begin(), joints.end(), [&](const auto& j) { return j->joint == &joint; });
    if (it != joints.end()) {
        if ((*it)->constraint) {
            Disconnect(**it);
        }
        // Disconnect has just raised the count for a connected joint, so this one decrement suits
        // both cases. With one other joint waiting, removing a connected joint goes 1, 2, 1.
        --pending;
        joints.erase(it);
    }
    JointLink& link = LinkOf(joint);
    link.joint = nullptr;
    link.world = nullptr;
}

void JointSet::DisconnectBody(const btRigidBody& body) {
    for (auto& joint : joints) {
        if (joint->constraint &&
            (&joint->constraint->getRigidBodyA() == &body || &joint->constraint->getRigidBodyB() == &body)) {
            Disconnect(*joint);
        }
    }
}

void JointSet::ConnectPending() {
    if (pending == 0) {
        return;
    }
    for (std::size_t i = 0; i < joints.size(); ++i) {
        TryConnect(*joints[i]);
    }
}

std::size_t JointSet::ConnectedCount() const {
    std::size_t connected = 0;
    for (const auto& joint : joints) {
        connected += joint->constraint ? 1u : 0u;
    }
    return connected;
}

void JointSet::TryConnect(PhysicsJoint& j) {
    CharacterJoint& joint = *j.joint;
    JointLink& link = LinkOf(joint);
    if (j.constraint || link.broken) {
        return;
    }
    Rigidbody* own = joint.GetComponent<Rigidbody>();
    // Returning without marking anything leaves the joint pending, so the next ConnectPending
    // tries again.
    if (!own || !LinkOf(*own).body) {
        return;
    }
    Rigidbody* other = joint.connectedBody.Get();
    if (other && !LinkOf(*other).body) {
        return;
    }
    if (other == own) {
        runtime.Log().Error("CharacterJoint on \"" + joint.SceneObject().Name() +
                            "\": connected to its own body; the joint was not made");
        // Marking the joint broken stops later attempts, so the error is not logged again at every
        // step.
        link.broken = true;
        return;
    }
    btRigidBody& bodyA = *LinkOf(*own).body->Body();

    // The joint frame in A's body space: twist along `axis`, first swing about `swingAxis`.
    const Vector3 x = Math::Normalize(joint.axis) == Math::kZero ? Math::kRight : Math::Normalize(joint.axis);
    // Removes the part of the swing axis that lies along x. For x = (1, 0, 0) and a swing axis of
    // (1, 1, 0), (0, 1, 0) remains.
    Vector3 z = Math::Normalize(joint.swingAxis - x * Math::Dot(joint.swingAxis, x));
    // A swing axis that is zero or parallel to the twist axis leaves nothing, so a perpendicular
    // is made from up, or from right when x is itself close to vertical.
    if (z == Math::kZero) {
        z = Math::Normalize(Math::Cross(x, std::abs(x.y) < 0.9f ? Math::kUp : Math::kRight));
    }
    const Vector3 y = Math::Cross(z, x);
    // The constructor takes rows, so listing the components this way puts the joint's x, y and z
    // axes in the columns.
    const btMatrix3x3 basis(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
    // Bullet's body transform has no scale, so the object's scale is applied to the anchor here.
    const Vector3 anchor = joint.anchor * own->Transform().LossyScale();
    const btTransform rest(basis, ToBullet(anchor));
    // Bullet's twist limit is symmetric: turn A's frame to the middle of the asked range.
    const float low = joint.lowTwistLimit * Math::kDegToRad;
    const float high = joint.highTwistLimit * Math::kDegToRad;
    // Limits of -20 and 70 degrees give a middle of 25 and a span of 45 either side. Reversed
    // limits give a span of 0.
    const float middle = 0.5f * (low + high);
    const float twistSpan = std::max(0.f, 0.5f * (high - low));
    btTransform frameA = rest;
    frameA.setBasis(rest.getBasis() * btMatrix3x3(btQuaternion(btVector3(1, 0, 0), middle)));
    const float swing1 = std::max(0.f, joint.swing1Limit) * Math::kDegToRad;
    const float swing2 = std::max(0.f, joint.swing2Limit) * Math::kDegToRad;

    if (other) {
        btRigidBody& bodyB = *LinkOf(*other).body->Body();
        // Expresses A's unturned rest frame in B's space, so the anchors coincide at the present
        // pose and only A's frame carries the twist offset.
        const btTransform frameB = bodyB.getWorldTransform().inverse() * bodyA.getWorldTransform() * rest;
        j.constraint = std::make_unique<btConeTwistConstraint>(bodyA, bodyB, frameA, frameB);
    } else {
        // Bullet's one-body form pins the joint to the world origin; pin it where it is instead.
        const btTransform frameB = bodyA.getWorldTransform() * rest;
        j.constraint =
            std::make_unique<btConeTwistConstraint>(bodyA, btTypedConstraint::getFixedBody(), frameA, frameB);
    }
    j.constraint->setLimit(swing1, swing2, twistSpan);
    // Bullet's flag says whether to disable collisions between the linked bodies, hence the
    // negation.
    world.addConstraint(j.constraint.get(), !joint.enableCollision);
    link.joint = &j;
    if (pending > 0) {
        --pending;
    }
}

void JointSet::Disconnect(PhysicsJoint& j) {
    if (!j.constraint) {
        return;
    }
    world.removeConstraint(j.constraint.get());
    // Wakes both bodies, since a sleeping one would stay where the joint had held it. This needs
    // the constraint's body references, so it comes before the reset.
    j.constraint->getRigidBodyA().activate(true);
    j.constraint->getRigidBodyB().activate(true);
    j.constraint.reset();
    if (j.joint) {
        LinkOf(*j.joint).joint = nullptr;
    }
    ++pending;
}

} // namespace Engine::Detail
