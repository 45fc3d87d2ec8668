#pragma once

#include "platform/core/Component.h"
#include "platform/math/Math.h"
#include "platform/physics/PhysicsLinks.h"

namespace Engine {

class Rigidbody;

/// The primitive a collider is.
enum class ColliderShape { Sphere, Capsule, Box };

/// Base of the collider shapes. A solid collider on an object with a Rigidbody, or below one, is part
/// of that body; without one it is static scenery. A trigger takes no part in the solving and
/// reports overlaps (OnTriggerEnter/Stay/Exit) instead. A disabled collider, or one on an inactive
/// object, takes no part at all; disabling or destroying one while it touches something reports the
/// end of those contacts. The object's scale applies to the shape.
///
/// Each collider is on one of 32 layers (0 by default); PhysicsWorld::IgnoreLayerCollision says which
/// layers never meet. Pairs that are ignored are dropped by the broad phase: they cost nothing and
/// report nothing, solid or trigger. The colliders of one rigid body form one simulated object, so a
/// body whose colliders are on different layers meets whatever any of its layers meets; keep a body's
/// solid colliders on one layer.
class Collider : public Behaviour {
public:
    ~Collider() override;

    virtual ColliderShape Shape() const = 0;
    /// The shape's centre in the object's local space, and in the world.
    virtual const Vector3& Center() const = 0;
    virtual Vector3 WorldCenter() const = 0;

    bool IsTrigger() const { return isTrigger; }
    void SetIsTrigger(bool value);

    /// The collision layer, 0–31. A value outside that range is refused with a log line (the layer is
    /// unchanged).
    int Layer() const { return layer; }
    void SetLayer(int value);

    /// The surface's friction coefficient, 0 or more (default 0.5). Two surfaces in contact slide
    /// against the product of their frictions. Negative values are refused with a log line.
    float Friction() const { return friction; }
    void SetFriction(float value);
    /// The surface's bounciness (restitution), 0–1 (default 0: no bounce). Two surfaces in contact
    /// bounce with the product of theirs. Values outside 0–1 are refused with a log line.
    float Bounciness() const { return bounciness; }
    void SetBounciness(float value);
    /// A rigid body's surface is that of its solid colliders: it takes the largest friction and the
    /// largest bounciness among them.

    /// The enabled Rigidbody on this object or the nearest parent that has one; null for static.
    Rigidbody* AttachedRigidbody() const;

    /// The point of the collider's surface nearest to `worldPoint`, or `worldPoint` itself when it
    /// lies inside. Exact for each primitive (computed, not iterated), from the current Transform.
    virtual Vector3 ClosestPoint(const Vector3& worldPoint) const = 0;

    /// Smallest and largest corner of the collider's world-aligned bounding box.
    struct WorldBounds {
        Vector3 min{0.f, 0.f, 0.f};
        Vector3 max{0.f, 0.f, 0.f};
    };
    virtual WorldBounds Bounds() const = 0;

    /// True while the collider is part of the simulation.
    bool IsInWorld() const { return link.record != nullptr; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    /// The world's record of this collider's place in it; for the physics world's own files.
    Detail::ColliderLink& Link(const Detail::PhysicsKey&) { return link; }
    const Detail::ColliderLink& Link(const Detail::PhysicsKey&) const { return link; }

protected:
    Collider() = default;
    /// A subclass calls this when its dimensions change, so that the world rebuilds the shape.
    void ShapeChanged();

private:
    void SurfaceChanged();

private:
    bool isTrigger = false;
    int layer = 0;
    float friction = 0.5f;
    float bounciness = 0.f;
    Detail::ColliderLink link;
};

} // namespace Engine
