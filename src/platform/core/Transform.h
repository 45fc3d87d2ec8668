#pragma once

#include "platform/math/Math.h"

#include <cstdint>

namespace Engine {

class SceneObject;

/// The pose of a scene object: local position, rotation and scale relative to its parent, and the
/// world pose derived from the chain of parents. Euler angles are in degrees, applied about Z, then
/// X, then Y. Part of its SceneObject; lives exactly as long as it.
class Transform {
public:
    explicit Transform(Engine::SceneObject& owner)
        : owner(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    Engine::SceneObject& SceneObject() const { return *owner; }
    /// The parent's transform, or null for a root object.
    Transform* Parent() const;

    const Vector3& LocalPosition() const { return localPosition; }
    void SetLocalPosition(const Vector3& position);
    const Quaternion& LocalRotation() const { return localRotation; }
    void SetLocalRotation(const Quaternion& rotation);
    /// SetLocalPosition and SetLocalRotation at once: the objects below it hear of one change.
    void SetLocalPose(const Vector3& position, const Quaternion& rotation);
    const Vector3& LocalScale() const { return localScale; }
    void SetLocalScale(const Vector3& scale);
    Vector3 LocalEulerAngles() const { return Math::ToEuler(localRotation); }
    void SetLocalEulerAngles(const Vector3& degrees) { SetLocalRotation(Math::Euler(degrees)); }

    Vector3 Position() const;
    void SetPosition(const Vector3& position);
    Quaternion Rotation() const;
    void SetRotation(const Quaternion& rotation);
    Vector3 EulerAngles() const { return Math::ToEuler(Rotation()); }
    void SetEulerAngles(const Vector3& degrees) { SetRotation(Math::Euler(degrees)); }
    /// The world scale, approximated as the product of the local scales (exact without skew).
    Vector3 LossyScale() const;

    Vector3 Forward() const { return Rotation() * Math::kForward; }
    Vector3 Up() const { return Rotation() * Math::kUp; }
    Vector3 Right() const { return Rotation() * Math::kRight; }
    /// Turns the object so that its forward is `forward` (its up as close to world up as possible).
    void SetForward(const Vector3& forward) { SetRotation(Math::LookRotation(forward, Math::kUp)); }

    Matrix4 LocalToWorldMatrix() const;
    Matrix4 WorldToLocalMatrix() const;
    Vector3 TransformPoint(const Vector3& point) const;
    Vector3 InverseTransformPoint(const Vector3& point) const;
    Vector3 TransformDirection(const Vector3& direction) const { return Rotation() * direction; }
    Vector3 InverseTransformDirection(const Vector3& direction) const;

    void Translate(const Vector3& offset) { SetPosition(Position() + offset); }
    /// Rotates by Euler angles in degrees, about the local axes.
    void Rotate(const Vector3& degrees) { SetLocalRotation(localRotation * Math::Euler(degrees)); }
    void LookAt(const Vector3& target, const Vector3& worldUp = Math::kUp);

    /// Change counters, so that a reader holding on to a derived pose can tell in O(1) that it is
    /// still valid. OwnChanges counts changes of this object's local pose; ParentChanges counts
    /// changes above it (a local pose of any ancestor, or a new parent). Setting a pose to the value
    /// it already has counts as no change.
    std::uint64_t OwnChanges() const { return ownChanges; }
    std::uint64_t ParentChanges() const { return parentChanges; }
    /// Called by the scene graph when the object has moved under another parent.
    void MarkParentChanged();

private:
    void MarkOwnChanged();
    Engine::SceneObject* owner;
    Vector3 localPosition{0.f, 0.f, 0.f};
    Quaternion localRotation{1.f, 0.f, 0.f, 0.f};
    Vector3 localScale{1.f, 1.f, 1.f};
    std::uint64_t ownChanges = 0;
    std::uint64_t parentChanges = 0;
};

} // namespace Engine
