#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"
#include "platform/render/VirtualCamera.h"

namespace Engine {

class Camera;

/// Drives the Camera on its object from the virtual cameras. Each LateUpdate it updates the live
/// virtual cameras' poses, picks the live one with the highest priority (the most recently activated
/// on a tie), and when the choice changes blends the camera's position, rotation and field of view
/// from where it was to the new camera over `defaultBlend` seconds of game time, eased in and out.
/// The first choice of all, and the first choice of a camera marked cutOnFirstChoice, cut instead.
/// Without any live virtual camera the camera stays where it is. Owned by its object.
class CameraBrain final : public Behaviour {
public:
    /// Blend time in seconds when the chosen camera changes; 0 cuts.
    float defaultBlend = 0.5f;

    /// The chosen live virtual camera, or null.
    VirtualCamera* ActiveVirtualCamera() const { return active.Get(); }
    bool IsBlending() const { return blending; }
    /// 0…1 through the current blend (1 when not blending).
    float BlendProgress() const;

    void LateUpdate() override;

private:
    VirtualCamera* Choose() const;

    Ref<VirtualCamera> active;
    bool blending = false;
    bool hasPose = false;
    float blendElapsed = 0.f;
    float blendDuration = 0.f;
    Vector3 fromPosition{0.f, 0.f, 0.f};
    Quaternion fromRotation{1.f, 0.f, 0.f, 0.f};
    float fromFieldOfView = 60.f;
};

} // namespace Engine
