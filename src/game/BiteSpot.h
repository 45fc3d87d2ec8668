#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <vector>

namespace Engine {
class ParticleSystem;
class SceneObject;
class VirtualCamera;
} // namespace Engine

class EnemyPart;
class Puncher;

/// The marked place on the enemy where the mosquito bites. The player entering its trigger starts
/// Player::Bite and switches the flying camera off (on again when the player leaves); Dead, called
/// when the bite is over, sets off the punch.
class BiteSpot : public Engine::Behaviour {
public:
    /// Follows the flying mosquito; its object is inactive while the player is inside the spot.
    Engine::Ref<Engine::VirtualCamera> flyingCamera;
    /// Frames the bite; not switched by code.
    Engine::Ref<Engine::VirtualCamera> biteCamera;
    /// The pose the mosquito takes on the skin.
    Engine::Ref<Engine::SceneObject> bitePosition;
    Engine::Ref<Puncher> puncher;
    /// The looping heart effect that marks the spot.
    Engine::Ref<Engine::SceneObject> heartEffect;
    /// The active effects under `heartEffect`, collected and started before the first frame.
    std::vector<Engine::Ref<Engine::ParticleSystem>> heartParticles;
    /// The last enemy part whose collider entered the spot.
    Engine::Ref<EnemyPart> enemyPart;
    float punchTimer = 0.f;
    float punchWaitingTime = 12.f;
    /// The player has entered the spot; never returns to false.
    bool isPlayerEntered = false;
    bool isPlayerDead = false;

    /// The bite is over: the puncher punches.
    void Dead();

    void Start() override;
    void OnTriggerEnter(Engine::Collider& other) override;
    void OnTriggerExit(Engine::Collider& other) override;
};
