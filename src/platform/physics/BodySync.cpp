#include "platform/physics/BodySync.h"

#include "platform/core/Transform.h"
#include "platform/physics/BodyRegistry.h"

namespace Engine::Detail {

namespace {

bool SameBits(const Vector3& a, const Vector3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
bool SameBits(const Quaternion& a, const Quaternion& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

void SyncKinematic(PhysicsBody& r, bool moved, const Vector3& position, const Quaternion& rotation) {
    auto& state = static_cast<KinematicMotionState&>(*r.motionState);
    if (moved) {
        state.pose = MakeTransform(position, rotation);
    }
    if (r.hasTargetPosition) {
        state.pose.setOrigin(ToBullet(r.targetPosition));
    }
    if (r.hasTargetRotation) {
        state.pose.setRotation(ToBullet(r.targetRotation));
    }
}

void SyncDynamic(PhysicsBody& r, bool moved, const Vector3& position, const Quaternion& rotation) {
    btRigidBody& body = *r.Body();
    if (moved || r.hasTargetPosition || r.hasTargetRotation) {
        btTransform pose = MakeTransform(position, rotation);
        if (r.hasTargetPosition) {
            pose.setOrigin(ToBullet(r.targetPosition));
        }
        if (r.hasTargetRotation) {
            pose.setRotation(ToBullet(r.targetRotation));
        }
        body.setWorldTransform(pose);
        body.setInterpolationWorldTransform(pose);
        body.activate(true);
    }
    r.velocityBeforeStep = body.getLinearVelocity();
    r.activeBeforeStep = body.isActive();
}

} // namespace

void SyncToSimulation(BodyRegistry& registry, btDiscreteDynamicsWorld& world) {
    for (const auto& owned : registry.Records()) {
        PhysicsBody& r = *owned;
        const Engine::Transform& transform =
            r.kind == BodyKind::Rigid ? r.rigidbody->Transform() : r.collider->Transform();
        const Vector3 position = transform.Position();
        const Quaternion rotation = transform.Rotation();
        const bool moved = !SameBits(position, r.syncedPosition) || !SameBits(rotation, r.syncedRotation);
        if (moved) {
            r.syncedPosition = position;
            r.syncedRotation = rotation;
        }
        switch (r.kind) {
        case BodyKind::Rigid:
            if (r.rigidbody->IsKinematic()) {
                SyncKinematic(r, moved, position, rotation);
            } else {
                SyncDynamic(r, moved, position, rotation);
            }
            break;
        case BodyKind::Static:
        case BodyKind::Trigger:
            if (moved) {
                r.object->setWorldTransform(MakeTransform(r.collider->WorldCenter(), rotation));
                world.updateSingleAabb(r.object.get());
            }
            break;
        }
    }
}

void WriteBack(BodyRegistry& registry) {
    for (PhysicsBody* r : registry.RigidOrder()) {
        const btRigidBody& body = *r->Body();
        Engine::Transform& transform = r->rigidbody->Transform();
        if (r->rigidbody->IsKinematic()) {
            if (!r->hasTargetPosition && !r->hasTargetRotation) {
                continue;
            }
            const btTransform& pose = static_cast<KinematicMotionState&>(*r->motionState).pose;
            transform.SetPosition(FromBullet(pose.getOrigin()));
            transform.SetRotation(FromBullet(pose.getRotation()));
        } else {
            if (!body.isActive() && !r->activeBeforeStep) {
                continue; // asleep before and after: it did not move
            }
            const btTransform& pose = body.getWorldTransform();
            transform.SetPosition(FromBullet(pose.getOrigin()));
            transform.SetRotation(FromBullet(pose.getRotation()));
        }
        r->hasTargetPosition = false;
        r->hasTargetRotation = false;
        // What the Transform reads back (rounded through its parents) is what counts as unchanged.
        r->syncedPosition = transform.Position();
        r->syncedRotation = transform.Rotation();
    }
}

} // namespace Engine::Detail
