#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/tween/Tween.h"

#include <vector>

namespace Engine {
class Rigidbody;
class SceneObject;
} // namespace Engine

class Level;

/// The enemy's punching hand: Punch lets its arm go, swings the hand along its waypoints to the bite
/// spot, switches the finishing camera on and completes the level at once (the
/// level does not wait for the hand to arrive).
class Puncher : public Engine::Behaviour {
public:
    Engine::Ref<Engine::Rigidbody> puncherRb;
    /// The waypoints of the punch, in order; their world positions are read when the punch starts.
    std::vector<Engine::Ref<Engine::SceneObject>> doPathTargets;
    /// Where the punch lands: the mosquito sitting on the bite spot. When set, the path ends where it
    /// is at the punch (the last waypoint, which the level puts on the spot, is moved onto it), so the
    /// hand reaches the mosquito even if the body under it has moved.
    Engine::Ref<Engine::SceneObject> pathEnd;
    /// The human this hand belongs to; when set, the punch lets the hand's arm go to follow it
    /// (HumanRecipe::ReleaseArm).
    Engine::Ref<Engine::SceneObject> ragdoll;
    /// Activated when the punch starts.
    Engine::Ref<Engine::SceneObject> finishedCamera;
    Engine::Ref<Level> level;

    /// Starts the punch. `target` is not used. A second punch starts a second path from where the hand
    /// is (the first one stops there) and completes the level again.
    void Punch(Engine::SceneObject* target);

private:
    Engine::Tween punchPath;
};
