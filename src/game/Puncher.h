#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <vector>

namespace Engine {
class Rigidbody;
class SceneObject;
} // namespace Engine

class Level;

/// The enemy's punching hand: Punch swings it along its waypoints, switches the finishing camera on
/// and completes the level at once (the level does not wait for the hand to arrive).
class Puncher : public Engine::Behaviour {
public:
    Engine::Ref<Engine::Rigidbody> puncherRb;
    /// The waypoints of the punch, in order; their world positions are read when the punch starts.
    std::vector<Engine::Ref<Engine::SceneObject>> doPathTargets;
    /// Activated when the punch starts.
    Engine::Ref<Engine::SceneObject> finishedCamera;
    Engine::Ref<Level> level;

    /// Starts the punch. `target` is not used. A second punch starts a second path and completes the
    /// level again.
    void Punch(Engine::SceneObject* target);
};
