/*
 * Turns each factory call into a tween record that the runtime's TweenSystem plays. A factory
 * finds the system, takes a fresh record from its pool, fills in the end value, target or setter,
 * and returns a handle to the record. The value itself does not change here: the system steps the
 * record in its tween phase. Tweens on scene objects and rigid bodies also store a weak guard, so
 * that they end when their target is destroyed.
 */
#include "platform/tween/Tweening.h"

#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Material.h"
#include "platform/tween/TweenRecord.h"
#include "platform/tween/TweenSystem.h"

#include <utility>

namespace Engine::Tweening {

namespace {

using Detail::TweenKind;
using Detail::TweenRecord;

// The guarded flag says that an empty guard means a destroyed target. Factories without a scene
// target, such as To, set neither.
TweenRecord& ObjectTween(TweenSystem& system, TweenKind kind, Engine::SceneObject& object, float duration) {
    TweenRecord& r = system.NewRecord(kind, duration);
    r.object = object;
    r.guard = Ref<Object>(&object);
    r.guarded = true;
    return r;
}

TweenRecord& PathRecord(TweenSystem& system, std::vector<Vector3> waypoints, float duration, PathType type,
                        PathMode mode, int resolution) {
    TweenRecord& r = system.NewRecord(TweenKind::Path, duration);
    r.waypoints = std::move(waypoints);
    r.pathType = type;
    r.pathMode = mode;
    // At least one sample per segment is kept for measuring the curve, so 0 or -5 becomes 1.
    r.resolution = resolution < 1 ? 1 : resolution;
    return r;
}

} // namespace

// Records only the end position; the object's current position is not read by this call.
Tween Move(Transform& transform, const Vector3& target, float duration) {
    Engine::SceneObject& object = transform.SceneObject();
    TweenSystem& system = TweenSystem::Of(object.Runtime());
    TweenRecord& r = ObjectTween(system, TweenKind::Move, object, duration);
    r.to = target;
    return system.HandleOf(r);
}

Tween LocalMove(Transform& transform, const Vector3& target, float duration) {
    Engine::SceneObject& object = transform.SceneObject();
    TweenSystem& system = TweenSystem::Of(object.Runtime());
    TweenRecord& r = ObjectTween(system, TweenKind::LocalMove, object, duration);
    r.to = target;
    return system.HandleOf(r);
}

Tween Rotate(Transform& transform, const Quaternion& target, float duration) {
    Engine::SceneObject& object = transform.SceneObject();
    TweenSystem& system = TweenSystem::Of(object.Runtime());
    TweenRecord& r = ObjectTween(system, TweenKind::Rotate, object, duration);
    // Interpolating rotations needs unit quaternions. A target of w = 2, x = y = z = 0 is stored
    // as w = 1, the same rotation.
    r.rotationTo = glm::normalize(target);
    return system.HandleOf(r);
}

Tween Scale(Transform& transform, const Vector3& target, float duration) {
    Engine::SceneObject& object = transform.SceneObject();
    TweenSystem& system = TweenSystem::Of(object.Runtime());
    TweenRecord& r = ObjectTween(system, TweenKind::Scale, object, duration);
    r.to = target;
    return system.HandleOf(r);
}

Tween Color(Runtime& runtime, std::shared_ptr<Material> material, const Engine::Color& target,
            float duration) {
    // Tested before a record is taken, so a refused call leaves the pool alone and returns an
    // inert handle.
    if (!material) {
        runtime.Log().Error("Tweening::Color: no material given; no tween made");
        return {};
    }
    TweenSystem& system = TweenSystem::Of(runtime);
    TweenRecord& r = system.NewRecord(TweenKind::Color, duration);
    // The record shares ownership, so the material stays alive while the record holds it and needs
    // no guard.
    r.material = std::move(material);
    r.colorTo = target;
    return system.HandleOf(r);
}

Tween Path(Rigidbody& body, std::vector<Vector3> waypoints, float duration, PathType type, PathMode mode,
           int resolution) {
    TweenSystem& system = TweenSystem::Of(body.Runtime());
    TweenRecord& r = PathRecord(system, std::move(waypoints), duration, type, mode, resolution);
    Ref<Rigidbody> target(&body);
    r.guard = Ref<Object>(&body);
    r.guarded = true;
    // Both callbacks capture a weak reference, not the body, and check it on each call. No start
    // is stored in the record; the getter supplies the body's position.
    r.vectorGetter = [target] { return target ? target->Position() : Vector3{0.f, 0.f, 0.f}; };
    r.vectorSetter = [target](const Vector3& position) {
        if (Rigidbody* rigidbody = target.Get()) {
            rigidbody->MovePosition(position);
        }
    };
    return system.HandleOf(r);
}

// The start is given, so there is no getter. Nothing guards this tween either: whatever the setter
// captures must outlive it, or the caller must kill it first.
Tween Path(Runtime& runtime, Vector3 start, std::function<void(const Vector3&)> setter,
           std::vector<Vector3> waypoints, float duration, PathType type, PathMode mode, int resolution) {
    TweenSystem& system = TweenSystem::Of(runtime);
    TweenRecord& r = PathRecord(system, std::move(waypoints), duration, type, mode, resolution);
    r.from = start;
    r.vectorSetter = std::move(setter);
    return system.HandleOf(r);
}

Tween To(Runtime& runtime, float from, float to, float duration, std::function<void(float)> setter) {
    TweenSystem& system = TweenSystem::Of(runtime);
    TweenRecord& r = system.NewRecord(TweenKind::Float, duration);
    r.floatFrom = from;
    r.floatTo = to;
    r.floatSetter = std::move(setter);
    return system.HandleOf(r);
}

Engine::Sequence CreateSequence(Runtime& runtime) {
    return TweenSystem::Of(runtime).CreateSequence();
}

} // namespace Engine::Tweening
