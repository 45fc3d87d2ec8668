/*
 * Derives world positions, rotations, scales and matrices from the local values by recursing
 * through the parents to the root. World values are computed on every call and not stored, so
 * moving a parent shows at once in its children, and a deep hierarchy makes each query longer. The
 * world setters work backwards: they convert the wanted value into the parent's space and store
 * only the local result.
 */
#include "platform/core/Transform.h"

#include "platform/core/SceneObject.h"

#include <glm/matrix.hpp>

namespace Engine {

Transform* Transform::Parent() const {
    Engine::SceneObject* parent = owner->Parent();
    return parent ? &parent->Transform() : nullptr;
}

void Transform::SetLocalRotation(const Quaternion& rotation) {
    // Rotate() multiplies onto the stored value again and again; normalizing here keeps rounding
    // errors from building up.
    localRotation = glm::normalize(rotation);
}

Vector3 Transform::Position() const {
    const Transform* parent = Parent();
    // With an unrotated root parent at x = 10 and scale 2, a local x of 1 gives 12.
    return parent ? parent->TransformPoint(localPosition) : localPosition;
}

void Transform::SetPosition(const Vector3& position) {
    const Transform* parent = Parent();
    localPosition = parent ? parent->InverseTransformPoint(position) : position;
}

Quaternion Transform::Rotation() const {
    const Transform* parent = Parent();
    return parent ? parent->Rotation() * localRotation : localRotation;
}

void Transform::SetRotation(const Quaternion& rotation) {
    const Transform* parent = Parent();
    // World rotation is parent * local, so the parent's inverse must stand on the left.
    SetLocalRotation(parent ? Math::Inverse(parent->Rotation()) * rotation : rotation);
}

Vector3 Transform::LossyScale() const {
    const Transform* parent = Parent();
    return parent ? parent->LossyScale() * localScale : localScale;
}

Matrix4 Transform::LocalToWorldMatrix() const {
    const Matrix4 local = Math::TRS(localPosition, localRotation, localScale);
    const Transform* parent = Parent();
    return parent ? parent->LocalToWorldMatrix() * local : local;
}

Matrix4 Transform::WorldToLocalMatrix() const {
    return glm::inverse(LocalToWorldMatrix());
}

Vector3 Transform::TransformPoint(const Vector3& point) const {
    return Vector3(LocalToWorldMatrix() * Vector4(point, 1.f));
}

Vector3 Transform::InverseTransformPoint(const Vector3& point) const {
    return Vector3(WorldToLocalMatrix() * Vector4(point, 1.f));
}

Vector3 Transform::InverseTransformDirection(const Vector3& direction) const {
    return Math::Inverse(Rotation()) * direction;
}

void Transform::LookAt(const Vector3& target, const Vector3& worldUp) {
    const Vector3 direction = target - Position();
    // A target at the object's own position gives no direction, so the rotation stays.
    if (Math::SqrMagnitude(direction) > 0.f) {
        SetRotation(Math::LookRotation(direction, worldUp));
    }
}

} // namespace Engine
