#include "platform/physics/PoseCache.h"

#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"

#include <limits>

namespace Engine::Detail {

namespace {
/// Transform::Parent without the call: the walk up the chain runs for every record every step.
const Transform* ParentOf(const Transform& transform) {
    const SceneObject* parent = transform.SceneObject().Parent();
    return parent ? &parent->Transform() : nullptr;
}

bool SameBits(const Vector3& a, const Vector3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
bool SameBits(const Quaternion& a, const Quaternion& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
} // namespace

bool PoseCache::Link::Same(const Transform& t) const {
    return &t == transform && SameBits(t.LocalPosition(), localPosition) &&
           SameBits(t.LocalRotation(), localRotation) && SameBits(t.LocalScale(), localScale);
}

bool PoseCache::Check(const Transform& transform) {
    if (tooDeep || !ParentsUnchanged(transform)) {
        RecordParents(transform);
        return true;
    }
    return !chain[0].Same(transform);
}

PoseCache::Change PoseCache::Compare(const Transform& transform) const {
    if (tooDeep || !ParentsUnchanged(transform)) {
        return Change::Parents;
    }
    return chain[0].Same(transform) ? Change::None : Change::Self;
}

Vector3 PoseCache::CommittedPosition() const {
    return hasParent ? Vector3(parentToWorld * Vector4(chain[0].localPosition, 1.f)) : chain[0].localPosition;
}

Quaternion PoseCache::CommittedRotation() const {
    return hasParent ? parentRotation * chain[0].localRotation : chain[0].localRotation;
}

void PoseCache::Commit(const Transform& transform) {
    chain[0] = {&transform, transform.LocalPosition(), transform.LocalRotation(), transform.LocalScale()};
}

bool PoseCache::ParentsUnchanged(const Transform& transform) const {
    if (chainLength == 0 || chain[0].transform != &transform) {
        return false;
    }
    const Transform* node = ParentOf(transform);
    std::size_t i = 1;
    for (; node && i < chainLength; node = ParentOf(*node), ++i) {
        if (!chain[i].Same(*node)) {
            return false;
        }
    }
    return !node && i == chainLength;
}

void PoseCache::RecordParents(const Transform& transform) {
    // The object's own entry is filled by Commit; until then it matches nothing.
    chain[0] = {&transform, Vector3(std::numeric_limits<float>::quiet_NaN()), {}, {}};
    chainLength = 1;
    tooDeep = false;
    for (const Transform* node = ParentOf(transform); node; node = ParentOf(*node)) {
        if (chainLength == kMaxChain) {
            tooDeep = true;
            break;
        }
        chain[chainLength++] = {node, node->LocalPosition(), node->LocalRotation(), node->LocalScale()};
    }
    const Transform* parent = transform.Parent();
    hasParent = parent != nullptr;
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
    transform.SetLocalPosition(hasParent ? Vector3(worldToParent * Vector4(position, 1.f)) : position);
    transform.SetLocalRotation(hasParent ? parentRotationInverse * rotation : rotation);
}

} // namespace Engine::Detail
