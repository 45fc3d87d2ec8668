/*
 * Each LateUpdate refreshes the virtual cameras' poses, lets Choose pick one, and writes its pose
 * and field of view to this object. When the choice changes, the current view is stored as the
 * start of a blend that later frames move towards the target. The target is read anew each frame,
 * so a blend follows a moving virtual camera.
 */
#include "platform/render/CameraBrain.h"

#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderScene.h"
#include "platform/render/VirtualCamera.h"

#include <algorithm>

namespace Engine {

namespace {
/// Ease in and out: slow at both ends of the blend.
float EaseInOut(float t) {
    const float x = std::clamp(t, 0.f, 1.f);
    // Smoothstep: 0.25 gives about 0.156, 0.5 gives 0.5, and the slope is zero at both ends.
    return x * x * (3.f - 2.f * x);
}
} // namespace

float CameraBrain::BlendProgress() const {
    if (!blending || blendDuration <= 0.f) {
        return 1.f;
    }
    return std::clamp(blendElapsed / blendDuration, 0.f, 1.f);
}

VirtualCamera* CameraBrain::Choose() const {
    VirtualCamera* best = nullptr;
    for (VirtualCamera* candidate : RenderScene::Of(Runtime()).VirtualCameras()) {
        if (!candidate->IsLive()) {
            continue;
        }
        // A higher priority wins outright; the serial only breaks ties, so of two cameras at
        // priority 10 the one with the larger serial is taken.
        if (!best || candidate->priority > best->priority ||
            (candidate->priority == best->priority &&
             candidate->ActivationSerial() > best->ActivationSerial())) {
            best = candidate;
        }
    }
    return best;
}

void CameraBrain::LateUpdate() {
    // Must precede the reads of the target's transform below, or the view would use poses from
    // before this update.
    for (VirtualCamera* camera : RenderScene::Of(Runtime()).VirtualCameras()) {
        camera->UpdatePose();
    }
    Camera* camera = GetComponent<Camera>();
    VirtualCamera* chosen = Choose();
    Engine::Transform& eye = Transform();

    if (chosen != active.Get()) {
        const bool cut = chosen && chosen->cutOnFirstChoice && !chosen->chosenBefore;
        // hasPose is false until a virtual camera has first been applied, so the first choice has
        // no view to blend from and cuts.
        if (chosen && hasPose && defaultBlend > 0.f && !cut) {
            // Blend from wherever the camera is now, which also makes an interrupted blend smooth.
            fromPosition = eye.Position();
            fromRotation = eye.Rotation();
            fromFieldOfView = camera ? camera->fieldOfView : chosen->fieldOfView;
            blendElapsed = 0.f;
            blendDuration = defaultBlend;
            blending = true;
        } else {
            blending = false;
        }
        active = chosen;
        if (chosen) {
            // Marked after the cut test has read it, and also when the camera was blended to, so
            // cutOnFirstChoice works at most once per virtual camera.
            chosen->chosenBefore = true;
        }
    }
    if (!chosen) {
        blending = false;
        return;
    }

    const Engine::Transform& target = chosen->Transform();
    Vector3 position = target.Position();
    Quaternion rotation = target.Rotation();
    float fieldOfView = chosen->fieldOfView;
    if (blending) {
        // The frame that starts a blend already advances it: with a 0.5 second blend and a 0.1
        // second frame, the first step is at 0.2, eased to 0.104.
        blendElapsed += Runtime().Time().DeltaTime();
        if (blendElapsed >= blendDuration) {
            // The finishing frame keeps the target's exact values instead of interpolating.
            blending = false;
        } else {
            const float k = EaseInOut(blendElapsed / blendDuration);
            position = Math::Lerp(fromPosition, position, k);
            rotation = Math::Slerp(fromRotation, rotation, k);
            fieldOfView = Math::Lerp(fromFieldOfView, fieldOfView, k);
        }
    }
    eye.SetPosition(position);
    eye.SetRotation(rotation);
    if (camera) {
        camera->fieldOfView = fieldOfView;
    }
    hasPose = true;
}

} // namespace Engine
