#include "platform/tween/RotationSetter.h"

#include "platform/core/SceneObject.h"

namespace Engine::Detail {

namespace {

/// Rotation blend along the shorter arc without clamping, so overshooting eases overshoot.
Quaternion Nlerp(const Quaternion& a, const Quaternion& b, float t) {
    const Quaternion blended = a * (1.f - t) + b * t;
    const float length = glm::length(blended);
    return length > 1e-12f ? blended / length : b;
}

/// `delta` applied `times` times.
Quaternion Power(const Quaternion& delta, int times) {
    if (times == 0) {
        return Math::kIdentity;
    }
    const float angle = glm::angle(delta);
    if (angle < 1e-7f) {
        return Math::kIdentity;
    }
    return glm::angleAxis(angle * static_cast<float>(times), glm::axis(delta));
}

} // namespace

RotationSetter::RotationSetter(SceneObject& target, const Quaternion& end)
    : object(&target)
    , to(glm::normalize(end)) {}

void RotationSetter::Start() {
    if (const SceneObject* target = object.Get()) {
        from = target->Transform().Rotation();
        // The shorter arc: q and −q are the same rotation.
        if (glm::dot(from, to) < 0.f) {
            to = -to;
        }
    }
}

void RotationSetter::Set(float, float eased, int increment) {
    SceneObject* target = object.Get();
    if (!target) {
        return;
    }
    Quaternion rotation = eased >= 1.f ? to : Nlerp(from, to, eased);
    if (increment != 0) {
        rotation = Power(to * glm::inverse(from), increment) * rotation;
    }
    target->Transform().SetRotation(glm::normalize(rotation));
}

} // namespace Engine::Detail
