#pragma once

#include "platform/core/SceneObject.h"
#include "platform/math/Math.h"
#include "platform/ui/Image.h"

namespace Quelt::HyperCasual::Detail {

/// Shows the loading icon turning once per second about the screen's normal.
inline void Spin(Engine::Image& icon, float deltaTime) {
    icon.SetEnabled(true);
    Engine::Transform& transform = icon.Transform();
    transform.SetLocalRotation(transform.LocalRotation() *
                               Engine::Math::AngleAxis(360.f * deltaTime, Engine::Math::kForward));
}

} // namespace Quelt::HyperCasual::Detail
