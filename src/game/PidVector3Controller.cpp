/*
 * Computes one PID step; the sums kept between calls belong to a single body, so two bodies must
 * not share an instance.
 */
#include "game/PidVector3Controller.h"

Engine::Vector3 PidVector3Controller::ComputeRequiredForce(const Engine::Vector3& currentPos,
                                                           const Engine::Vector3& desiredPos,
                                                           float deltaTime) {
    const Engine::Vector3 error = desiredPos - currentPos;
    intError += error * deltaTime;
    // prevError starts at zero, so a first error of 1 with deltaTime 0.02 gives a derivative of
    // 50.
    const Engine::Vector3 derivative = (error - prevError) / deltaTime;
    prevError = error;
    return Gains.P * error + Gains.I * intError + Gains.D * derivative;
}
