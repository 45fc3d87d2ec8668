#include "game/AlignToGround.h"

#include "platform/core/SceneObject.h"

#include <cmath>

void AlignToGround::Update() {
    Engine::Transform& transform = Transform();
    const Engine::Vector3 e = transform.EulerAngles();
    const Engine::Vector3 f = transform.Forward();
    const float elevation = std::atan2(f.y, std::sqrt(f.x * f.x + f.z * f.z));
    // A positive pitch about X turns the forward direction downwards, so an upward elevation is taken
    // away by adding it to the pitch.
    transform.SetEulerAngles({e.x + elevation * 57.29578f, e.y, e.z});
}
