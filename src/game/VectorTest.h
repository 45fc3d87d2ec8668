#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <string>

namespace Engine {
class SceneObject;
} // namespace Engine

/// A diagnostic: during trigger contact it measures the angle between the point mirrored from the
/// other collider's nearest point and a cross product of positions, logs it ("angle: "), moves
/// `crossDirection` to that cross product and draws the vectors.
class VectorTest : public Engine::Behaviour {
public:
    Engine::Ref<Engine::SceneObject> targetObject;
    Engine::Ref<Engine::SceneObject> normalDirection;
    Engine::Ref<Engine::SceneObject> crossDirection;

    void OnTriggerStay(Engine::Collider& other) override;
};
