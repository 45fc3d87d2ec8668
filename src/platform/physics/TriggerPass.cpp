#include "platform/physics/TriggerPass.h"

#include "platform/physics/BodyRegistry.h"
#include "platform/physics/BodyShapes.h"
#include "platform/physics/ContactRecorder.h"
#include "platform/physics/ConvexDistance.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Engine::Detail {
namespace {

/// The trigger's bounds, computed when a pair is first measured (a pass where nothing moved needs none)
/// and kept in the memo while the trigger stays where it is.
class TriggerBounds {
public:
    TriggerBounds(const btConvexShape& shape, const btTransform& pose, TriggerMemo& memo)
        : shape(shape)
        , pose(pose)
        , memo(memo) {}
    bool Overlap(const btVector3& otherMin, const btVector3& otherMax) {
        memo.EnsureTriggerBounds([&](btVector3& min, btVector3& max) { shape.getAabb(pose, min, max); });
        return TestAabbAgainstAabb2(memo.TriggerMin(), memo.TriggerMax(), otherMin, otherMax);
    }

private:
    const btConvexShape& shape;
    const btTransform& pose;
    TriggerMemo& memo;
};

/// The trigger against each collider of the record `other` near it, appending the overlaps to `out`.
/// A collider whose bounds miss the trigger's is not measured: the bounds hold the whole shape, so it
/// cannot overlap.
void Measure(Collider& trigger, Rigidbody* triggerBody, const btConvexShape& triggerShape,
             const btTransform& triggerPose, TriggerBounds& triggerBounds, const PhysicsBody& other,
             std::vector<ContactRecorder::TriggerOverlap>& out) {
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
        if (!triggerBounds.Overlap(childMin, childMax)) {
            return;
        }
        const auto distance = ConvexDistance(triggerShape, triggerPose,
                                             static_cast<const btConvexShape&>(childShape), childPose);
        if (distance && *distance <= 0.f) {
            out.push_back(ContactRecorder::MakeTriggerOverlap(trigger, collider, *distance));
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

/// Whether the trigger measures the record near it at all.
bool Measures(const PhysicsBody& trigger, Rigidbody* triggerBody, const PhysicsBody& other) {
    if (triggerBody && other.kind == BodyKind::Rigid && other.rigidbody == triggerBody) {
        return false; // a trigger does not report the body it moves with
    }
    // Two triggers: measured once, from the one made first.
    return other.kind != BodyKind::Trigger || other.collider->InstanceId() >= trigger.collider->InstanceId();
}

} // namespace

void RecordTriggerOverlaps(const BodyRegistry& registry, ContactRecorder& contacts) {
    const std::uint64_t shapesMade = ShapesMade();
    for (PhysicsBody* trigger : registry.Triggers()) {
        PhysicsBody& r = *trigger;
        if (!r.shape->isConvex()) {
            continue;
        }
        const auto& ghost = static_cast<const btPairCachingGhostObject&>(*r.object);
        const auto& shape = static_cast<const btConvexShape&>(*r.shape);
        const btTransform& pose = ghost.getWorldTransform();
        Rigidbody* triggerBody = r.attachedTo;
        TriggerMemo& memo = r.triggerMemo;
        if (ghost.getNumOverlappingObjects() == 0) {
            memo.Clear(); // nothing near it
            continue;
        }
        TriggerBounds bounds(shape, pose, memo);
        memo.BeginPass(shape, pose, shapesMade, registry.Version());
        for (int i = 0; i < ghost.getNumOverlappingObjects(); ++i) {
            const btCollisionObject* near = ghost.getOverlappingObject(i);
            if (!near) {
                continue;
            }
            std::span<const ContactRecorder::TriggerOverlap> found;
            if (!memo.Known(*near, found)) {
                found = memo.Measure(*near, [&](std::vector<ContactRecorder::TriggerOverlap>& out) {
                    const auto* other = static_cast<const PhysicsBody*>(near->getUserPointer());
                    if (other && Measures(r, triggerBody, *other)) {
                        Measure(*r.collider, triggerBody, shape, pose, bounds, *other, out);
                    }
                });
            }
            for (const ContactRecorder::TriggerOverlap& overlap : found) {
                contacts.RecordTriggerOverlap(overlap);
            }
        }
        memo.EndPass();
    }
}

} // namespace Engine::Detail
