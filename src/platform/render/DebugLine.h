#pragma once

#include "platform/math/Math.h"
#include "platform/ui/Color.h"

namespace Engine {

/// A diagnostic line in world space, shown until game time reaches `expiresAt` (and at least in the
/// frame it was drawn).
struct DebugLine {
    Vector3 from{0.f, 0.f, 0.f};
    Vector3 to{0.f, 0.f, 0.f};
    Engine::Color color = Engine::Color::White();
    double expiresAt = 0.0;
    long long frame = 0; // the frame it was drawn in
};

} // namespace Engine
