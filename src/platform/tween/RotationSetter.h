#pragma once

#include "platform/core/Ref.h"
#include "platform/math/Math.h"
#include "platform/tween/TweenSetter.h"

namespace Engine {
class SceneObject;
}

namespace Engine::Detail {

/// Turns a scene object's world rotation from where it is at the start to `to`, along the shorter
/// arc; incremental loops turn on by the same change. Nothing happens once the object is gone.
class RotationSetter final : public TweenSetter {
public:
    RotationSetter(SceneObject& object, const Quaternion& to);

    void Start() override;
    void Set(float k, float eased, int increment) override;

private:
    Ref<SceneObject> object;
    Quaternion from{1.f, 0.f, 0.f, 0.f};
    Quaternion to;
};

} // namespace Engine::Detail
