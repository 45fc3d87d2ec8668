#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"

#include <vector>

namespace Engine {
class Rigidbody;
class SceneObject;
} // namespace Engine

/// A body part of the enemy that the mosquito can cling to. It publishes the direction of the part's
/// long axis every frame and, once at creation, makes the part's rigid bodies `massScaleFactor` times
/// heavier so that the mosquito does not push the ragdoll around.
class EnemyPart : public Engine::Behaviour {
public:
    /// A point on the part's long axis, away from the part's own origin.
    Engine::Ref<Engine::SceneObject> axisObj;
    /// Unit direction from the part's origin to `axisObj`; zero when they (nearly) coincide.
    Engine::Vector3 NormalizedAxisDirection{0.f, 0.f, 0.f};
    float massScaleFactor = 10.f;
    /// The active rigid bodies on the part and below it, collected at creation.
    std::vector<Engine::Ref<Engine::Rigidbody>> rigidbodies;

    void Awake() override;
    void Update() override;

private:
    bool reportedMissingAxis = false;
};
