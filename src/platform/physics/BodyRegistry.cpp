/*
 * Keeps the records that tie colliders and rigidbodies to Bullet objects, and decides when each
 * object enters or leaves the world. Each record is a rigid body with its solid colliders, a
 * static collider or a trigger. Rigid bodies are not built when a component changes: MarkForBuild
 * queues them and FlushBuilds, or BuildNow for a single one, does the work. Records are owned by
 * unique_ptr, so their addresses hold while the vector is reordered, and the links inside the
 * components point at them. The version counter rises with these changes, so results computed
 * earlier can be recognised as stale.
 */
#include "platform/physics/BodyRegistry.h"

#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/BodyBuilder.h"
#include "platform/physics/BodyShapes.h"
#include "platform/physics/BulletWorld.h"

#include <algorithm>
#include <bit>

namespace Engine::Detail {

namespace {

// Layer 3 gives 0b1000. The layer must be in 0 … 31 for the shift to be valid.
std::uint32_t LayerBit(const Collider& collider) {
    return 1u << static_cast<unsigned>(collider.Layer());
}

// Counts ancestors: 0 for a root, 1 for its child. RigidOrder sorts by it.
int Depth(const SceneObject& object) {
    int depth = 0;
    for (const SceneObject* node = object.Parent(); node; node = node->Parent()) {
        ++depth;
    }
    return depth;
}

} // namespace

BodyRegistry::BodyRegistry(Runtime& r, btDiscreteDynamicsWorld& w)
    : runtime(r)
    , world(w) {
    // All bits set: every layer meets every other until SetLayersMeet says otherwise.
    layerMeets.fill(~0u);
}

// Components may outlive the registry, so their links are cleared along with the records they
// point to. Bullet's world holds plain pointers to the objects, hence each is taken out before its
// record is freed.
BodyRegistry::~BodyRegistry() {
    for (auto& r : records) {
        RemoveFromWorld(*r);
        if (r->rigidbody) {
            BodyLink& link = LinkOf(*r->rigidbody);
            link.body = nullptr;
            link.world = nullptr;
        }
        if (r->collider) {
            LinkOf(*r->collider).record = nullptr;
            LinkOf(*r->collider).world = nullptr;
        }
        for (Collider* c : r->colliders) {
            LinkOf(*c).record = nullptr;
            LinkOf(*c).world = nullptr;
        }
    }
    records.clear();
}

// ---- Components entering and leaving -----------------------------------------------------------------

void BodyRegistry::AddBody(PhysicsWorld& owner, Rigidbody& body) {
    BodyLink& link = LinkOf(body);
    // A body that already has a record is left as it is, which keeps bodyCount right on a repeated
    // call.
    if (link.body) {
        return;
    }
    link.world = &owner;
    PhysicsBody& r = NewRecord(BodyKind::Rigid);
    r.rigidbody = &body;
    r.transform = &body.Transform();
    link.body = &r;
    ++bodyCount;
    // The solid colliders below it that now belong to it move over from wherever they were.
    std::vector<Collider*> found;
    body.SceneObject().GetComponentsInChildren<Collider>(found, false);
    std::vector<PhysicsBody*> rebuild;
    for (Collider* c : found) {
        ColliderLink& cl = LinkOf(*c);
        // Skipped are colliders with no record yet, triggers, and those that ResolveRigid gives to
        // another body, such as one nearer to them.
        if (!cl.record || c->IsTrigger() || ResolveRigid(*c) != &body) {
            continue;
        }
        PhysicsBody* previous = cl.record;
        cl.record = &r;
        r.colliders.push_back(c);
        // A rigid record loses one collider and lives on, so it needs a new shape; it is noted
        // once however many colliders it loses. Any other record existed for this collider alone
        // and goes.
        if (previous->kind == BodyKind::Rigid) {
            std::erase(previous->colliders, c);
            if (std::find(rebuild.begin(), rebuild.end(), previous) == rebuild.end()) {
                rebuild.push_back(previous);
            }
        } else {
            DeleteRecord(*previous);
        }
    }
    for (PhysicsBody* previous : rebuild) {
        MarkForBuild(*previous);
    }
    MarkForBuild(r);
    rigidOrder.push_back(&r);
    // Sorting waits until RigidOrder is next asked for, so adding many bodies costs one sort.
    rigidOrderDirty = true;
    RefreshTriggerAttachments(body.SceneObject());
}

void BodyRegistry::RemoveBody(Rigidbody& body) {
    BodyLink& link = LinkOf(body);
    PhysicsBody* r = link.body;
    // Without a record there is no motion to keep and no collider to hand back.
    if (!r) {
        link.world = nullptr;
        return;
    }
    // Keep the motion for a later return to the world (a body never built still has it there).
    if (const btRigidBody* rb = r->Body()) {
        link.pendingVelocity = FromBullet(rb->getLinearVelocity());
        link.pendingAngularVelocity = FromBullet(rb->getAngularVelocity());
    }
    // DeleteRecord frees r, so the collider list is moved out first and the link to r is cleared
    // before the call.
    std::vector<Collider*> colliders = std::move(r->colliders);
    r->colliders.clear();
    link.body = nullptr;
    link.world = nullptr;
    DeleteRecord(*r);
    --bodyCount;
    // Its colliders that still take part become static or join the next body up.
    for (Collider* c : colliders) {
        // The old record is gone and childIndex referred to its shape, so both are reset before
        // AttachSolid picks a new home. Inactive colliders stay detached.
        LinkOf(*c).record = nullptr;
        LinkOf(*c).childIndex = -1;
        if (c->IsActiveAndEnabled()) {
            AttachSolid(*c);
        }
    }
    RefreshTriggerAttachments(body.SceneObject());
}

void BodyRegistry::RebuildBody(Rigidbody& body) {
    if (PhysicsBody* r = LinkOf(body).body) {
        MarkForBuild(*r);
    }
}

void BodyRegistry::BodySettingsChanged(Rigidbody& body) {
    PhysicsBody* r = LinkOf(body).body;
    // A body still waiting for its build reads the current settings then, so only one that is
    // built and up to date is changed in place.
    if (r && r->Body() && !r->needsBuild) {
        ApplyBodySettings(*r, runtime.Time().FixedDeltaTime(), world.getGravity());
    }
}

void BodyRegistry::FlushBuilds() {
    // A build does not add to the queue, so the loop sees every entry once.
    for (std::size_t i = 0; i < pendingBuilds.size(); ++i) {
        PhysicsBody& r = *pendingBuilds[i];
        // Cleared before the build, so that the flag matches the queue: needsBuild is true just
        // while the record waits there.
        r.needsBuild = false;
        BuildRigid(r);
    }
    pendingBuilds.clear();
}

void BodyRegistry::BuildNow(Rigidbody& body) {
    PhysicsBody* r = LinkOf(body).body;
    if (r && r->needsBuild) {
        // Taken out of the queue so that FlushBuilds does not build it a second time.
        std::erase(pendingBuilds, r);
        r->needsBuild = false;
        BuildRigid(*r);
    }
}

void BodyRegistry::AddCollider(PhysicsWorld& owner, Collider& collider) {
    ColliderLink& link = LinkOf(collider);
    // link.world marks a collider as taken in, so a second call does not count or attach it twice.
    if (link.world) {
        return;
    }
    link.world = &owner;
    ++colliderCount;
    if (collider.IsTrigger()) {
        AttachTrigger(collider);
    } else {
        AttachSolid(collider);
    }
}

void BodyRegistry::RemoveCollider(Collider& collider) {
    ColliderLink& link = LinkOf(collider);
    Detach(collider);
    link.world = nullptr;
    // Raised on every removal, so a generation number saved earlier no longer matches. The count
    // drops without a check: call this only for a collider that AddCollider took in.
    ++link.generation;
    --colliderCount;
}

// Detaches and attaches afresh, because a change to the trigger setting moves the collider between
// kinds of record.
void BodyRegistry::ColliderChanged(Collider& collider) {
    Detach(collider);
    if (collider.IsTrigger()) {
        AttachTrigger(collider);
    } else {
        AttachSolid(collider);
    }
}

void BodyRegistry::ColliderLayerChanged(Collider& collider) {
    if (PhysicsBody* r = LinkOf(collider).record) {
        // Back into the broad phase: pairs it no longer meets go, new ones are found.
        ReAdd(*r);
    }
}

// Friction and bounciness play no part in pair filtering, so the object can stay in the world.
void BodyRegistry::ColliderSurfaceChanged(Collider& collider) {
    if (PhysicsBody* r = LinkOf(collider).record) {
        ApplySurface(*r);
    }
}

// Both rows are written so that the table stays symmetric. For layers 1 and 3, row 1 gets bit 3,
// row 3 gets bit 1, and touched is 0b1010. Both layers must be in 0 … 31.
void BodyRegistry::SetLayersMeet(std::size_t a, std::size_t b, bool meet) {
    if (meet) {
        layerMeets[a] |= 1u << b;
        layerMeets[b] |= 1u << a;
    } else {
        layerMeets[a] &= ~(1u << b);
        layerMeets[b] &= ~(1u << a);
    }
    const std::uint32_t touched = (1u << a) | (1u << b);
    for (const auto& r : records) {
        // r->layers is the mask cached by ApplyLayers. ReAdd neither adds nor deletes records, so
        // the loop over them stays valid.
        if (r->layers & touched) {
            ReAdd(*r);
        }
    }
}

bool BodyRegistry::LayersMeet(std::size_t a, std::size_t b) const {
    return (layerMeets[a] & (1u << b)) != 0;
}

const std::vector<PhysicsBody*>& BodyRegistry::RigidOrder() {
    if (rigidOrderDirty) {
        rigidOrderDirty = false;
        // Parents come before their children, and bodies of equal depth keep the order they had.
        // Removing an entry leaves the rest sorted, so DeleteRecord does not set the dirty flag.
        std::stable_sort(rigidOrder.begin(), rigidOrder.end(),
                         [](const PhysicsBody* a, const PhysicsBody* b) {
                             return Depth(a->rigidbody->SceneObject()) < Depth(b->rigidbody->SceneObject());
                         });
    }
    return rigidOrder;
}

// For a rigid body with several colliders, index is the position in its collider list, and null
// comes back when it is out of range. A lone collider answers for any index, as do static and
// trigger records.
Collider* BodyRegistry::ColliderOf(const PhysicsBody& r, int index) {
    if (r.kind != BodyKind::Rigid) {
        return r.collider;
    }
    if (r.colliders.size() == 1) {
        return r.colliders[0];
    }
    if (index >= 0 && static_cast<std::size_t>(index) < r.colliders.size()) {
        return r.colliders[static_cast<std::size_t>(index)];
    }
    return nullptr;
}

// ---- Records -----------------------------------------------------------------------------------------

PhysicsBody& BodyRegistry::NewRecord(BodyKind kind) {
    ++version;
    auto created = std::make_unique<PhysicsBody>();
    created->kind = kind;
    // The slot is the record's own position in records, which lets DeleteRecord find it without a
    // search.
    created->slot = records.size();
    PhysicsBody& r = *created;
    records.push_back(std::move(created));
    if (kind == BodyKind::Trigger) {
        triggers.push_back(&r);
    }
    return r;
}

// Removes in constant time by moving the last record into the gap: with five records, deleting
// slot 1 moves slot 4 there and updates its slot. That move destroys r, so slot is copied
// beforehand and r must not be used afterwards.
void BodyRegistry::DeleteRecord(PhysicsBody& r) {
    ++version;
    RemoveFromWorld(r);
    const std::size_t slot = r.slot;
    if (r.kind == BodyKind::Rigid) {
        std::erase(rigidOrder, &r);
        std::erase(pendingBuilds, &r);
    }
    if (r.kind == BodyKind::Trigger) {
        std::erase(triggers, &r);
    }
    if (slot + 1 != records.size()) {
        records[slot] = std::move(records.back());
        records[slot]->slot = slot;
    }
    records.pop_back();
}

void BodyRegistry::ApplyLayers(PhysicsBody& r) const {
    std::uint32_t layers = 0;
    if (r.kind == BodyKind::Rigid) {
        for (const Collider* c : r.colliders) {
            layers |= LayerBit(*c);
        }
    } else if (r.collider) {
        layers = LayerBit(*r.collider);
    }
    if (layers == 0) {
        layers = 1u; // a body without colliders touches nothing anyway
    }
    std::uint32_t meets = 0;
    // Each pass takes the lowest set bit and clears it. Layers 0b1010 visit rows 1 and 3, so the
    // record meets whatever either of them meets.
    for (std::uint32_t bits = layers; bits != 0; bits &= bits - 1) {
        meets |= layerMeets[static_cast<std::size_t>(std::countr_zero(bits))];
    }
    r.layers = layers;
    r.meets = meets;
}

// A rigid body has one surface for all its colliders, so the highest values win: frictions 0.2 and
// 0.6 give 0.6. Without an object nothing happens; AddToWorld calls this again once there is one.
void BodyRegistry::ApplySurface(PhysicsBody& r) {
    if (!r.object) {
        return;
    }
    float friction = 0.f;
    float bounciness = 0.f;
    if (r.kind == BodyKind::Rigid) {
        // Without colliders the body keeps the values it has instead of dropping to zero.
        if (r.colliders.empty()) {
            return;
        }
        for (const Collider* c : r.colliders) {
            friction = std::max(friction, c->Friction());
            bounciness = std::max(bounciness, c->Bounciness());
        }
    } else if (r.collider) {
        friction = r.collider->Friction();
        bounciness = r.collider->Bounciness();
    }
    r.object->setFriction(friction);
    r.object->setRestitution(bounciness);
}

void BodyRegistry::ReAdd(PhysicsBody& r) {
    // A broad-phase handle means the object is in the world. Outside it, refreshing the masks is
    // enough.
    if (!r.object || !r.object->getBroadphaseHandle()) {
        ApplyLayers(r);
        return;
    }
    RemoveFromWorld(r);
    AddToWorld(r);
    // A sleeping body would otherwise not react to the pairs it has gained or lost.
    if (btRigidBody* body = r.Body(); body && !r.rigidbody->IsKinematic()) {
        body->activate(true);
    }
}

void BodyRegistry::AddToWorld(PhysicsBody& r) {
    ++version;
    // Safe to call twice, and before the object exists: both cases return without adding anything.
    if (!r.object || r.object->getBroadphaseHandle()) {
        return;
    }
    ApplyLayers(r);
    ApplySurface(r);
    switch (r.kind) {
    case BodyKind::Rigid: {
        const bool kinematic = r.rigidbody->IsKinematic();
        const int group = kinematic ? kKinematicFilter : kDynamicFilter;
        // The exclusive or takes the static and kinematic bits out of the full mask, so kinematic
        // bodies form no pairs with static colliders or with each other.
        const int mask = kinematic ? (kAllFilter ^ kStaticFilter ^ kKinematicFilter) : kAllFilter;
        world.addRigidBody(r.Body(), group, mask);
        break;
    }
    case BodyKind::Static:
        world.addCollisionObject(r.object.get(), kStaticFilter, kAllFilter ^ kStaticFilter);
        break;
    case BodyKind::Trigger:
        // A trigger attached to a body can be carried onto static colliders, so it looks for them;
        // an unattached one leaves them out.
        world.addCollisionObject(r.object.get(), kTriggerFilter,
                                 r.attachedTo ? kAllFilter : (kAllFilter ^ kStaticFilter));
        break;
    }
}

void BodyRegistry::RemoveFromWorld(PhysicsBody& r) {
    ++version;
    if (!r.object || !r.object->getBroadphaseHandle()) {
        return;
    }
    // Rigid bodies need removeRigidBody, the counterpart of addRigidBody; static and trigger
    // objects were added as plain collision objects.
    if (btRigidBody* body = r.Body()) {
        world.removeRigidBody(body);
    } else {
        world.removeCollisionObject(r.object.get());
    }
}

void BodyRegistry::MarkForBuild(PhysicsBody& r) {
    ++version;
    // A record already waiting moves to the end instead of being queued twice: marking A in the
    // queue A, B leaves B, A.
    if (r.needsBuild) {
        std::erase(pendingBuilds, &r);
    }
    r.needsBuild = true;
    pendingBuilds.push_back(&r);
}

void BodyRegistry::BuildRigid(PhysicsBody& r) {
    ++version;
    // Out of the broad phase and back: its group follows its kind, its pairs its new shape.
    const bool wasInWorld = r.object && r.object->getBroadphaseHandle();
    RemoveFromWorld(r);
    // Done while the object is outside the world, since the shape, mass and kind it was added with
    // may all change here.
    BuildRigidBody(r, runtime.Time().FixedDeltaTime());
    ++buildCount;
    AddToWorld(r);
    // A rebuilt body may have been asleep and must respond to its new shape; one just created
    // starts awake.
    if (wasInWorld) {
        r.Body()->activate(true);
    }
}

} // namespace Engine::Detail
