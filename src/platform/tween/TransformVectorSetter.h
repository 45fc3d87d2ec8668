#pragma once

#include "platform/core/Ref.h"
#include "platform/math/Math.h"
#include "platform/tween/TweenSetter.h"

namespace Engine {
class SceneObject;
}

namespace Engine::Detail {

/// Moves or scales a scene object: its world position, local position or local scale goes from
/// where it is at the start to `to`. Nothing happens once the object is gone.
class TransformVectorSetter final : public TweenSetter {
public:
    enum class Property { Position, LocalPosition, LocalScale };

    TransformVectorSetter(SceneObject& object, Property property, const Vector3& to);

    void Start() override;
    void Set(float k, float eased, int increment) override;

private:
    Ref<SceneObject> object;
    Property property;
    Vector3 from{0.f, 0.f, 0.f};
    Vector3 to;
};

} // namespace Engine::Detail
