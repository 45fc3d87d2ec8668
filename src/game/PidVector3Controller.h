#pragma once

#include "game/Gains.h"
#include "platform/math/Math.h"

/// A three-axis PID controller that turns a position error into a corrective force. Not a component:
/// the owner keeps one per controlled body and calls it once per step.
class PidVector3Controller {
public:
    ::Gains Gains;
    /// Accumulated error × time.
    Engine::Vector3 intError{0.f, 0.f, 0.f};
    /// The error of the previous call.
    Engine::Vector3 prevError{0.f, 0.f, 0.f};

    /// All gains 0.
    PidVector3Controller() = default;
    PidVector3Controller(float p, float i, float d)
        : Gains(p, i, d) {}
    explicit PidVector3Controller(const ::Gains& gains)
        : Gains(gains) {}

    /// P × error + I × accumulated error + D × (error − previous error) ÷ deltaTime, per component,
    /// with error = desiredPos − currentPos. deltaTime must be positive: 0 makes the derivative term
    /// infinite or not a number.
    Engine::Vector3 ComputeRequiredForce(const Engine::Vector3& currentPos, const Engine::Vector3& desiredPos,
                                         float deltaTime);
};
