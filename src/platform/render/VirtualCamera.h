#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"
#include "platform/render/CameraWallGuard.h"

#include <cstdint>

namespace Engine {

class SceneObject;

/// A camera pose that a CameraBrain may choose. It is live while its object is active and it is
/// enabled; switching views is done by activating and deactivating virtual cameras' objects. The
/// brain takes the live one with the highest priority, the most recently activated on a tie. With
/// `follow` set, the camera stands at follow's position + followOffset (in world space, or in
/// follow's heading frame); with `lookAt` set, it turns to look at that object's position (world
/// up). Without them it keeps its own pose. With `wallGuard` set as well as lookAt, it is pushed in
/// on the line towards lookAt's object until it stands in front of the room's pieces that come between
/// them, smoothly, and turns to look from there. Owned by its object.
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
    /// The room's pieces this camera keeps in front of; none: it stands where follow puts it.
    Ref<Engine::CameraWallGuard> wallGuard;
    /// Seconds of game time in which a push-in closes about two thirds of its way (exponential): short,
    /// so that a piece whose edge swings into the way is out of it within four frames at 60 fps, yet
    /// the view moves in rather than cutting.
    float wallPushInSeconds = 0.015f;
    /// The same for easing back out once the way is clear again: slower, so that passing a piece's
    /// edge does not make the view breathe.
    float wallPushOutSeconds = 0.4f;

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
    /// The distance from lookAt's object that the wall guard leaves it this frame (its full
    /// distance when not pushed in); 0 before its first guarded pose.
    float GuardedDistance() const { return guardedDistance; }

private:
    friend class CameraBrain; // marks the first choice
    void UpdateHeading();
    void KeepInFrontOfWalls(const Vector3& target);

    std::uint64_t activationSerial = 0;
    bool registered = false;
    bool hasHeading = false;
    bool chosenBefore = false;
    bool hasGuardedDistance = false;
    float guardedDistance = 0.f;
    // A camera without follow keeps its own place: where it stood before the guard pushed it in
    // (standPosition) and where the push left it (pushedPosition), so that the next pose starts from
    // its own place again unless something else has moved it since.
    bool pushed = false;
    Vector3 standPosition{0.f, 0.f, 0.f};
    Vector3 pushedPosition{0.f, 0.f, 0.f};
    Quaternion heading{1.f, 0.f, 0.f, 0.f};
};

} // namespace Engine
