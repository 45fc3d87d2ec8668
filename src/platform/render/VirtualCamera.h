#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"

#include <cstdint>

namespace Engine {

class SceneObject;

/// A camera pose that a CameraBrain may choose. It is live while its object is active and it is
/// enabled; switching views is done by activating and deactivating virtual cameras' objects. The
/// brain takes the live one with the highest priority, the most recently activated on a tie. With
/// `follow` set, the camera stands at follow's position + followOffset (in world space, or in
/// follow's heading frame); with `lookAt` set, it turns to look at that object's position (world
/// up). Without them it keeps its own pose. Owned by its object.
class VirtualCamera final : public Behaviour {
public:
    /// How followOffset is read.
    enum class FollowSpace {
        /// World axes: the camera keeps one side of its target whichever way the target faces.
        World,
        /// The target's heading: +Z along follow's forward flattened onto the horizontal plane, +Y
        /// world up, +X to its right. A negative z stands the camera behind the target, turning with
        /// it; a target facing straight up or down keeps the last heading.
        Heading,
    };

    int priority = 10;
    Ref<Engine::SceneObject> follow;
    Ref<Engine::SceneObject> lookAt;
    Vector3 followOffset{0.f, 0.f, 0.f};
    /// Added to lookAt's position, in the same axes as followOffset: a point ahead of the target
    /// keeps the target low in the view and shows where it is going.
    Vector3 lookAtOffset{0.f, 0.f, 0.f};
    FollowSpace followSpace = FollowSpace::World;
    /// With FollowSpace::Heading: seconds of game time in which the camera's heading closes about
    /// two thirds of the turn to follow's (exponential catch-up); 0 turns with it at once. The first
    /// pose after each activation takes follow's heading at once.
    float headingDamping = 0.f;
    /// Vertical field of view in degrees that the real camera takes while this one is chosen.
    float fieldOfView = 60.f;
    /// The first time a brain chooses this camera it cuts to it instead of blending: for a camera
    /// that opens a newly loaded scene, whose view should not swing in from the one before. Later
    /// choices blend as usual.
    bool cutOnFirstChoice = false;

    bool IsLive() const { return IsActiveAndEnabled(); }
    /// Grows with every activation across the runtime; orders ties of priority.
    std::uint64_t ActivationSerial() const { return activationSerial; }

    /// Places the camera from follow and lookAt. The brain calls it for live cameras each LateUpdate
    /// before it reads their poses.
    void UpdatePose();

    void OnEnable() override;
    void OnDisable() override;
    ~VirtualCamera() override;

    /// The heading (FollowSpace::Heading) the camera stands in: a rotation about world up.
    const Quaternion& Heading() const { return heading; }

private:
    friend class CameraBrain; // marks the first choice
    void UpdateHeading();

    std::uint64_t activationSerial = 0;
    bool registered = false;
    bool hasHeading = false;
    bool chosenBefore = false;
    Quaternion heading{1.f, 0.f, 0.f, 0.f};
};

} // namespace Engine
