/*
 * Runs the physics of one runtime by passing work between a Bullet world, a body registry, a joint
 * set, a contact recorder and a report dispatcher. FixedStep drives them in a fixed order: prepare
 * bodies and joints, push poses in, simulate, write poses back, gather contacts, then report them.
 * Raycast reads the same Bullet world between steps, and the registration calls mostly forward to
 * the part concerned. Removals need more care, because joints and contacts still refer to what is
 * leaving.
 */
#include "platform/physics/PhysicsWorld.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/physics/BodyRegistry.h"
#include "platform/physics/BodySync.h"
#include "platform/physics/BulletWorld.h"
#include "platform/physics/ContactRecorder.h"
#include "platform/physics/JointSet.h"
#include "platform/physics/ReportDispatch.h"
#include "platform/physics/TriggerPass.h"

#include <algorithm>
#include <string>

namespace Engine {

using namespace Detail;

/// The world's parts, in the order they are made (and destroyed in reverse: joints go before the
/// bodies they hold, the Bullet world last).
struct PhysicsWorld::Impl {
    explicit Impl(Runtime& r)
        : runtime(r)
        , registry(r, bullet.world)
        , joints(r, bullet.world)
        , dispatch(r) {
        // The stored gravity and Bullet's own copy must agree; SetGravity likewise updates both.
        bullet.world.setGravity(ToBullet(gravity));
    }

    Runtime& runtime;
    Vector3 gravity{0.f, -9.81f, 0.f};
    BulletWorld bullet;
    BodyRegistry registry;
    JointSet joints;
    ContactRecorder contacts;
    ReportDispatch dispatch;
    std::uint64_t steps = 0;
};

namespace Detail {
// The header names this struct as a friend, which lets BulletWorldOf reach the private Impl
// without opening it to other code.
struct PhysicsWorldAccess {
    static btDiscreteDynamicsWorld& Bullet(PhysicsWorld& world) { return world.impl->bullet.world; }
};

btDiscreteDynamicsWorld& BulletWorldOf(PhysicsWorld& world) {
    return PhysicsWorldAccess::Bullet(world);
}
} // namespace Detail

PhysicsWorld::PhysicsWorld(Runtime& runtime)
    : impl(std::make_unique<Impl>(runtime)) {}

// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
PhysicsWorld::~PhysicsWorld() = default;

// Looks for an existing system before adding one, so repeated calls on a runtime share the same
// world.
PhysicsWorld& PhysicsWorld::Of(Runtime& runtime) {
    if (auto* world = runtime.GetSystem<PhysicsWorld>()) {
        return *world;
    }
    return runtime.AddSystem<PhysicsWorld>(runtime);
}

Vector3 PhysicsWorld::Gravity() const {
    return impl->gravity;
}

void PhysicsWorld::SetGravity(const Vector3& gravity) {
    impl->gravity = gravity;
    impl->bullet.world.setGravity(ToBullet(gravity));
    for (PhysicsBody* r : impl->registry.RigidOrder()) {
        if (btRigidBody* body = r->Body()) {
            body->activate(true);
        }
    }
}

void PhysicsWorld::FixedStep(float dt) {
    Impl& w = *impl;
    // Builds come before joints, because connecting a joint dereferences the Bullet bodies of its
    // records.
    w.registry.FlushBuilds();
    w.joints.ConnectPending();
    SyncToSimulation(w.registry, w.bullet.world);
    // Passing dt as both the elapsed time and the substep length, with at most one substep, makes
    // Bullet advance by dt itself instead of splitting or interpolating the time.
    w.bullet.world.stepSimulation(dt, 1, dt);
    ++w.steps;
    // Poses are written back before contacts are gathered and reported, so handlers see the
    // Transforms as this step left them.
    WriteBack(w.registry);
    w.contacts.RecordSolidContacts(w.bullet.dispatcher);
    RecordTriggerOverlaps(w.registry, w.contacts);
    w.contacts.FinishStep();
    // Dispatch comes last because handlers may add or remove objects, which must not happen while
    // the simulation or the recorder is still going through them.
    w.dispatch.Dispatch(w.contacts, w.registry);
}

namespace {
struct ClosestHit final : btCollisionWorld::ClosestRayResultCallback {
    using ClosestRayResultCallback::ClosestRayResultCallback;
    int childIndex = -1;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
        // Compared before the base call, which overwrites the closest fraction with this hit's.
        // For a compound shape Bullet puts the child's index in the triangle index; a hit without
        // shape info resets it to -1, so no index is left over from an earlier hit.
        if (result.m_hitFraction <= m_closestHitFraction) {
            childIndex = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
        }
        return ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
    }
};

bool ValidLayer(int layer) {
    // Layers are bit positions in 32-bit masks, so 31 is the highest that fits.
    return layer >= 0 && layer < 32;
}
} // namespace

std::optional<RaycastHit> PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction,
                                                float maxDistance, bool hitTriggers) {
    const Vector3 unit = Math::Normalize(direction);
    // Writing the test as a negated comparison also turns away a NaN distance, which a plain "<=
    // 0" would let through.
    if (unit == Math::kZero || !(maxDistance > 0.f)) {
        return std::nullopt;
    }
    // The default distance is infinity, and infinity times a zero component of the direction would
    // be NaN, so the ray is cut to a finite length.
    const float length = std::min(maxDistance, 1.0e6f);
    const btVector3 from = ToBullet(origin);
    const btVector3 to = ToBullet(origin + unit * length);
    // Waiting bodies are built first, so the ray meets the colliders they have now rather than
    // those of the last step.
    impl->registry.FlushBuilds();
    ClosestHit hit(from, to);
    hit.m_collisionFilterGroup = kAllFilter;
    // The exclusive-or takes the trigger bit out of the full mask, so trigger objects are filtered
    // out before they can hide a solid one behind them.
    hit.m_collisionFilterMask = hitTriggers ? kAllFilter : (kAllFilter ^ kTriggerFilter);
    impl->bullet.world.rayTest(from, to, hit);
    if (!hit.hasHit() || !hit.m_collisionObject) {
        return std::nullopt;
    }
    // The user pointer is read back as a PhysicsBody, so whatever sets it on an object in this
    // world must store that type or null.
    const auto* r = static_cast<const PhysicsBody*>(hit.m_collisionObject->getUserPointer());
    Collider* collider = r ? BodyRegistry::ColliderOf(*r, hit.childIndex) : nullptr;
    if (!collider) {
        return std::nullopt;
    }
    RaycastHit result;
    result.point = FromBullet(hit.m_hitPointWorld);
    result.normal = Math::Normalize(FromBullet(hit.m_hitNormalWorld));
    // Bullet reports the hit as a fraction of the ray: 0.25 on a ray of length 40 is a distance of
    // 10. The shortened length has to be used here, not maxDistance.
    result.distance = hit.m_closestHitFraction * length;
    result.collider = collider;
    return result;
}

std::size_t PhysicsWorld::BodyCount() const {
    return impl->registry.BodyCount();
}
std::size_t PhysicsWorld::ColliderCount() const {
    return impl->registry.ColliderCount();
}
std::size_t PhysicsWorld::JointCount() const {
    return impl->joints.ConnectedCount();
}
std::size_t PhysicsWorld::ContactCount() const {
    // The flag selects the kind of pair: false counts solid contacts, true counts trigger
    // overlaps.
    return impl->contacts.ActiveCount(false);
}
std::size_t PhysicsWorld::TriggerContactCount() const {
    return impl->contacts.ActiveCount(true);
}
std::size_t PhysicsWorld::BroadphasePairCount() const {
    return static_cast<std::size_t>(
        impl->bullet.broadphase.getOverlappingPairCache()->getNumOverlappingPairs());
}
std::uint64_t PhysicsWorld::StepCount() const {
    return impl->steps;
}
std::size_t PhysicsWorld::BodyBuildCount() const {
    return impl->registry.BuildCount();
}

// ---- Registration ----------------------------------------------------------------------------------

void PhysicsWorld::AddBody(Rigidbody& body) {
    impl->registry.AddBody(*this, body);
}

void PhysicsWorld::RemoveBody(Rigidbody& body) {
    // Constraints hold references to the Bullet body, so they are taken out before the registry
    // lets it go. Their joints stay registered and wait for the body to return.
    if (const PhysicsBody* r = LinkOf(body).body; r && r->Body()) {
        impl->joints.DisconnectBody(*r->Body());
    }
    impl->registry.RemoveBody(body);
}

void PhysicsWorld::RebuildBody(Rigidbody& body) {
    impl->registry.RebuildBody(body);
}

void PhysicsWorld::BodySettingsChanged(Rigidbody& body) {
    impl->registry.BodySettingsChanged(body);
}

void PhysicsWorld::BuildNow(Rigidbody& body) {
    impl->registry.BuildNow(body);
}

void PhysicsWorld::AddCollider(Collider& collider) {
    impl->registry.AddCollider(*this, collider);
}

void PhysicsWorld::RemoveCollider(Collider& collider) {
    if (!LinkOf(collider).world) {
        return;
    }
    // The attached body is looked up while the collider is still registered; the exit reports need
    // it after the registry has dropped the collider.
    Rigidbody* body = BodyRegistry::AttachedOf(collider);
    impl->registry.RemoveCollider(collider);
    impl->dispatch.EndContacts(impl->contacts.TakeContactsOf(collider), collider, body);
}

void PhysicsWorld::ColliderChanged(Collider& collider) {
    if (LinkOf(collider).world) {
        impl->registry.ColliderChanged(collider);
    }
}

void PhysicsWorld::ColliderLayerChanged(Collider& collider) {
    if (LinkOf(collider).world) {
        impl->registry.ColliderLayerChanged(collider);
    }
}

void PhysicsWorld::ColliderSurfaceChanged(Collider& collider) {
    if (LinkOf(collider).world) {
        impl->registry.ColliderSurfaceChanged(collider);
    }
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (!ValidLayer(a) || !ValidLayer(b)) {
        impl->runtime.Log().Error("PhysicsWorld::IgnoreLayerCollision: layers " + std::to_string(a) +
                                  " and " + std::to_string(b) + " must both be in 0–31; nothing changed");
        return;
    }
    // Asking for the state already in force ends here, so the registry is told only of real
    // changes.
    if (GetIgnoreLayerCollision(a, b) == ignore) {
        return;
    }
    // The registry stores whether layers meet, the opposite of ignoring, so the flag is inverted
    // here and again in GetIgnoreLayerCollision.
    impl->registry.SetLayersMeet(static_cast<std::size_t>(a), static_cast<std::size_t>(b), !ignore);
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
    if (!ValidLayer(a) || !ValidLayer(b)) {
        // A layer out of range reads as not ignored, without a log line.
        return false;
    }
    return !impl->registry.LayersMeet(static_cast<std::size_t>(a), static_cast<std::size_t>(b));
}

void PhysicsWorld::AddJoint(CharacterJoint& joint) {
    impl->joints.Add(*this, joint);
}

void PhysicsWorld::RemoveJoint(CharacterJoint& joint) {
    impl->joints.Remove(joint);
}

} // namespace Engine
