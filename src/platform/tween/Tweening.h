#pragma once

#include "platform/math/Math.h"
#include "platform/tween/PathType.h"
#include "platform/tween/Sequence.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Color.h"

#include <functional>
#include <vector>

namespace Engine {

class Rigidbody;
class Runtime;
class Transform;

/// The tween factories. Each returns a handle to a tween that plays at once on the target's runtime
/// (see Tween for timing, start values and loops). Scene targets are held weakly: when the object is
/// destroyed the tween ends silently. A duration of 0 or less
/// completes in the first tween phase it runs in.
namespace Tweening {

/// Moves the object's world position to `target`.
Tween Move(Transform& transform, const Vector3& target, float duration);
/// Moves the object's local position to `target`.
Tween LocalMove(Transform& transform, const Vector3& target, float duration);
/// Turns the object's world rotation to `target` along the shortest arc.
Tween Rotate(Transform& transform, const Quaternion& target, float duration);
/// Scales the object's local scale to `target`.
Tween Scale(Transform& transform, const Vector3& target, float duration);
/// Blends a colour (all four channels) from what `getter` gives as the tween starts to `target`,
/// handing each value to `setter`; the caller says whose colour it is (a material's, a graphic's).
/// Without a getter or a setter no tween is made (logged; the handle is inert).
Tween Color(Runtime& runtime, std::function<Engine::Color()> getter,
            std::function<void(const Engine::Color&)> setter, const Engine::Color& target, float duration);
/// Moves a rigid body from where it is through `waypoints` with MovePosition, at constant speed along
/// the curve (arc length sampled with `resolution` points per segment). An empty list stays put and
/// still completes after `duration`.
Tween Path(Rigidbody& body, std::vector<Vector3> waypoints, float duration,
           PathType type = PathType::CatmullRom, PathMode mode = PathMode::Full3D, int resolution = 10);
/// A path tween through any setter, starting from `start` (for bodies without a Rigidbody, tests).
Tween Path(Runtime& runtime, Vector3 start, std::function<void(const Vector3&)> setter,
           std::vector<Vector3> waypoints, float duration, PathType type = PathType::CatmullRom,
           PathMode mode = PathMode::Full3D, int resolution = 10);
/// A float from `from` to `to`, handed to `setter` every frame.
Tween To(Runtime& runtime, float from, float to, float duration, std::function<void(float)> setter);
/// An empty sequence on the runtime.
Engine::Sequence CreateSequence(Runtime& runtime);

} // namespace Tweening
} // namespace Engine
