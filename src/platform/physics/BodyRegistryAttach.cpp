// The registry's rules for which record a collider is part of: a solid collider joins the nearest
// rigid body above it or stands alone as scenery; a trigger is its own record, attached to that body.
#include "platform/core/SceneObject.h"
#include "platform/physics/BodyRegistry.h"
#include "platform/physics/BodyShapes.h"

namespace Engine::Detail {

// Climbs from the collider's own object towards the root. A Rigidbody whose link holds no record
// is passed over, so the search goes on to the next one above it.
Rigidbody* BodyRegistry::ResolveRigid(const Collider& collider) const {
    for (const SceneObject* node = &collider.SceneObject(); node; node = node->Parent()) {
        if (Rigidbody* body = node->GetComponent<Rigidbody>(); body && LinkOf(*body).body) {
            return body;
        }
    }
    return nullptr;
}

void BodyRegistry::AttachSolid(Collider& collider) {
    ColliderLink& link = LinkOf(collider);
    if (Rigidbody* rb = ResolveRigid(collider)) {
        // Joining only lists the collider and queues the body. Its child index is set when
        // MakeBodyShape runs, so several colliders arriving together can share one build.
        PhysicsBody& r = *LinkOf(*rb).body;
        r.colliders.push_back(&collider);
        link.record = &r;
        MarkForBuild(r);
        return;
    }
    PhysicsBody& r = NewRecord(BodyKind::Static);
    r.collider = &collider;
    r.transform = &collider.Transform();
    r.shapes.push_back(MakeShape(collider));
    r.shape = r.shapes.back().get();
    const Engine::Transform& transform = collider.Transform();
    // The synced pose is the object's, while the Bullet object sits at the collider's centre: an
    // unrotated, unscaled object at (0, 1, 0) with Center (0, 0.5, 0) is placed at (0, 1.5, 0).
    r.syncedPosition = transform.Position();
    r.syncedRotation = transform.Rotation();
    r.object = std::make_unique<btCollisionObject>();
    r.object->setCollisionShape(r.shape);
    // PairFilter finds the layers through this pointer and skips the layer test when it is null,
    // so it is set before the object enters the world.
    r.object->setUserPointer(&r);
    r.object->setWorldTransform(MakeTransform(collider.WorldCenter(), r.syncedRotation));
    link.record = &r;
    link.childIndex = -1;
    AddToWorld(r);
}

void BodyRegistry::AttachTrigger(Collider& collider) {
    ColliderLink& link = LinkOf(collider);
    PhysicsBody& r = NewRecord(BodyKind::Trigger);
    r.collider = &collider;
    r.transform = &collider.Transform();
    r.attachedTo = ResolveRigid(collider);
    r.shapes.push_back(MakeShape(collider));
    r.shape = r.shapes.back().get();
    const Engine::Transform& transform = collider.Transform();
    r.syncedPosition = transform.Position();
    r.syncedRotation = transform.Rotation();
    auto ghost = std::make_unique<btPairCachingGhostObject>();
    ghost->setCollisionShape(r.shape);
    ghost->setCollisionFlags(ghost->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    // Keeps the ghost active, which SyncToSimulation relies on: it refreshes bounds by hand only
    // for inactive objects.
    ghost->setActivationState(DISABLE_DEACTIVATION);
    ghost->setUserPointer(&r);
    ghost->setWorldTransform(MakeTransform(collider.WorldCenter(), r.syncedRotation));
    r.object = std::move(ghost);
    link.record = &r;
    link.childIndex = -1;
    AddToWorld(r);
}

void BodyRegistry::Detach(Collider& collider) {
    ColliderLink& link = LinkOf(collider);
    PhysicsBody* r = link.record;
    if (!r) {
        return;
    }
    // Unlinked first, because DeleteRecord below ends the record of a static collider or trigger.
    // A rigid record stays without this collider and waits for a new shape, an empty one if none
    // are left.
    link.record = nullptr;
    link.childIndex = -1;
    if (r->kind == BodyKind::Rigid) {
        std::erase(r->colliders, &collider);
        MarkForBuild(*r);
    } else {
        DeleteRecord(*r);
    }
}

void BodyRegistry::RefreshTriggerAttachments(SceneObject& root) {
    std::vector<Collider*> found;
    root.GetComponentsInChildren<Collider>(found, true);
    for (Collider* c : found) {
        PhysicsBody* r = LinkOf(*c).record;
        if (r && r->kind == BodyKind::Trigger) {
            Rigidbody* attached = ResolveRigid(*c);
            if (attached != r->attachedTo) {
                // Leaving and re-entering the world renews the trigger's pairs under the new
                // attachment; triggers whose body is unchanged are spared this.
                RemoveFromWorld(*r);
                r->attachedTo = attached;
                AddToWorld(*r);
            }
        }
    }
}

} // namespace Engine::Detail
