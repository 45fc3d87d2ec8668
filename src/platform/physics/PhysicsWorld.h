#pragma once

#include "platform/core/RuntimeSystem.h"
#include "platform/math/Math.h"
#include "platform/physics/RaycastHit.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

namespace Engine {

class CharacterJoint;
class Collider;
class Runtime;
class Rigidbody;

namespace Detail {
struct PhysicsWorldAccess;
}

/// The physics world of one runtime, over Bullet. Each fixed step: poses that game code changed are
/// handed to the simulation (teleports; kinematic targets), one simulation step of exactly `dt` runs,
/// dynamic bodies' poses are written back to their Transforms, and the contacts of the step are
/// reported to the components of both objects (trigger enter/stay/exit, collision enter/stay/exit).
/// Reports are collected first and delivered afterwards, so a handler may destroy, disable or add
/// anything. Same scene, same calls: same results, bit for bit. Main thread only.
class PhysicsWorld final : public RuntimeSystem {
public:
    explicit PhysicsWorld(Runtime& runtime);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// The runtime's world, added to it the first time it is asked for.
    static PhysicsWorld& Of(Runtime& runtime);

    /// Default (0, −9.81, 0).
    Vector3 Gravity() const;
    void SetGravity(const Vector3& gravity);

    void FixedStep(float dt) override;

    /// The nearest solid collider (triggers too with hitTriggers) hit by the ray from `origin` along
    /// `direction` within `maxDistance`; nothing for a zero direction or no hit.
    std::optional<RaycastHit> Raycast(const Vector3& origin, const Vector3& direction,
                                      float maxDistance = std::numeric_limits<float>::infinity(),
                                      bool hitTriggers = false);

    /// Whether colliders on layers `a` and `b` (0–31) meet; every pair of layers does by default. An
    /// ignored pair of layers never touches: no contacts, no trigger reports, no cost in the step.
    /// Takes effect at once; contacts that ignoring ends report their exits. A layer outside 0–31 is
    /// refused with a log line.
    void IgnoreLayerCollision(int a, int b, bool ignore = true);
    bool GetIgnoreLayerCollision(int a, int b) const;

    // Diagnostics.
    /// Rigid bodies in the simulation.
    std::size_t BodyCount() const;
    /// Colliders in the simulation (solid and trigger).
    std::size_t ColliderCount() const;
    /// Joints in the simulation.
    std::size_t JointCount() const;
    /// Touching pairs of solid colliders after the last step.
    std::size_t ContactCount() const;
    /// Overlapping trigger pairs after the last step.
    std::size_t TriggerContactCount() const;
    /// Object pairs whose bounds overlap in the broad phase (the pairs the narrow phase may test);
    /// pairs of ignored layers are never among them.
    std::size_t BroadphasePairCount() const;
    /// Fixed steps simulated so far.
    std::uint64_t StepCount() const;
    /// Bullet rigid bodies built (made, or remade for a new shape or kind) so far. A body is built
    /// once before the step or query that follows its changes, however many there were.
    std::size_t BodyBuildCount() const;

private:
    // The components register themselves; the world's own files reach its parts.
    friend class Rigidbody;
    friend class Collider;
    friend class CharacterJoint;
    friend struct Detail::PhysicsWorldAccess;
    struct Impl;

    // Registration, called by the components as they start or stop taking part.
    void AddBody(Rigidbody& body);
    void RemoveBody(Rigidbody& body);
    void RebuildBody(Rigidbody& body);
    void BodySettingsChanged(Rigidbody& body);
    void BuildNow(Rigidbody& body);
    void AddCollider(Collider& collider);
    void RemoveCollider(Collider& collider);
    void ColliderChanged(Collider& collider);
    void ColliderLayerChanged(Collider& collider);
    void ColliderSurfaceChanged(Collider& collider);
    void AddJoint(CharacterJoint& joint);
    void RemoveJoint(CharacterJoint& joint);

    std::unique_ptr<Impl> impl;
};

} // namespace Engine
