#include "game/Autopilot.h"

#include "game/BiteSpot.h"
#include "game/Level.h"
#include "game/Player.h"
#include "game/SurroundingsRecipe.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/ui/VirtualJoystick.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace Math = Engine::Math;
using Engine::Vector2;
using Engine::Vector3;

Vector2 Autopilot::Steer(const Vector3& position, const Vector3& forward, const Vector3& up,
                         const Vector3& target) const {
    const Vector3 toTarget = target - position;
    const Vector3 flatTarget = Math::ProjectOnPlane(toTarget, up);
    const Vector3 flatForward = Math::Normalize(Math::ProjectOnPlane(forward, up));

    // Stays 0 when forward runs along up or the target lies straight above or below, since neither
    // gives a heading to compare.
    float h = 0.f;
    if (flatForward != Math::kZero && Math::Magnitude(flatTarget) > 1e-4f) {
        const float side = Math::Dot(Math::Cross(flatForward, flatTarget), up) >= 0.f ? 1.f : -1.f;
        const float degrees = Math::Angle(flatForward, flatTarget) * side;
        // With the default 25 degrees, an error of 10 gives 0.4 and one of 60 is clamped to 1.
        h = Math::Clamp(degrees / fullTurnDegrees, -1.f, 1.f);
    }
    const float height = Math::Dot(toTarget, up);
    const float v = Math::Clamp(height / fullClimbDistance, -1.f, 1.f);
    return {h, v};
}

namespace {

// How high above an obstacle's face the downward probe for its top begins.
constexpr float kProbeHeight = 3.f;
// Below this distance from the spot the mosquito is there: nothing is in the way any more.
constexpr float kNearSpot = 0.35f;
// Rays to skip past (the mosquito's own sphere, body parts) before giving up on one line.
constexpr int kMaxSkips = 4;

// The nearest piece of the room along a ray, passing through anything else (the mosquito itself,
// the human): those are not in the way of a flight.
std::optional<Engine::RaycastHit> RoomHit(Engine::PhysicsWorld& physics, Vector3 origin,
                                          const Vector3& direction, float maxDistance) {
    float travelled = 0.f;
    for (int i = 0; i <= kMaxSkips && travelled < maxDistance; ++i) {
        auto hit = physics.Raycast(origin, direction, maxDistance - travelled);
        if (!hit) {
            return std::nullopt;
        }
        if (hit->collider && hit->collider->Layer() == SurroundingsRecipe::kLayer) {
            hit->distance += travelled;
            return hit;
        }
        constexpr float kStepPast = 0.01f;
        travelled += hit->distance + kStepPast;
        origin = hit->point + direction * kStepPast;
    }
    return std::nullopt;
}

} // namespace

Vector3 Autopilot::Waypoint(const Vector3& position, const Vector3& target) const {
    Engine::PhysicsWorld& physics = Engine::PhysicsWorld::Of(Runtime());
    const Vector3 toTarget = target - position;
    const float distance = Math::Magnitude(toTarget);
    if (distance <= kNearSpot) {
        return target;
    }
    const Vector3 direction = toTarget / distance;
    // The line to the spot, and the same line below the mosquito, where it will be once it descends
    // (it comes down faster than the straight line does): either meeting the room is in the way.
    const Vector3 below{0.f, -(overflyClearance + 0.05f), 0.f};
    std::optional<Engine::RaycastHit> blocking;
    for (const Vector3& offset : {Math::kZero, below}) {
        const auto hit = RoomHit(physics, position + offset, direction, distance);
        if (hit && (!blocking || hit->distance < blocking->distance)) {
            blocking = hit;
        }
    }
    if (!blocking) {
        return target;
    }
    // The obstacle's top where the way meets it: probe straight down from above.
    const Vector3 flat = Math::Normalize(Math::ProjectOnPlane(direction, Math::kUp));
    const Vector3 face = blocking->point + flat * 0.02f;
    const auto top = RoomHit(physics, face + Vector3(0.f, kProbeHeight, 0.f), -Math::kUp, kProbeHeight);
    const float topHeight = top ? top->point.y : face.y;
    Vector3 waypoint = target;
    waypoint.y = std::max(target.y, topHeight + overflyClearance);
    return waypoint;
}

void Autopilot::Update() {
    Player* mosquito = player.Get();
    BiteSpot* spot = biteSpot.Get();
    Level* played = level.Get();
    if (!mosquito || !spot || !joystick || !played) {
        return;
    }
    if (played->IsCompleted() || played->IsFailed() || played->IsReset()) {
        Release();
        return;
    }
    elapsed += Runtime().Time().DeltaTime();
    if (timeLimit > 0.f && elapsed >= timeLimit) {
        timedOut = true;
        Release();
        Runtime().Log().Warning(fmt::format("Autopilot: {} not finished in {} s; the level fails",
                                            played->SceneObject().Name(), timeLimit));
        played->Failed();
        return;
    }
    if (mosquito->isBiting) {
        Release();
        return;
    }

    const Engine::Transform& pose = mosquito->Transform();
    Vector3 target =
        spot->bitePosition ? spot->bitePosition->Transform().Position() : spot->Transform().Position();
    // The stick's vertical value moves the mosquito along the skin's outward direction while it
    // clings and along world up in flight; the horizontal one turns it about its own up.
    const Vector3 climbUp = mosquito->isEntryEnemy ? mosquito->targetDirectionNormal : Math::kUp;
    if (!mosquito->isEntryEnemy) {
        target = Waypoint(pose.Position(), target);
    }
    Vector2 input = Steer(pose.Position(), pose.Forward(), pose.Up(), target);
    input.y = Math::Clamp(Math::Dot(target - pose.Position(), climbUp) / fullClimbDistance, -1.f, 1.f);
    // An exactly centred stick stops the mosquito; keep a trace of input so that it flies on.
    if (input.x == 0.f && input.y == 0.f) {
        input.y = 1e-3f;
    }
    joystick->SetInput(input);
}

void Autopilot::OnDisable() {
    Release();
}

void Autopilot::Release() {
    if (Engine::VirtualJoystick* stick = joystick.Get()) {
        stick->ClearInput();
    }
}
