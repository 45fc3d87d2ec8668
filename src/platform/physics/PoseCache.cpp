/*
 * Remembers a Transform's parent matrices and its last committed local pose, so that world poses
 * can be worked out without walking up the hierarchy each time. Check refreshes the parent data
 * when that part has changed, and Commit records the object's own pose. The conversions rely on
 * the stored parent data, so Check has to come before them.
 */
#include "platform/physics/PoseCache.h"

#include "platform/core/Transform.h"

namespace Engine::Detail {

bool PoseCache::Check(const Transform& transform) {
    const Change change = Compare(transform);
    // Only the parent data is refreshed here. A change to the object's own pose stays unrecorded
    // until Commit.
    if (change == Change::Parents) {
        RecordParents(transform);
    }
    return change != Change::None;
}

Vector3 PoseCache::CommittedPosition() const {
    // Combines the committed local position with the stored parent matrix. RecordParents replaces
    // that matrix but not the local pose, so read this before a Check that may pick up new
    // parents.
    return hasParent ? Vector3(parentToWorld * Vector4(committedLocalPosition, 1.f)) : committedLocalPosition;
}

Quaternion PoseCache::CommittedRotation() const {
    return hasParent ? parentRotation * committedLocalRotation : committedLocalRotation;
}

void PoseCache::Commit(const Transform& transform) {
    committed = true;
    ownChangesSeen = transform.OwnChanges();
    committedLocalPosition = transform.LocalPosition();
    committedLocalRotation = transform.LocalRotation();
}

void PoseCache::RecordParents(const Transform& transform) {
    // The object's own pose is recorded by Commit; until then it counts as changed.
    seen = &transform;
    committed = false;
    parentChangesSeen = transform.ParentChanges();
    const Transform* parent = transform.Parent();
    hasParent = parent != nullptr;
    // The old matrices stay in place for a root object; hasParent being false keeps the
    // conversions from reading them.
    if (!parent) {
        return;
    }
    parentToWorld = parent->LocalToWorldMatrix();
    worldToParent = parent->WorldToLocalMatrix();
    parentRotation = parent->Rotation();
    parentRotationInverse = Math::Inverse(parentRotation);
}

Vector3 PoseCache::Position(const Transform& transform) const {
    return hasParent ? Vector3(parentToWorld * Vector4(transform.LocalPosition(), 1.f))
                     : transform.LocalPosition();
}

Quaternion PoseCache::Rotation(const Transform& transform) const {
    return hasParent ? parentRotation * transform.LocalRotation() : transform.LocalRotation();
}

Vector3 PoseCache::TransformPoint(const Transform& transform, const Vector3& point) const {
    const Matrix4 local =
        Math::TRS(transform.LocalPosition(), transform.LocalRotation(), transform.LocalScale());
    const Matrix4 toWorld = hasParent ? parentToWorld * local : local;
    return Vector3(toWorld * Vector4(point, 1.f));
}

void PoseCache::SetWorldPose(Transform& transform, const Vector3& position,
                             const Quaternion& rotation) const {
    // The inverse of Position and Rotation: under an unrotated, unscaled parent at (10, 0, 0),
    // world (11, 0, 0) becomes local (1, 0, 0). Nothing is recorded here, so the new pose counts
    // as committed only after Commit.
    transform.SetLocalPose(hasParent ? Vector3(worldToParent * Vector4(position, 1.f)) : position,
                           hasParent ? parentRotationInverse * rotation : rotation);
}

} // namespace Engine::Detail
