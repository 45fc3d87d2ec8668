/*
 * Registers the joint with the physics world while it is enabled and unbroken. Disabling,
 * destroying, deleting and breaking all take it out, and the world pointer, which RemoveJoint
 * clears, makes a second removal do nothing.
 */
#include "platform/physics/CharacterJoint.h"

#include "platform/core/Runtime.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace Engine {

CharacterJoint::CharacterJoint() = default;

CharacterJoint::~CharacterJoint() {
    if (world) {
        world->RemoveJoint(*this);
    }
}

void CharacterJoint::OnEnable() {
    if (!broken) {
        PhysicsWorld::Of(Runtime()).AddJoint(*this);
    }
}
void CharacterJoint::OnDisable() {
    if (world) {
        world->RemoveJoint(*this);
    }
}
void CharacterJoint::OnDestroy() {
    if (world) {
        world->RemoveJoint(*this);
    }
}

void CharacterJoint::Break() {
    broken = true;
    if (world) {
        world->RemoveJoint(*this);
    }
}

} // namespace Engine
