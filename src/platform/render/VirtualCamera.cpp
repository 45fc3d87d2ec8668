/*
 * Places a virtual camera from the objects it follows and looks at, and keeps it listed in
 * RenderScene while enabled. UpdatePose refreshes the heading first, since both offsets may be
 * turned by it, then the position, then the rotation, which is measured from the new position.
 */
#include "platform/render/VirtualCamera.h"

#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/render/RenderScene.h"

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
    }
    if (const Engine::SceneObject* target = lookAt.Get()) {
        const Vector3 toTarget =
            target->Transform().Position() + inFollowSpace(lookAtOffset) - Transform().Position();
        // Target and camera at one point give no direction, so the old rotation stays.
        if (Math::SqrMagnitude(toTarget) > Math::kNormalizeEpsilon * Math::kNormalizeEpsilon) {
            Transform().SetRotation(Math::LookRotation(toTarget, Math::kUp));
        }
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
        return;
    }
    const Quaternion wanted = Math::LookRotation(flat, Math::kUp);
    if (!hasHeading || headingDamping <= 0.f) {
        heading = wanted;
    } else {
        const float dt = Runtime().Time().DeltaTime();
        // The exponential makes the turn independent of frame rate: with headingDamping 0.5, half
        // a second closes 1 − e^−1 ≈ 63% of it.
        heading = Math::Slerp(heading, wanted, 1.f - std::exp(-dt / headingDamping));
    }
    hasHeading = true;
}

void VirtualCamera::OnEnable() {
    // Makes the next usable heading snap instead of turning from a stale one.
    hasHeading = false;
    activationSerial = RenderScene::Of(Runtime()).Add(*this);
    registered = true;
}

void VirtualCamera::OnDisable() {
    RenderScene::Of(Runtime()).Remove(*this);
    registered = false;
}

VirtualCamera::~VirtualCamera() {
    if (registered) {
        // The scene may already be gone here, hence the lookup with a null check.
        if (auto* scene = Runtime().GetSystem<RenderScene>()) {
            scene->Remove(*this);
        }
    }
}

} // namespace Engine
