#pragma once

#include "platform/ui/Color.h"

namespace Engine {

/// The outline each particle is drawn with: a soft round dot, or a heart.
enum class ParticleShape { Circle, Heart };

/// How a ParticleSystem emits and moves its particles. Times are seconds of game time.
struct ParticleSettings {
    /// Length of one emission cycle.
    float duration = 5.f;
    /// Start a new cycle when one ends; otherwise the system stops emitting after one cycle.
    bool looping = true;
    float startLifetime = 5.f;
    /// Speed at birth, outwards from the centre of the emission sphere.
    float startSpeed = 5.f;
    float startSize = 1.f;
    Engine::Color startColor = Engine::Color::White();
    /// Particles per second through each cycle.
    float emissionRate = 10.f;
    /// Particles emitted at once at the start of each cycle.
    int burstCount = 0;
    /// Multiplier on the world's gravity (−9.81 on Y); negative rises.
    float gravityModifier = 0.f;
    /// Radius of the emission sphere around the object's position; 0 emits from the point.
    float shapeRadius = 1.f;
    /// Colour at the end of a particle's life; the colour blends from startColor to it.
    Engine::Color endColor = Engine::Color::White();
    /// Size at the end of a particle's life as a factor of its start size.
    float endSizeFactor = 1.f;
    /// Most particles alive at once; further births are skipped.
    int maxParticles = 1000;
    /// The outline of each particle's camera-facing quad.
    ParticleShape shape = ParticleShape::Circle;
};

} // namespace Engine
