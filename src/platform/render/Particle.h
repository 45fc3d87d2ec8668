#pragma once

#include "platform/math/Math.h"
#include "platform/ui/Color.h"

namespace Engine {

/// One live particle of a ParticleSystem, in world space.
struct Particle {
    Vector3 position{0.f, 0.f, 0.f};
    Vector3 velocity{0.f, 0.f, 0.f};
    /// Current diameter in world units.
    float size = 1.f;
    Engine::Color color = Engine::Color::White();
    /// Seconds since birth, and the seconds it lives in all.
    float age = 0.f;
    float lifetime = 1.f;
};

} // namespace Engine
