#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <cstdint>
#include <string>

namespace Engine {
class CharacterJoint;
} // namespace Engine

/// Guards one joint of the enemy's ragdoll: hard collisions cost hit points, and when they run out the
/// joint is destroyed so that the bodies come apart.
class RagdollJoint : public Engine::Behaviour {
public:
    /// The joint this component guards (from the level data).
    Engine::Ref<Engine::CharacterJoint> joint;
    /// Cleared when a collision with an object whose name contains "Ground" ends.
    bool ground = false;
    bool broken = false;
    bool breakCollision = false;
    bool breakCollisionGround = false;
    /// Collision force (impulse ÷ fixed step) up to which no damage is taken.
    float ignoreDamageThreshould = 0.f;
    std::int32_t HP = 0;

    /// One collision of `force` (impulse length ÷ fixed step length): damage above the threshold,
    /// then the break when HP has run out. Ignored once broken. OnCollisionEnter calls it.
    void TakeHit(float force);

    /// What the level editor does when the component is added or reset: `joint` becomes the character
    /// joint on the same object. At run time `joint` comes from the level data.
    void Reset();

    void OnCollisionEnter(Engine::Collision& collision) override;
    void OnCollisionExit(Engine::Collision& collision) override;

private:
    std::string hpLine; // reused for the "HP: " diagnostic line
};
