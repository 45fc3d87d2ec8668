/*
 * Runs a punch in one call: camera, arm release, hand path, then level completion. Each reference
 * is checked on its own, so a missing one skips only its own step; an unset camera or ragdoll
 * passes silently, while an unset waypoint, body or level is logged. The path is only started here
 * and plays on after the call returns.
 */
#include "game/Puncher.h"

#include "game/HumanRecipe.h"
#include "game/Level.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Rigidbody.h"
#include "platform/tween/Tweening.h"

#include <fmt/format.h>

namespace {
constexpr float kPunchSeconds = 1.f;
constexpr int kPathResolution = 10;
} // namespace

void Puncher::Punch(Engine::SceneObject*) {
    Engine::Log& log = Runtime().Log();
    if (finishedCamera) {
        finishedCamera->SetActive(true);
    }
    if (ragdoll) {
        HumanRecipe::ReleaseArm(*ragdoll, SceneObject());
    }
    if (puncherRb) {
        std::vector<Engine::Vector3> waypoints;
        waypoints.reserve(doPathTargets.size());
        for (std::size_t i = 0; i < doPathTargets.size(); ++i) {
            if (doPathTargets[i]) {
                waypoints.push_back(doPathTargets[i]->Transform().Position());
            } else {
                log.Error(fmt::format("Puncher '{}': doPathTargets[{}] is not set; the path skips it",
                                      SceneObject().Name(), i));
            }
        }
        if (pathEnd) {
            const Engine::Vector3 end = pathEnd->Transform().Position();
            // The end replaces the last waypoint collected, not the last slot: A, B, C with end E
            // gives A, B, E, but A, B and an unset third slot gives A, E. With nothing collected,
            // E is the whole path.
            if (waypoints.empty()) {
                waypoints.push_back(end);
            } else {
                waypoints.back() = end;
            }
        }
        // A hand follows one path: a punch again (a bite that began again) takes over from where the
        // hand is, instead of two paths pulling it each frame.
        punchPath.Kill();
        punchPath =
            Engine::Tweening::Path(*puncherRb, std::move(waypoints), kPunchSeconds,
                                   Engine::PathType::CatmullRom, Engine::PathMode::Full3D, kPathResolution)
                .SetOwner(SceneObject());
    } else {
        log.Error(
            fmt::format("Puncher '{}': puncherRb is not set; the hand does not move", SceneObject().Name()));
    }
    // Outside the body check above, so the level completes even when the hand cannot move.
    if (level) {
        level->Complete();
    } else {
        log.Error(fmt::format("Puncher '{}': level is not set; no level completes", SceneObject().Name()));
    }
}
