#include "platform/physics/TriggerPass.h"

#include "platform/physics/BodyRegistry.h"
#include "platform/physics/ContactRecorder.h"
#include "platform/physics/ConvexDistance.h"

#include <optional>

namespace Engine::Detail {

namespace {

/// The trigger's bounds, computed when a pair is first measured (a pass where nothing moved needs none).
class TriggerBounds {
public:
    TriggerBounds(const btConvexShape& shape, const btTransform& pose)
        : shape(shape)
        , pose(pose) {}
    bool Overlap(const btVector3& otherMin, const btVector3& otherMax) {
        if (!known) {
            shape.getAabb(pose, min, max);
            known = true;
        }
        return TestAabbAgainstAabb2(min, max, otherMin, otherMax);
    }

private:
    const btConvexShape& shape;
    const btTransform& pose;
    bool known = false;
    btVector3 min;
    btVector3 max;
};

/// The trigger against each collider of the record `other` near it. A collider whose bounds miss the
/// trigger's is not measured: the bounds hold the whole shape, so it cannot overlap.
void TestAgainst(Collider& trigger, Rigidbody* triggerBody, const btConvexShape& triggerShape,
                 const btTransform& triggerPose, TriggerBounds& triggerBounds, const PhysicsBody& other,
                 TriggerMemo& memo, ContactRecorder& contacts) {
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
        const auto overlap = memo.Overlap(childShape, childPose, [&]() -> std::optional<float> {
            btVector3 childMin;
            btVector3 childMax;
            childShape.getAabb(childPose, childMin, childMax);
            if (!triggerBounds.Overlap(childMin, childMax)) {
                return std::nullopt;
            }
            const auto distance = ConvexDistance(triggerShape, triggerPose,
                                                 static_cast<const btConvexShape&>(childShape), childPose);
            return distance && *distance <= 0.f ? distance : std::nullopt;
        });
        if (overlap) {
            contacts.RecordTriggerOverlap(trigger, collider, *overlap);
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
    for (PhysicsBody* trigger : registry.Triggers()) {
        PhysicsBody& r = *trigger;
        if (!r.shape->isConvex()) {
            continue;
        }
        const auto& ghost = static_cast<const btPairCachingGhostObject&>(*r.object);
        const auto& shape = static_cast<const btConvexShape&>(*r.shape);
        Rigidbody* triggerBody = BodyRegistry::AttachedOf(*r.collider);
        TriggerBounds bounds(shape, ghost.getWorldTransform());
        r.triggerMemo.BeginPass(shape, ghost.getWorldTransform());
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
            TestAgainst(*r.collider, triggerBody, shape, ghost.getWorldTransform(), bounds, *other,
                        r.triggerMemo, contacts);
        }
        r.triggerMemo.EndPass();
    }
}

} // namespace Engine::Detail
