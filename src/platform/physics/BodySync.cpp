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

void SyncRigid(PhysicsBody& r, bool moved) {
    if (r.rigidbody->IsKinematic()) {
        SyncKinematic(r, moved, r.syncedPosition, r.syncedRotation);
    } else {
        SyncDynamic(r, moved, r.syncedPosition, r.syncedRotation);
    }
}

} // namespace

void SyncToSimulation(BodyRegistry& registry, btDiscreteDynamicsWorld& world) {
    for (const auto& owned : registry.Records()) {
        PhysicsBody& r = *owned;
        if (!r.object) {
            continue; // a rigid body without colliders yet, waiting for its build
        }
        const Engine::Transform& transform = *r.transform;
        // Only a changed chain of local poses can have moved the object.
        const PoseCache::Change change = r.pose.Compare(transform);
        // A move to a target starts from the synced pose; so does the comparison below.
        const bool needsSynced =
            change != PoseCache::Change::None || r.hasTargetPosition || r.hasTargetRotation;
        if (r.kind == BodyKind::Rigid && r.syncedFromWriteBack && needsSynced) {
            r.syncedPosition = r.pose.CommittedPosition();
            r.syncedRotation = r.pose.CommittedRotation();
            r.syncedFromWriteBack = false;
        }
        if (change == PoseCache::Change::None) {
            if (r.kind == BodyKind::Rigid) {
                SyncRigid(r, false);
            }
            continue;
        }
        if (change == PoseCache::Change::Parents) {
            r.pose.RecordParents(transform);
        }
        if (r.kind == BodyKind::Rigid) {
            const Vector3 position = r.pose.Position(transform);
            const Quaternion rotation = r.pose.Rotation(transform);
            const bool moved = !SameBits(position, r.syncedPosition) || !SameBits(rotation, r.syncedRotation);
            r.syncedPosition = position;
            r.syncedRotation = rotation;
            r.pose.Commit(transform);
            SyncRigid(r, moved);
            continue;
        }
        // Scenery and triggers follow their objects; placing one where it already is changes nothing.
        const Quaternion rotation = r.pose.Rotation(transform);
        const Vector3 center = r.pose.TransformPoint(transform, r.collider->Center()); // its WorldCenter
        r.pose.Commit(transform);
        r.object->setWorldTransform(MakeTransform(center, rotation));
        // Bullet refreshes the bounds of every active object (triggers are never deactivated) as
        // its step begins; only an inactive one needs it here.
        if (!r.object->isActive()) {
            world.updateSingleAabb(r.object.get());
        }
    }
}

void WriteBack(BodyRegistry& registry) {
    for (PhysicsBody* r : registry.RigidOrder()) {
        if (!r->Body()) {
            continue;
        }
        Engine::Transform& transform = *r->transform;
        const btRigidBody& body = *r->Body();
        if (r->rigidbody->IsKinematic()) {
            if (!r->hasTargetPosition && !r->hasTargetRotation) {
                continue;
            }
            r->pose.Check(transform); // a parent body may have been written just before
            const btTransform& pose = static_cast<KinematicMotionState&>(*r->motionState).pose;
            r->pose.SetWorldPose(transform, FromBullet(pose.getOrigin()), FromBullet(pose.getRotation()));
        } else {
            if (!body.isActive() && !r->activeBeforeStep) {
                continue; // asleep before and after: it did not move
            }
            r->pose.Check(transform); // a parent body may have been written just before
            const btTransform& pose = body.getWorldTransform();
            r->pose.SetWorldPose(transform, FromBullet(pose.getOrigin()), FromBullet(pose.getRotation()));
        }
        r->hasTargetPosition = false;
        r->hasTargetRotation = false;
        // What the Transform reads back (rounded through its parents) is what counts as unchanged; it is
        // read from the kept pose only if the chain changes before the next step.
        r->pose.Commit(transform);
        r->syncedFromWriteBack = true;
    }
}

} // namespace Engine::Detail
