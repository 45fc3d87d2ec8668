/*
 * Turns each factory call into a leaf record in the runtime's TweenSystem and gives back a handle
 * to it. A factory picks a setter, the object that reads and writes the animated value, and passes
 * it to Leaf, which stores it in a new record. Factories with a scene target also pass that target
 * as guard, so the tween ends with it; those working through plain callbacks have no guard.
 * Sequences skip Leaf and come straight from the system.
 */
#include "platform/tween/Tweening.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Rigidbody.h"
#include "platform/tween/ColorSetter.h"
#include "platform/tween/FloatSetter.h"
#include "platform/tween/PathSetter.h"
#include "platform/tween/RotationSetter.h"
#include "platform/tween/TransformVectorSetter.h"
#include "platform/tween/TweenRecord.h"
#include "platform/tween/TweenSystem.h"

#include <memory>
#include <utility>

namespace Engine::Tweening {

namespace {

using Detail::TransformVectorSetter;
using Detail::TweenKind;
using Detail::TweenRecord;

/// A leaf tween of `setter`, ended with the scene object or component `guard` when one is given.
Tween Leaf(TweenSystem& system, std::unique_ptr<Detail::TweenSetter> setter, float duration,
           Object* guard = nullptr) {
    // The system owns the record, which already counts as playing; the setter and guard are filled
    // in here, before control returns to the caller and a tween phase can reach it.
    TweenRecord& r = system.NewRecord(TweenKind::Leaf, duration);
    r.setter = std::move(setter);
    if (guard) {
        r.guard = Ref<Object>(guard);
        // A Ref is null both when no target was given and when the target has been destroyed. The
        // flag tells the two apart, so an unguarded tween isn't taken for an orphaned one.
        r.guarded = true;
    }
    return system.HandleOf(r);
}

Tween TransformVector(Transform& transform, TransformVectorSetter::Property property, const Vector3& target,
                      float duration) {
    Engine::SceneObject& object = transform.SceneObject();
    // The same object is what the setter works on and what guards the tween.
    return Leaf(TweenSystem::Of(object.Runtime()),
                std::make_unique<TransformVectorSetter>(object, property, target), duration, &object);
}

} // namespace

Tween Move(Transform& transform, const Vector3& target, float duration) {
    return TransformVector(transform, TransformVectorSetter::Property::Position, target, duration);
}

Tween LocalMove(Transform& transform, const Vector3& target, float duration) {
    return TransformVector(transform, TransformVectorSetter::Property::LocalPosition, target, duration);
}

Tween Scale(Transform& transform, const Vector3& target, float duration) {
    return TransformVector(transform, TransformVectorSetter::Property::LocalScale, target, duration);
}

Tween Rotate(Transform& transform, const Quaternion& target, float duration) {
    Engine::SceneObject& object = transform.SceneObject();
    return Leaf(TweenSystem::Of(object.Runtime()), std::make_unique<Detail::RotationSetter>(object, target),
                duration, &object);
}

Tween Color(Runtime& runtime, std::function<Engine::Color()> getter,
            std::function<void(const Engine::Color&)> setter, const Engine::Color& target, float duration) {
    // Tested before TweenSystem::Of, so a refused call doesn't add a tween system to the runtime.
    if (!getter || !setter) {
        runtime.Log().Error("Tweening::Color: no colour to read or set given; no tween made");
        return {};
    }
    return Leaf(TweenSystem::Of(runtime),
                std::make_unique<Detail::ColorSetter>(std::move(getter), std::move(setter), target),
                duration);
}

Tween Path(Rigidbody& body, std::vector<Vector3> waypoints, float duration, PathType type, PathMode mode,
           int resolution) {
    // Both lambdas copy this weak reference because they outlive the call; capturing `body` itself
    // could dangle.
    Ref<Rigidbody> target(&body);
    Detail::PathSetter::Settings settings{
        .waypoints = std::move(waypoints),
        .type = type,
        .mode = mode,
        .resolution = resolution,
        .getter = [target] { return target ? target->Position() : Vector3{0.f}; },
        .setter =
            [target](const Vector3& position) {
                if (Rigidbody* rigidbody = target.Get()) {
                    rigidbody->MovePosition(position);
                }
            }};
    // The guard is the component, not its scene object, so removing just the Rigidbody also ends
    // the tween.
    return Leaf(TweenSystem::Of(body.Runtime()), std::make_unique<Detail::PathSetter>(std::move(settings)),
                duration, &body);
}

Tween Path(Runtime& runtime, Vector3 start, std::function<void(const Vector3&)> setter,
           std::vector<Vector3> waypoints, float duration, PathType type, PathMode mode, int resolution) {
    // The start is fixed by the caller here, so there is no getter; the Rigidbody overload does
    // the reverse.
    Detail::PathSetter::Settings settings{.waypoints = std::move(waypoints),
                                          .type = type,
                                          .mode = mode,
                                          .resolution = resolution,
                                          .start = start,
                                          .getter = nullptr,
                                          .setter = std::move(setter)};
    return Leaf(TweenSystem::Of(runtime), std::make_unique<Detail::PathSetter>(std::move(settings)),
                duration);
}

Tween To(Runtime& runtime, float from, float to, float duration, std::function<void(float)> setter) {
    // With no guard, whatever `setter` captures must outlive the tween, unless the caller kills it
    // or gives it an owner.
    return Leaf(TweenSystem::Of(runtime), std::make_unique<Detail::FloatSetter>(from, to, std::move(setter)),
                duration);
}

Engine::Sequence CreateSequence(Runtime& runtime) {
    return TweenSystem::Of(runtime).CreateSequence();
}

} // namespace Engine::Tweening
