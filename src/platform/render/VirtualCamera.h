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
/// `follow` set, the camera stands at follow's position + followOffset (world space); with `lookAt`
/// set, it turns to look at that object's position (world up). Without them it keeps its own pose.
/// Owned by its object.
class VirtualCamera final : public Behaviour {
public:
    int priority = 10;
    Ref<Engine::SceneObject> follow;
    Ref<Engine::SceneObject> lookAt;
    Vector3 followOffset{0.f, 0.f, 0.f};
    /// Vertical field of view in degrees that the real camera takes while this one is chosen.
    float fieldOfView = 60.f;

    bool IsLive() const { return IsActiveAndEnabled(); }
    /// Grows with every activation across the runtime; orders ties of priority.
    std::uint64_t ActivationSerial() const { return activationSerial; }

    /// Places the camera from follow and lookAt. The brain calls it for live cameras each LateUpdate
    /// before it reads their poses.
    void UpdatePose();

    void OnEnable() override;
    void OnDisable() override;
    ~VirtualCamera() override;

private:
    std::uint64_t activationSerial = 0;
    bool registered = false;
};

} // namespace Engine
