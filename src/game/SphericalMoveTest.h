#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"

namespace Engine {
class SceneObject;
class VirtualJoystick;
} // namespace Engine

/// A sample: every frame places `TargetObject` around `centerObject` at `centerDistance`, taking the
/// joystick's horizontal and vertical values as angles in radians.
class SphericalMoveTest : public Engine::Behaviour {
public:
    Engine::Ref<Engine::VirtualJoystick> joystick;
    Engine::Ref<Engine::SceneObject> centerObject;
    Engine::Ref<Engine::SceneObject> TargetObject;
    float rotateSpeed = 1.f;
    float joystickPower = 0.1f;
    Engine::Vector3 rotateAxis{0.f, 0.f, 0.f};
    Engine::Vector3 targetPosition{0.f, 0.f, 0.f};
    float centerDistance = 3.f;

    void Update() override;
};
