/*
 * Turns follow and lookAt into a camera pose. UpdatePose settles the heading first, then the
 * position, then the wall guard's push towards the target and last the rotation, because each step
 * reads what the one before it left. Heading and guarded distance carry over from pose to pose and
 * are eased over game time; OnEnable marks both as unset, so the first pose after it takes them
 * without easing.
 */
#include "platform/render/VirtualCamera.h"

#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/render/RenderScene.h"

#include <algorithm>
#include <cmath>

namespace Engine {

void VirtualCamera::UpdatePose() {
    if (followSpace == FollowSpace::Heading) {
        UpdateHeading();
    }
    const auto inFollowSpace = [this](const Vector3& offset) {
        return followSpace == FollowSpace::Heading ? heading * offset : offset;
    };
    if (const Engine::SceneObject* target = follow.Get()) {
        Transform().SetPosition(target->Transform().Position() + inFollowSpace(followOffset));
    } else if (pushed && Math::Distance(Transform().Position(), pushedPosition) < 1e-5f) {
        // Undoes the last push before the guard measures again. Measured from the pushed place,
        // the wanted distance would shrink to it and the camera could not ease back out.
        Transform().SetPosition(standPosition);
    }
    pushed = false;
    if (const Engine::SceneObject* target = lookAt.Get()) {
        KeepInFrontOfWalls(target->Transform().Position());
        const Vector3 toTarget =
            target->Transform().Position() + inFollowSpace(lookAtOffset) - Transform().Position();
        if (Math::SqrMagnitude(toTarget) > Math::kNormalizeEpsilon * Math::kNormalizeEpsilon) {
            Transform().SetRotation(Math::LookRotation(toTarget, Math::kUp));
        }
    }
}

void VirtualCamera::KeepInFrontOfWalls(const Vector3& target) {
    const CameraWallGuard* guard = wallGuard.Get();
    if (!guard) {
        return;
    }
    const Vector3 offset = Transform().Position() - target;
    const float wanted = Math::Magnitude(offset);
    const float allowed = guard->ClearDistance(target, Transform().Position());
    if (!hasGuardedDistance) {
        // The first pose after an activation stands where it belongs, with no swing in from outside.
        guardedDistance = allowed;
        hasGuardedDistance = true;
    } else {
        const float seconds = allowed < guardedDistance ? wallPushInSeconds : wallPushOutSeconds;
        const float dt = Runtime().Time().DeltaTime();
        // The same time closes the same share of the gap at any frame rate. With seconds = 0.015
        // and dt = 1/60, k is about 0.67, so going from 4 towards 1 gives about 2 after one frame.
        const float k = seconds > 0.f ? 1.f - std::exp(-dt / seconds) : 1.f;
        guardedDistance += (allowed - guardedDistance) * k;
        // The last millimetre of an ease-out is closed, so that a clear view is exactly the unguarded one.
        if (std::abs(allowed - guardedDistance) < 0.001f) {
            guardedDistance = allowed;
        }
    }
    // The target may have come closer than the eased distance; the cap keeps the camera from being
    // placed beyond its own position.
    guardedDistance = std::min(guardedDistance, wanted);
    if (guardedDistance < wanted) {
        standPosition = Transform().Position();
        Transform().SetPosition(target + offset * (guardedDistance / wanted));
        pushedPosition = Transform().Position();
        pushed = true;
    }
}

void VirtualCamera::UpdateHeading() {
    const Engine::SceneObject* target = follow.Get();
    if (!target) {
        return;
    }
    const Vector3 flat = Math::ProjectOnPlane(target->Transform().Forward(), Math::kUp);
    // A target looking almost straight up or down has no heading to speak of: keep the last.
    if (Math::SqrMagnitude(flat) <= 0.01f) {
        // For a unit forward this means within about 6 degrees of vertical. hasHeading stays
        // unchanged, so a fresh activation still takes its first usable heading at once.
        return;
    }
    const Quaternion wanted = Math::LookRotation(flat, Math::kUp);
    if (!hasHeading || headingDamping <= 0.f) {
        heading = wanted;
    } else {
        const float dt = Runtime().Time().DeltaTime();
        heading = Math::Slerp(heading, wanted, 1.f - std::exp(-dt / headingDamping));
    }
    hasHeading = true;
}

void VirtualCamera::OnEnable() {
    hasHeading = false;
    hasGuardedDistance = false;
    activationSerial = RenderScene::Of(Runtime()).Add(*this);
    registered = true;
}

void VirtualCamera::OnDisable() {
    RenderScene::Of(Runtime()).Remove(*this);
    registered = false;
}

VirtualCamera::~VirtualCamera() {
    if (registered) {
        // Of would add a scene if none existed; GetSystem's result is checked for null instead.
        if (auto* scene = Runtime().GetSystem<RenderScene>()) {
            scene->Remove(*this);
        }
    }
}

} // namespace Engine
