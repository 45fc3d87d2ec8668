/*
 * Drives one vector of a scene object's transform for a leaf tween. Start reads the current value
 * of the chosen property once, and each Set writes a point on the line from there to the target
 * value back to the same property.
 */
#include "platform/tween/TransformVectorSetter.h"

#include "platform/core/SceneObject.h"

namespace Engine::Detail {

TransformVectorSetter::TransformVectorSetter(SceneObject& target, Property which, const Vector3& end)
    : object(&target)
    , property(which)
    , to(end) {}

void TransformVectorSetter::Start() {
    if (const SceneObject* target = object.Get()) {
        const Engine::Transform& transform = target->Transform();
        switch (property) {
        case Property::Position:
            from = transform.Position();
            break;
        case Property::LocalPosition:
            from = transform.LocalPosition();
            break;
        case Property::LocalScale:
            from = transform.LocalScale();
            break;
        }
    }
}

void TransformVectorSetter::Set(float k, float, int) {
    SceneObject* target = object.Get();
    if (!target) {
        return;
    }
    // k already contains the increment, so the other arguments are not needed. It may go beyond 1
    // with overshooting eases or incremental loops: from 2 to 5, k = 2.5 gives 9.5.
    const Vector3 value = from + (to - from) * k;
    Engine::Transform& transform = target->Transform();
    switch (property) {
    case Property::Position:
        transform.SetPosition(value);
        break;
    case Property::LocalPosition:
        transform.SetLocalPosition(value);
        break;
    case Property::LocalScale:
        transform.SetLocalScale(value);
        break;
    }
}

} // namespace Engine::Detail
