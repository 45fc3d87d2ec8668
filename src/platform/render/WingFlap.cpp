/*
 * Swings an object on a sine around the rotation Start recorded, or lets the angle decay while
 * ShouldFlap says no. LateUpdate sets the rotation afresh from restRotation, so errors don't pile
 * up.
 */
#include "platform/render/WingFlap.h"

#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Animator.h"

#include <cmath>
#include <numbers>

namespace Engine {

namespace {
constexpr float kReturnPerSecond = 10.f; // how fast a resting wing settles back
}

bool WingFlap::ShouldFlap() const {
    const Animator* source = animator.Get();
    if (!source || flapStates.empty()) {
        return true;
    }
    for (const std::string& state : flapStates) {
        if (source->IsInState(state)) {
            return true;
        }
    }
    return false;
}

void WingFlap::Start() {
    restRotation = Transform().LocalRotation();
}

void WingFlap::LateUpdate() {
    const float dt = Runtime().Time().DeltaTime();
    flapping = ShouldFlap();
    if (flapping) {
        // Wrapping keeps float precision over long runs: 0.95 + 12 · 0.01 = 1.07 becomes 0.07. At
        // rest the cycle stands still.
        cycle = std::fmod(cycle + frequency * dt, 1.f);
        angle = amplitude * std::sin(2.f * std::numbers::pi_v<float> * (cycle + phase));
    } else {
        angle *= std::exp(-kReturnPerSecond * dt);
    }
    Transform().SetLocalRotation(restRotation * Math::AngleAxis(angle, axis));
}

} // namespace Engine
