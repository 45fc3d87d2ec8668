#pragma once

#include "platform/core/Component.h"
#include "platform/render/Particle.h"
#include "platform/render/ParticleSettings.h"

#include <span>
#include <vector>

namespace Engine {

/// A particle effect simulated on the CPU each frame on scaled game time, with the runtime's seeded
/// random numbers, so a run with the same seed gives the same particles. Particles live in world
/// space (moving the object does not drag the living ones). Storage for maxParticles is reserved on
/// Awake and on Play, so a steady frame allocates nothing. Owned by its object.
class ParticleSystem final : public Behaviour {
public:
    ParticleSettings settings;
    /// Play when the object first becomes active.
    bool playOnAwake = true;

    /// Starts emitting from the beginning of a cycle (the start burst included). Playing again while
    /// playing restarts the cycle; living particles stay.
    void Play();
    /// Stops emitting; the living particles live out their lives.
    void Stop();
    /// Removes every living particle (emission state unchanged).
    void Clear();
    /// True while emitting or while particles are alive.
    bool IsPlaying() const;
    bool IsEmitting() const { return emitting; }

    /// Looping switched off while playing lets the current cycle finish, then emission stops.
    bool Loop() const { return settings.looping; }
    void SetLoop(bool looping) { settings.looping = looping; }

    std::span<const Particle> Particles() const { return particles; }
    std::size_t ParticleCount() const { return particles.size(); }
    /// Seconds into the current emission cycle.
    float CycleTime() const { return cycleTime; }

    /// Advances the simulation by `dt` seconds (Update does this with the frame's game time).
    void Simulate(float dt);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    ~ParticleSystem() override;

private:
    void Emit(int count);
    void Reserve();

    std::vector<Particle> particles;
    float cycleTime = 0.f;
    float emissionDebt = 0.f; // fractional particles owed by the rate
    bool emitting = false;
    bool registered = false;
};

} // namespace Engine
