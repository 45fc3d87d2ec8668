#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"
#include "platform/physics/PhysicsLinks.h"

namespace Engine {

class Rigidbody;

/// A ball-and-socket joint with twist and swing limits (a ragdoll joint) between the Rigidbody on
/// its object and `connectedBody` (null: the world). Set the fields before the object is activated:
/// the joint is made from them once both bodies are in the world, and the pose at that moment is its
/// rest pose. Destroying the component (Engine::Destroy, at the end of the frame) or Break() (at
/// once) removes it, and the bodies come apart. Bodies joined by it do not collide with each other.
class CharacterJoint : public Component {
public:
    CharacterJoint();
    ~CharacterJoint() override;

    /// The other body; empty for a joint to the world.
    Ref<Rigidbody> connectedBody;
    /// The joint's position in this object's local space (scale applies).
    Vector3 anchor{0.f, 0.f, 0.f};
    /// Twist axis, local space.
    Vector3 axis{1.f, 0.f, 0.f};
    /// Axis of the first swing, local space (made perpendicular to `axis`).
    Vector3 swingAxis{0.f, 1.f, 0.f};
    /// Limits in degrees: twist about `axis` from low to high; swing about `swingAxis` (swing1) and
    /// about the axis perpendicular to both (swing2), each symmetric.
    float lowTwistLimit = -20.f;
    float highTwistLimit = 70.f;
    float swing1Limit = 40.f;
    float swing2Limit = 40.f;
    /// Whether the two joined bodies still collide with each other.
    bool enableCollision = false;

    /// Removes the joint now; it is not made again. Safe to call more than once.
    void Break();
    bool IsBroken() const { return link.broken; }
    /// True while the constraint is in the world.
    bool IsConnected() const { return link.joint != nullptr; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    /// The world's record of this joint's place in it; for the physics world's own files.
    Detail::JointLink& Link(const Detail::PhysicsKey&) { return link; }

private:
    Detail::JointLink link;
};

} // namespace Engine
