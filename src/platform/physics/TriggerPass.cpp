#include "platform/physics/TriggerPass.h"

#include "platform/physics/BodyRegistry.h"
#include "platform/physics/ContactRecorder.h"
#include "platform/physics/ConvexDistance.h"

namespace Engine::Detail {

namespace {

/// The trigger against each collider of the record `other` near it. A collider whose bounds miss the
/// trigger's is not measured: the bounds hold the whole shape, so it cannot overlap.
void TestAgainst(Collider& trigger, Rigidbody* triggerBody, const btConvexShape& triggerShape,
                 const btTransform& triggerPose, const btVector3& triggerMin, const btVector3& triggerMax,
                 const PhysicsBody& other, ContactRecorder& contacts) {
    const btCollisionObject& object = *other.object;
    const btCollisionShape& shape = *object.getCollisionShape();
    auto test = [&](Collider& collider, const btCollisionShape& childShape, const btTransform& childPose) {
        if (!childShape.isConvex() || &collider == &trigger) {
            return;
        }
        Rigidbody* otherBody = BodyRegistry::AttachedOf(collider);
        if ((!triggerBody && !otherBody) || triggerBody == otherBody) {
            return;
        }
        btVector3 childMin;
        btVector3 childMax;
        childShape.getAabb(childPose, childMin, childMax);
        if (!TestAabbAgainstAabb2(triggerMin, triggerMax, childMin, childMax)) {
            return;
        }
        const auto distance = ConvexDistance(triggerShape, triggerPose,
                                             static_cast<const btConvexShape&>(childShape), childPose);
        if (distance && *distance <= 0.f) {
            contacts.RecordTriggerOverlap(trigger, collider, *distance);
        }
    };
    if (shape.isCompound()) {
        const auto& compound = static_cast<const btCompoundShape&>(shape);
        for (int i = 0; i < compound.getNumChildShapes(); ++i) {
            if (Collider* collider = BodyRegistry::ColliderOf(other, i)) {
                test(*collider, *compound.getChildShape(i),
                     object.getWorldTransform() * compound.getChildTransform(i));
            }
        }
    } else if (Collider* collider = BodyRegistry::ColliderOf(other, -1)) {
        test(*collider, shape, object.getWorldTransform());
    }
}

} // namespace

void RecordTriggerOverlaps(const BodyRegistry& registry, ContactRecorder& contacts) {
    for (const PhysicsBody* trigger : registry.Triggers()) {
        const PhysicsBody& r = *trigger;
        if (!r.shape->isConvex()) {
            continue;
        }
        const auto& ghost = static_cast<const btPairCachingGhostObject&>(*r.object);
        const auto& shape = static_cast<const btConvexShape&>(*r.shape);
        Rigidbody* triggerBody = BodyRegistry::AttachedOf(*r.collider);
        btVector3 triggerMin;
        btVector3 triggerMax;
        shape.getAabb(ghost.getWorldTransform(), triggerMin, triggerMax);
        for (int i = 0; i < ghost.getNumOverlappingObjects(); ++i) {
            const btCollisionObject* near = ghost.getOverlappingObject(i);
            const auto* other = near ? static_cast<const PhysicsBody*>(near->getUserPointer()) : nullptr;
            if (!other ||
                (triggerBody && other->kind == BodyKind::Rigid && other->rigidbody == triggerBody)) {
                continue; // a trigger does not report the body it moves with
            }
            // Two triggers: measured once, from the one made first.
            if (other->kind == BodyKind::Trigger &&
                other->collider->InstanceId() < r.collider->InstanceId()) {
                continue;
            }
            TestAgainst(*r.collider, triggerBody, shape, ghost.getWorldTransform(), triggerMin, triggerMax,
                        *other, contacts);
        }
    }
}

} // namespace Engine::Detail
