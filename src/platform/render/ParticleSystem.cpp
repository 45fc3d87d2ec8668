/*
 * Simulates particles in one flat vector whose order carries no meaning. Each Update passes the
 * frame's time to Simulate, which first ages and moves the living, then emits for the elapsed part
 * of the cycle. Births from bursts and from the rate both go through Emit, which enforces the cap.
 * Newborns are therefore first moved by the next Simulate call.
 */
#include "platform/render/ParticleSystem.h"

#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/render/RenderScene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Engine {

namespace {
constexpr float kGravity = -9.81f;
constexpr float kShortestCycle = 0.01f; // a zero or negative duration would never end a cycle
} // namespace

void ParticleSystem::Reserve() {
    // Clamped before the cast, since a negative int would become a huge size_t.
    const auto wanted = static_cast<std::size_t>(std::max(settings.maxParticles, 0));
    if (particles.capacity() < wanted) {
        particles.reserve(wanted);
    }
}

void ParticleSystem::Play() {
    Reserve();
    emitting = true;
    cycleTime = 0.f;
    emissionDebt = 0.f;
    Emit(settings.burstCount);
}

void ParticleSystem::Stop() {
    emitting = false;
    emissionDebt = 0.f;
}

void ParticleSystem::Clear() {
    particles.clear();
}

bool ParticleSystem::IsPlaying() const {
    return emitting || !particles.empty();
}

void ParticleSystem::Emit(int count) {
    if (count <= 0) {
        return;
    }
    Engine::Random& random = Runtime().Random();
    const Vector3 origin = Transform().Position();
    const auto limit = static_cast<std::size_t>(std::max(settings.maxParticles, 0));
    for (int i = 0; i < count && particles.size() < limit; ++i) {
        // A direction uniform on the sphere, and a point in the sphere's volume along it.
        const float z = random.Range(-1.f, 1.f);
        const float phi = random.Range(0.f, 2.f * std::numbers::pi_v<float>);
        // A uniform height with a uniform angle covers the sphere's surface evenly; ring is the
        // circle's radius at that height, so z = 0.6 gives 0.8.
        const float ring = std::sqrt(std::max(0.f, 1.f - z * z));
        const Vector3 direction{ring * std::cos(phi), z, ring * std::sin(phi)};
        // Volume grows with the cube of the radius, so the cube root keeps births from crowding
        // the centre: 0.125 gives half the radius, which encloses an eighth of the volume.
        const float depth = std::cbrt(random.Value());
        Particle particle;
        particle.position = origin + direction * (settings.shapeRadius * depth);
        particle.velocity = direction * settings.startSpeed;
        particle.size = settings.startSize;
        particle.color = settings.startColor;
        particle.age = 0.f;
        // Kept above zero because Simulate divides age by lifetime.
        particle.lifetime = std::max(settings.startLifetime, 1e-4f);
        particles.push_back(particle);
    }
}

void ParticleSystem::Simulate(float dt) {
    if (dt < 0.f) {
        return;
    }
    // Age and move the living particles; the dead are removed by swapping in the last one.
    const Vector3 gravity{0.f, kGravity * settings.gravityModifier, 0.f};
    for (std::size_t i = 0; i < particles.size();) {
        Particle& p = particles[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // The index stays put so that the particle swapped in is aged in this same pass.
            p = particles.back();
            particles.pop_back();
            continue;
        }
        // Velocity changes before position, so gravity already counts in this step: from rest,
        // with modifier 1 and dt 0.1, velocity becomes -0.981 and the particle drops 0.0981.
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        const float life = p.age / p.lifetime;
        // Colour and size are derived afresh from the current settings, so editing those also
        // changes living particles.
        p.color = Engine::Color::Lerp(settings.startColor, settings.endColor, life);
        p.size = settings.startSize * Math::Lerp(1.f, settings.endSizeFactor, life);
        ++i;
    }

    // Emission through the cycle, possibly crossing its end.
    const float duration = std::max(settings.duration, kShortestCycle);
    float remaining = dt;
    // A long step is split at cycle ends: with duration 5, cycleTime 4.9 and dt 0.3, 0.1 finishes
    // the cycle and 0.2 runs in the next, after its burst.
    while (emitting && remaining > 0.f) {
        const float left = duration - cycleTime;
        const float step = std::min(remaining, left);
        emissionDebt += std::max(settings.emissionRate, 0.f) * step;
        const auto births = static_cast<int>(std::floor(emissionDebt));
        // The fraction carries over: at 10 per second and dt 0.016 the debt reaches 1.12 on the
        // seventh step, giving one birth and leaving 0.12. Whole births are deducted even if the
        // cap then refuses them, so they do not pile up.
        emissionDebt -= static_cast<float>(births);
        Emit(births);
        cycleTime += step;
        remaining -= step;
        if (cycleTime >= duration) {
            if (settings.looping) {
                cycleTime = 0.f;
                Emit(settings.burstCount);
            } else {
                cycleTime = duration;
                emitting = false;
            }
        }
    }
}

void ParticleSystem::Awake() {
    Reserve();
    if (playOnAwake) {
        Play();
    }
}

void ParticleSystem::OnEnable() {
    RenderScene::Of(Runtime()).Add(*this);
    registered = true;
}

void ParticleSystem::OnDisable() {
    RenderScene::Of(Runtime()).Remove(*this);
    registered = false;
}

void ParticleSystem::Update() {
    Simulate(Runtime().Time().DeltaTime());
}

ParticleSystem::~ParticleSystem() {
    if (registered) {
        if (auto* scene = Runtime().GetSystem<RenderScene>()) {
            scene->Remove(*this);
        }
    }
}

} // namespace Engine
