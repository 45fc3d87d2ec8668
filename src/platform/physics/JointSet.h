#pragma once

// The world's character joints and their Bullet constraints: internal to the physics library.

#include "platform/physics/PhysicsBody.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace Engine {
class PhysicsWorld;
class Runtime;
} // namespace Engine

namespace Engine::Detail {

/// One record per CharacterJoint that takes part. A joint's constraint is made at the first fixed
/// step at which both its bodies are in the world, from the pose they have then; it goes when the
/// joint leaves, breaks, or one of its bodies leaves (and is made again when that body returns).
class JointSet {
public:
    JointSet(Runtime& runtime, btDiscreteDynamicsWorld& world);
    /// Removes every constraint and unlinks the joints.
    ~JointSet();
    JointSet(const JointSet&) = delete;
    JointSet& operator=(const JointSet&) = delete;

    /// The joint is made at the next fixed step, once its fields are set and both bodies are in.
    void Add(PhysicsWorld& owner, CharacterJoint& joint);
    void Remove(CharacterJoint& joint);
    /// Takes out the constraints that hold `body` (which is leaving the world).
    void DisconnectBody(const btRigidBody& body);
    /// Makes the constraints of joints whose bodies are both in the world now.
    void ConnectPending();
    /// Joints whose constraint is in the world.
    std::size_t ConnectedCount() const;

private:
    void TryConnect(PhysicsJoint& joint);
    void Disconnect(PhysicsJoint& joint);

    Runtime& runtime;
    btDiscreteDynamicsWorld& world;
    std::vector<std::unique_ptr<PhysicsJoint>> joints;
    std::size_t pending = 0; // joints without a constraint
};

} // namespace Engine::Detail
