#include "platform/physics/TriggerPass.h"

#include "platform/physics/BodyRegistry.h"
#include "platform/physics/ContactRecorder.h"

#include <optional>

namespace Engine::Detail {

namespace {

/// Signed distance between two convex shapes (negative while they overlap), exact up to GJK/EPA's
/// tolerance; nothing when the query fails.
std::optional<float> ConvexDistance(const btConvexShape& a, const btTransform& poseA, const btConvexShape& b,
                                    const btTransform& poseB) {
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver penetration;
    btGjkPairDetector detector(&a, &b, &simplex, &penetration);
    btDiscreteCollisionDetectorInterface::ClosestPointInput input;
    input.m_transformA = poseA;
    input.m_transformB = poseB;
    btPointCollector output;
    detector.getClosestPoints(input, output, nullptr);
    if (!output.m_hasResult) {
        return std::nullopt;
    }
    return output.m_distance;
}

/// The trigger against each collider of the record `other` near it.
void TestAgainst(Collider& trigger, const btConvexShape& triggerShape, const btTransform& triggerPose,
                 const PhysicsBody& other, ContactRecorder& contacts) {
    const btCollisionObject& object = *other.object;
    const btCollisionShape& shape = *object.getCollisionShape();
    auto test = [&](Collider& collider, const btCollisionShape& childShape, const btTransform& childPose) {
        if (!childShape.isConvex() || &collider == &trigger) {
            return;
        }
        Rigidbody* b0 = BodyRegistry::AttachedOf(trigger);
        Rigidbody* b1 = BodyRegistry::AttachedOf(collider);
        if ((!b0 && !b1) || b0 == b1) {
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
    for (const auto& owned : registry.Records()) {
        const PhysicsBody& r = *owned;
        if (r.kind != BodyKind::Trigger || !r.shape->isConvex()) {
            continue;
        }
        const auto& ghost = static_cast<const btPairCachingGhostObject&>(*r.object);
        const auto& shape = static_cast<const btConvexShape&>(*r.shape);
        for (int i = 0; i < ghost.getNumOverlappingObjects(); ++i) {
            const btCollisionObject* near = ghost.getOverlappingObject(i);
            const auto* other = near ? static_cast<const PhysicsBody*>(near->getUserPointer()) : nullptr;
            if (!other) {
                continue;
            }
            // Two triggers: measured once, from the one made first.
            if (other->kind == BodyKind::Trigger &&
                other->collider->InstanceId() < r.collider->InstanceId()) {
                continue;
            }
            TestAgainst(*r.collider, shape, ghost.getWorldTransform(), *other, contacts);
        }
    }
}

} // namespace Engine::Detail
