/*
 * Derives world poses on demand by walking up the chain of parents; no world value is stored, so a
 * world query costs time in proportion to the depth. World setters convert their value into the
 * parent's space and hand it to the matching local setter. The local setters store the value and,
 * if it differs from the old one, raise this transform's own counter and the parent counter of
 * every transform below. Readers that keep a derived pose depend on those counters, so a new way
 * of changing the pose must raise them too.
 */
#include "platform/core/Transform.h"

#include "platform/core/SceneObject.h"

#include <glm/matrix.hpp>

namespace Engine {

Transform* Transform::Parent() const {
    Engine::SceneObject* parent = owner->Parent();
    return parent ? &parent->Transform() : nullptr;
}

namespace {

// Compares values, not bit patterns: a NaN component never equals itself, so setting a NaN pose
// again counts as a change each time.
bool SameBits(const Vector3& a, const Vector3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
bool SameBits(const Quaternion& a, const Quaternion& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

/// Every transform below `object` now sits under a changed chain.
void MarkDescendants(const SceneObject& object) {
    for (std::size_t i = 0; i < object.ChildCount(); ++i) {
        SceneObject& child = object.Child(i);
        child.Transform().MarkParentChanged();
    }
}

} // namespace

// With A above B above C, moving A raises A's own counter by one and the parent counters of B and
// C by one each.
void Transform::MarkOwnChanged() {
    ++ownChanges;
    MarkDescendants(*owner);
}

// Calls itself through MarkDescendants for the whole subtree, so a change costs time in proportion
// to the number of objects below.
void Transform::MarkParentChanged() {
    ++parentChanges;
    MarkDescendants(*owner);
}

void Transform::SetLocalPosition(const Vector3& position) {
    const bool changed = !SameBits(position, localPosition);
    localPosition = position; // stored even when equal: -0 and +0 compare equal but are kept as given
    if (changed) {
        MarkOwnChanged();
    }
}

void Transform::SetLocalRotation(const Quaternion& rotation) {
    const Quaternion normalized = glm::normalize(rotation);
    // Compared after normalizing because the stored rotation is normalized as well; a longer
    // quaternion for the same rotation would otherwise look like a change.
    const bool changed = !SameBits(normalized, localRotation);
    localRotation = normalized; // stored even when equal: -0 and +0 compare equal but are kept as given
    if (changed) {
        MarkOwnChanged();
    }
}

void Transform::SetLocalPose(const Vector3& position, const Quaternion& rotation) {
    const Quaternion normalized = glm::normalize(rotation);
    const bool changed = !SameBits(position, localPosition) || !SameBits(normalized, localRotation);
    localPosition = position; // stored even when equal, as SetLocalPosition and SetLocalRotation do
    localRotation = normalized;
    if (changed) {
        MarkOwnChanged();
    }
}

void Transform::SetLocalScale(const Vector3& scale) {
    const bool changed = !SameBits(scale, localScale);
    localScale = scale; // stored even when equal: -0 and +0 compare equal but are kept as given
    if (changed) {
        MarkOwnChanged();
    }
}

Vector3 Transform::Position() const {
    const Transform* parent = Parent();
    return parent ? parent->TransformPoint(localPosition) : localPosition;
}

void Transform::SetPosition(const Vector3& position) {
    const Transform* parent = Parent();
    // Under an unrotated, unscaled parent at (10, 0, 0), the world position (12, 0, 0) is stored
    // as (2, 0, 0).
    SetLocalPosition(parent ? parent->InverseTransformPoint(position) : position);
}

Quaternion Transform::Rotation() const {
    const Transform* parent = Parent();
    return parent ? parent->Rotation() * localRotation : localRotation;
}

void Transform::SetRotation(const Quaternion& rotation) {
    const Transform* parent = Parent();
    // World rotation is parent * local, so the local one is inverse(parent) * world; the order of
    // the factors matters.
    SetLocalRotation(parent ? Math::Inverse(parent->Rotation()) * rotation : rotation);
}

Vector3 Transform::LossyScale() const {
    const Transform* parent = Parent();
    return parent ? parent->LossyScale() * localScale : localScale;
}

Matrix4 Transform::LocalToWorldMatrix() const {
    const Matrix4 local = Math::TRS(localPosition, localRotation, localScale);
    const Transform* parent = Parent();
    // The parent's matrix stands on the left, so a point gets the local pose first and then each
    // ancestor's, up to the root.
    return parent ? parent->LocalToWorldMatrix() * local : local;
}

Matrix4 Transform::WorldToLocalMatrix() const {
    // Needs a chain without a zero scale component, since such a matrix has no inverse.
    return glm::inverse(LocalToWorldMatrix());
}

Vector3 Transform::TransformPoint(const Vector3& point) const {
    return Vector3(LocalToWorldMatrix() * Vector4(point, 1.f));
}

Vector3 Transform::InverseTransformPoint(const Vector3& point) const {
    return Vector3(WorldToLocalMatrix() * Vector4(point, 1.f));
}

Vector3 Transform::InverseTransformDirection(const Vector3& direction) const {
    // Undoes rotation only: position and scale play no part, and the direction keeps its length.
    return Math::Inverse(Rotation()) * direction;
}

void Transform::LookAt(const Vector3& target, const Vector3& worldUp) {
    const Vector3 direction = target - Position();
    // A target at the object's own position gives no direction, so the rotation stays as it is.
    if (Math::SqrMagnitude(direction) > 0.f) {
        SetRotation(Math::LookRotation(direction, worldUp));
    }
}

} // namespace Engine
