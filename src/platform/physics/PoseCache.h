#pragma once

// World poses of a simulated object's Transform, kept between steps: internal to the physics library.

#include "platform/core/Transform.h"
#include "platform/math/Math.h"

#include <cstdint>

namespace Engine::Detail {

/// What a record knows of its Transform: the Transform's change counters as last seen, its local pose
/// at the last commit, and the parent's world matrices at that time. While neither counter moved, the
/// world pose is unchanged and the sync need not compute it; while only the object's own local pose
/// changes (a body written back after each step), its world pose is computed from the kept parent
/// matrices instead of the whole chain. Every result has the same bits as the Transform's own
/// functions give, so a kept and a computed pose never differ.
class PoseCache {
public:
    /// Compares the chain with what was recorded: true when some local pose (or a parent) changed.
    /// Brings the kept parent matrices up to date when a parent changed; call it before the
    /// functions below, once for each change of the chain.
    bool Check(const Transform& transform);
    /// What changed since the last record, without bringing anything up to date.
    enum class Change { None, Self, Parents };
    Change Compare(const Transform& transform) const {
        if (seen != &transform || transform.ParentChanges() != parentChangesSeen) {
            return Change::Parents;
        }
        return committed && transform.OwnChanges() == ownChangesSeen ? Change::None : Change::Self;
    }
    /// Records the chain of parents afresh, with their world matrices (after Compare said Parents).
    void RecordParents(const Transform& transform);
    /// The world pose the object had at its last Commit, as the Transform read it then. Valid until
    /// the parents are recorded afresh.
    Vector3 CommittedPosition() const;
    Quaternion CommittedRotation() const;
    /// Records the object's own local pose as seen (its parents were recorded by Check).
    void Commit(const Transform& transform);

    /// The world position and rotation, as Transform::Position and Rotation give them.
    Vector3 Position(const Transform& transform) const;
    Quaternion Rotation(const Transform& transform) const;
    /// A point of the object's local space in the world, as Transform::TransformPoint gives it.
    Vector3 TransformPoint(const Transform& transform, const Vector3& point) const;
    /// Sets the world pose, as Transform::SetPosition and SetRotation do.
    void SetWorldPose(Transform& transform, const Vector3& position, const Quaternion& rotation) const;

private:
    const Transform* seen = nullptr;
    std::uint64_t ownChangesSeen = 0;
    std::uint64_t parentChangesSeen = 0;
    bool committed = false;
    Vector3 committedLocalPosition{0.f, 0.f, 0.f};
    Quaternion committedLocalRotation{1.f, 0.f, 0.f, 0.f};
    bool hasParent = false;
    Matrix4 parentToWorld{1.f};
    Matrix4 worldToParent{1.f};
    Quaternion parentRotation{1.f, 0.f, 0.f, 0.f};
    Quaternion parentRotationInverse{1.f, 0.f, 0.f, 0.f};
};

} // namespace Engine::Detail
