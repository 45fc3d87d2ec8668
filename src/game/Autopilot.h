#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"

namespace Engine {
class VirtualJoystick;
}
class BiteSpot;
class Level;
class Player;

/// Plays a level the way a player would: each frame it looks at the mosquito's pose and the bite
/// spot's position and moves the virtual joystick, never the mosquito itself. The horizontal value
/// turns the mosquito's forward towards the spot within the plane across its up direction (the skin's
/// outward direction while clinging), the vertical value closes the height along that up direction.
/// In flight it looks along its way to the spot, as a player does: when a piece of the room stands in
/// between, it climbs to fly over it and comes down behind it. Once the bite has begun it lets go of
/// the stick. If the level is neither completed nor otherwise
/// ended after `timeLimit` game seconds, it logs a warning and fails the level.
class Autopilot : public Engine::Behaviour {
public:
    Engine::Ref<Player> player;
    Engine::Ref<BiteSpot> biteSpot;
    Engine::Ref<Engine::VirtualJoystick> joystick;
    Engine::Ref<Level> level;
    /// Game seconds before the level is failed; 0 or less: no limit.
    float timeLimit = 60.f;
    /// Turn error in degrees that gives full horizontal deflection.
    float fullTurnDegrees = 25.f;
    /// Height error in metres that gives full vertical deflection.
    float fullClimbDistance = 0.15f;

    /// Game seconds since the level began.
    float Elapsed() const { return elapsed; }
    /// The time limit ran out and the level was failed.
    bool TimedOut() const { return timedOut; }

    /// Height in metres the mosquito keeps above an obstacle it flies over.
    float overflyClearance = 0.2f;

    /// The stick values for a mosquito at `position` with `forward` and `up` steering towards `target`
    /// (x: horizontal, y: vertical), each within −1…1.
    Engine::Vector2 Steer(const Engine::Vector3& position, const Engine::Vector3& forward,
                          const Engine::Vector3& up, const Engine::Vector3& target) const;

    void Update() override;
    void OnDisable() override;

    /// Where to fly from `position` to reach `target` in flight: the target itself, or, when a
    /// solid piece of the room is in the way, the target raised to fly over that piece.
    Engine::Vector3 Waypoint(const Engine::Vector3& position, const Engine::Vector3& target) const;

private:
    void Release();

    float elapsed = 0.f;
    bool timedOut = false;
};
