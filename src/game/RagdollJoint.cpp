/*
 * Turns collision impulses into lost hit points and breaks the guarded joint once they are used
 * up. The collision callback only computes a force; TakeHit holds the damage and break rules, so a
 * direct call to it behaves like a collision.
 */
#include "game/RagdollJoint.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/CharacterJoint.h"
#include "platform/physics/Collision.h"

#include <fmt/format.h>

#include <cmath>

void RagdollJoint::Reset() {
    joint = GetComponent<Engine::CharacterJoint>();
}

void RagdollJoint::OnCollisionEnter(Engine::Collision& collision) {
    if (broken) {
        return;
    }
    // Impulse over step time gives the average force: an impulse of 2 in a 0.02 s step counts as
    // 100.
    TakeHit(Engine::Math::Magnitude(collision.Impulse()) / Runtime().Time().FixedDeltaTime());
}

void RagdollJoint::TakeHit(float force) {
    if (broken) {
        return;
    }
    if (force > ignoreDamageThreshould) {
        // The cast drops the fraction: with a threshold of 100, a force of 130.7 costs 30 HP and
        // 100.6 costs none.
        const auto damage = static_cast<std::int32_t>(std::fabs(force - ignoreDamageThreshould));
        HP -= damage;
        hpLine.assign("HP: ");
        fmt::format_to(std::back_inserter(hpLine), "{}", HP);
        Runtime().Log().Info(hpLine);
    }
    // Tested outside the damage branch, so with HP already at 0 or below even a hit under the
    // threshold breaks the joint.
    if (HP <= 0 && joint) {
        // Break at once so the bodies come apart in this step; the component itself goes at the end of
        // the frame.
        joint->Break();
        Engine::Destroy(*joint);
        broken = true;
        Runtime().Log().Info("Joint broken");
    }
}

void RagdollJoint::OnCollisionExit(Engine::Collision& collision) {
    if (collision.Collider() && collision.GameObject().Name().find("Ground") != std::string::npos) {
        ground = false;
    }
}
