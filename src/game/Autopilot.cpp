/*
 * Steers the mosquito by writing one stick value per frame. Update clears the stick and stops
 * early when the level has ended, the time is up or a bite is under way. Otherwise it aims at the
 * bite position, takes the turn from Steer and works out the climb itself. Disabling the component
 * also clears the stick, so no old input lingers.
 */
#include "game/Autopilot.h"

#include "game/BiteSpot.h"
#include "game/Level.h"
#include "game/Player.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/VirtualJoystick.h"

#include <fmt/format.h>

#include <cmath>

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
    // Counted before the bite check, so time spent biting also uses up the limit.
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
    const Vector3 target =
        spot->bitePosition ? spot->bitePosition->Transform().Position() : spot->Transform().Position();
    // The stick's vertical value moves the mosquito along the skin's outward direction while it
    // clings and along world up in flight; the horizontal one turns it about its own up.
    const Vector3 climbUp = mosquito->isEntryEnemy ? mosquito->targetDirectionNormal : Math::kUp;
    Vector2 input = Steer(pose.Position(), pose.Forward(), pose.Up(), target);
    // Replaces Steer's vertical value, which is measured along the mosquito's own up, with one
    // along climbUp: 0.06 below the target at the default 0.15 gives 0.4.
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
