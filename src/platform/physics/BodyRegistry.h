#pragma once

// The world's records of bodies, static colliders and triggers, and their membership of the Bullet
// world: internal to the physics library.

#include "platform/physics/PhysicsBody.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Engine {
class PhysicsWorld;
class Runtime;
class SceneObject;
} // namespace Engine

namespace Engine::Detail {

/// Owns one record per simulated object (a rigid body with its solid colliders, a static collider, a
/// trigger) and keeps the Bullet world's objects in step with the components: it adds, rebuilds and
/// removes them as components enter, change and leave, and sorts out which body a collider belongs
/// to. It links and unlinks the components' records; on destruction it unlinks every component.
class BodyRegistry {
public:
    BodyRegistry(Runtime& runtime, btDiscreteDynamicsWorld& world);
    ~BodyRegistry();
    BodyRegistry(const BodyRegistry&) = delete;
    BodyRegistry& operator=(const BodyRegistry&) = delete;

    /// A Rigidbody enters: the solid colliders below it that now belong to it move over.
    void AddBody(PhysicsWorld& owner, Rigidbody& body);
    /// A Rigidbody leaves (its joints already disconnected); its colliders that still take part
    /// become static or join the next body up.
    void RemoveBody(Rigidbody& body);
    /// Its kind changed (kinematic or dynamic): the Bullet body is rebuilt before the next step.
    void RebuildBody(Rigidbody& body);
    /// Its mass, drag, gravity, sleep threshold or frozen axes changed: applied to the built body in
    /// place (a body still waiting for its build takes them then).
    void BodySettingsChanged(Rigidbody& body);
    /// Builds the bodies that wait for it, in the order they were last changed. Runs before each
    /// step and query, so a body is built once however many of its parts arrive in a frame.
    void FlushBuilds();
    /// Builds this body now if it waits for it (for calls that need Bullet's body at once).
    void BuildNow(Rigidbody& body);
    /// Rigid bodies built (made or remade) so far.
    std::size_t BuildCount() const { return buildCount; }
    void AddCollider(PhysicsWorld& owner, Collider& collider);
    /// Takes the collider out and bumps its generation; its contacts are ended by the caller.
    void RemoveCollider(Collider& collider);
    /// Its shape or trigger flag changed: it is made again.
    void ColliderChanged(Collider& collider);
    void ColliderLayerChanged(Collider& collider);
    void ColliderSurfaceChanged(Collider& collider);
    /// Sets whether layers a and b (both valid) meet, and puts the records on them back into the
    /// broad phase.
    void SetLayersMeet(std::size_t a, std::size_t b, bool meet);
    bool LayersMeet(std::size_t a, std::size_t b) const;

    const std::vector<std::unique_ptr<PhysicsBody>>& Records() const { return records; }
    /// The trigger records, in the order they were made.
    const std::vector<PhysicsBody*>& Triggers() const { return triggers; }
    /// The rigid records, parents before children.
    const std::vector<PhysicsBody*>& RigidOrder();
    /// Counts the changes to the records (made, deleted, rebuilt, moved in or out of the broad phase):
    /// what is kept about them between steps is valid while it stays the same.
    std::uint64_t Version() const { return version; }
    std::size_t BodyCount() const { return bodyCount; }
    std::size_t ColliderCount() const { return colliderCount; }

    /// The rigid body a collider moves with: its own body's, or the one a trigger is attached to.
    static Rigidbody* AttachedOf(const Collider& collider) {
        const PhysicsBody* r = LinkOf(collider).record;
        if (!r) {
            return nullptr;
        }
        return r->kind == BodyKind::Rigid     ? r->rigidbody
               : r->kind == BodyKind::Trigger ? r->attachedTo
                                              : nullptr;
    }
    /// The collider behind a record's compound child `index` (−1: not a compound child).
    static Collider* ColliderOf(const PhysicsBody& record, int index);

private:
    PhysicsBody& NewRecord(BodyKind kind);
    void DeleteRecord(PhysicsBody& record);
    void AddToWorld(PhysicsBody& record);
    void RemoveFromWorld(PhysicsBody& record);
    void ReAdd(PhysicsBody& record);
    void ApplyLayers(PhysicsBody& record) const;
    static void ApplySurface(PhysicsBody& record);
    void BuildRigid(PhysicsBody& record);
    /// Queues the record's build (moving it to the end of the queue when it is already in it).
    void MarkForBuild(PhysicsBody& record);
    void AttachSolid(Collider& collider);
    void AttachTrigger(Collider& collider);
    void Detach(Collider& collider);
    Rigidbody* ResolveRigid(const Collider& collider) const;
    void RefreshTriggerAttachments(SceneObject& root);

    Runtime& runtime;
    btDiscreteDynamicsWorld& world;
    std::array<std::uint32_t, 32> layerMeets{}; // row a: the layers that layer a meets
    std::vector<std::unique_ptr<PhysicsBody>> records;
    std::vector<PhysicsBody*> rigidOrder; // rigid records, parents before children
    std::vector<PhysicsBody*> triggers;
    bool rigidOrderDirty = false;
    std::vector<PhysicsBody*> pendingBuilds; // in the order they were last changed
    std::size_t buildCount = 0;
    std::uint64_t version = 0;
    std::size_t bodyCount = 0;
    std::size_t colliderCount = 0;
};

} // namespace Engine::Detail
