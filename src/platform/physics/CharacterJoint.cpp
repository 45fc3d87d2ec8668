/*
 * Adds the joint to the runtime's physics world on enable and takes it out on disable, destroy,
 * destruction or break, through the world pointer in its link.
 */
#include "platform/physics/CharacterJoint.h"

#include "platform/core/Runtime.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace Engine {

CharacterJoint::CharacterJoint() = default;

CharacterJoint::~CharacterJoint() {
    if (link.world) {
        link.world->RemoveJoint(*this);
    }
}

void CharacterJoint::OnEnable() {
    if (!link.broken) {
        PhysicsWorld::Of(Runtime()).AddJoint(*this);
    }
}
void CharacterJoint::OnDisable() {
    if (link.world) {
        link.world->RemoveJoint(*this);
    }
}
void CharacterJoint::OnDestroy() {
    if (link.world) {
        link.world->RemoveJoint(*this);
    }
}

void CharacterJoint::Break() {
    // Set before the removal and never cleared here, so a later OnEnable skips AddJoint.
    link.broken = true;
    if (link.world) {
        link.world->RemoveJoint(*this);
    }
}

} // namespace Engine
