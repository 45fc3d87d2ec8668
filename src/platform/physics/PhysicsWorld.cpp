/*
 * Runs the rigid body simulation on Bullet and reports its contacts to components. Registered
 * colliders and bodies are backed by records that own Bullet objects: solid colliders under a body
 * share its record, static colliders and triggers have their own. A fixed step connects waiting
 * joints, copies moved Transforms in, steps Bullet, writes poses back, gathers touching pairs,
 * compares them with the previous step's and only then calls handlers. Handlers may remove
 * colliders, so reports rely on weak references, generation counters and the sorted list of active
 * pairs.
 */
#include "platform/physics/PhysicsWorld.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/CharacterJoint.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/PhysicsBody.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <exception>
#include <optional>
#include <string>
#include <tuple>

namespace Engine {

using Detail::BodyKind;
using Detail::FromBullet;
using Detail::PhysicsBody;
using Detail::PhysicsJoint;
using Detail::ToBullet;

namespace {

constexpr int kAllFilter = btBroadphaseProxy::AllFilter;
constexpr int kStaticFilter = btBroadphaseProxy::StaticFilter;
constexpr int kKinematicFilter = btBroadphaseProxy::KinematicFilter;
constexpr int kTriggerFilter = btBroadphaseProxy::SensorTrigger;
constexpr int kDynamicFilter = btBroadphaseProxy::DefaultFilter;

/// A kinematic body reads its pose for the coming step from here; Bullet derives its velocity.
struct KinematicMotionState final : btMotionState {
    // SyncToSimulation writes this pose before the step. It persists between steps, so a kinematic
    // body that is not moved reads the same pose again and gets zero velocity.
    btTransform pose = btTransform::getIdentity();
    void getWorldTransform(btTransform& worldTrans) const override { worldTrans = pose; }
    // Bullet has nothing to write back for a kinematic body: its pose is decided by the game, and
    // WriteBack reads `pose` directly.
    void setWorldTransform(const btTransform&) override {}
};

btTransform MakeTransform(const Vector3& position, const Quaternion& rotation) {
    return btTransform(ToBullet(rotation), ToBullet(position));
}

/// Bullet's damping d keeps (1 − d)^dt of the velocity per step; drag keeps 1 / (1 + drag·dt).
float BulletDamping(float drag, float dt) {
    // No drag means no damping, and leaving early on a zero step also keeps the 1 / dt below
    // finite.
    if (drag <= 0.f || dt <= 0.f) {
        return 0.f;
    }
    // Raising the per-step factor to 1 / dt turns it into Bullet's per-second form. With drag 1
    // and dt 0.02, one step keeps 1 / 1.02 = 0.980; to the power 50 that is about 0.37, so the
    // damping is about 0.63, and Bullet's 0.37^0.02 gives 0.980 again.
    const float keep = std::pow(1.f / (1.f + drag * dt), 1.f / dt);
    return std::clamp(1.f - keep, 0.f, 1.f);
}

// Builds the shape at its world size, with the object's scale already applied, so Bullet's own
// local scaling stays unused. The static_casts rely on Shape() naming the real subclass.
std::unique_ptr<btCollisionShape> MakeShape(const Collider& collider) {
    switch (collider.Shape()) {
    case ColliderShape::Sphere: {
        const auto& sphere = static_cast<const SphereCollider&>(collider);
        return std::make_unique<btSphereShape>(sphere.WorldRadius());
    }
    case ColliderShape::Capsule: {
        const auto& capsule = static_cast<const CapsuleCollider&>(collider);
        const float radius = capsule.WorldRadius();
        // Bullet's capsules take the length between the cap centres and not the total height; a
        // length of 0 gives a sphere.
        const float length = capsule.WorldSegmentLength();
        switch (capsule.Direction()) {
        case 0:
            return std::make_unique<btCapsuleShapeX>(radius, length);
        case 2:
            return std::make_unique<btCapsuleShapeZ>(radius, length);
        default:
            return std::make_unique<btCapsuleShape>(radius, length);
        }
    }
    case ColliderShape::Box: {
        const auto& box = static_cast<const BoxCollider&>(collider);
        const Vector3 half = box.WorldHalfExtents();
        auto shape = std::make_unique<btBoxShape>(ToBullet(half));
        // The margin lies inside the box; keep it smaller than the box itself.
        const float smallest = std::min({half.x, half.y, half.z});
        // A box whose smallest half extent is 0.5 keeps the margin 0.04; one of 0.05 gets
        // min(0.04, 0.025) = 0.025.
        shape->setMargin(std::min(0.04f, 0.5f * smallest));
        return shape;
    }
    }
    // Reached only for a shape value outside the enum. The empty shape is not convex, so the
    // trigger measurement skips it.
    return std::make_unique<btEmptyShape>();
}

// Compares with == and no tolerance, so the smallest change of a Transform counts as a move. A NaN
// component never equals itself and therefore always counts as moved.
bool SameBits(const Vector3& a, const Vector3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
// q and −q describe the same rotation but count as different here, which costs no more than one
// needless update of the pose.
bool SameBits(const Quaternion& a, const Quaternion& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// Counts the parents above the object, so a root has depth 0. SortRigidOrder uses it to put
// parents before children.
int Depth(const SceneObject& object) {
    int depth = 0;
    for (const SceneObject* node = object.Parent(); node; node = node->Parent()) {
        ++depth;
    }
    return depth;
}

/// Bullet's narrow phase for a broad-phase pair, except for pairs with a trigger: a trigger takes no
/// part in the solving, and its overlaps are measured exactly after the step (CollectTriggerOverlaps),
/// so Bullet's contact manifolds for it would be computed only to be thrown away.
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    const auto* o0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* o1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    // Triggers are the only records built on ghost objects (see AttachTrigger), so this type test
    // is enough to recognise one.
    if (o0->getInternalType() == btCollisionObject::CO_GHOST_OBJECT ||
        o1->getInternalType() == btCollisionObject::CO_GHOST_OBJECT) {
        return;
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

/// Which broad-phase pairs exist at all: Bullet's group/mask test (the kinds of object that meet),
/// then the collision layers. A pair refused here is never made, so ignored layers cost nothing.
struct PairFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        // Installing a filter callback replaces Bullet's own group and mask test, so it has to be
        // repeated here. Both sides must accept the other.
        if ((p0->m_collisionFilterGroup & p1->m_collisionFilterMask) == 0 ||
            (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) == 0) {
            return false;
        }
        const auto* r0 = static_cast<const PhysicsBody*>(
            static_cast<const btCollisionObject*>(p0->m_clientObject)->getUserPointer());
        const auto* r1 = static_cast<const PhysicsBody*>(
            static_cast<const btCollisionObject*>(p1->m_clientObject)->getUserPointer());
        // An object without a record carries no layers, so the group test alone decides.
        if (!r0 || !r1) {
            return true;
        }
        // If layers 3 and 5 ignore each other, a record on layer 3 has bit 5 cleared in `meets`;
        // against `layers` = 1 << 5 the result is 0 and the pair is refused. A body on several
        // layers passes as soon as one of them meets the other side.
        return (r0->meets & r1->layers) != 0 && (r1->meets & r0->layers) != 0;
    }
};

// The layer indexes a table of 32 rows and is a shift count for a 32-bit mask, so a value outside
// 0–31 would be undefined behaviour in both uses.
bool ValidLayer(int layer) {
    return layer >= 0 && layer < 32;
}

std::uint32_t LayerBit(const Collider& collider) {
    // Layer 3 gives 8. The shift needs no check here because SetLayer refuses values outside 0–31.
    return 1u << static_cast<unsigned>(collider.Layer());
}

} // namespace

// Holds the Bullet world, the records behind the components and the working lists of a step.
// Components point into it with raw pointers (`body`, `record`, `joint`), which the code here sets
// and must clear before the target goes.
struct PhysicsWorld::Impl {
    explicit Impl(Runtime& r)
        : runtime(r) {
        // At the start each layer meets all 32, itself included.
        layerMeets.fill(~0u);
        // Without this callback Bullet does not fill the ghosts' lists of overlapping objects, and
        // CollectTriggerOverlaps would find nothing.
        broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghostPairCallback);
        broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&pairFilter);
        dispatcher.setNearCallback(&NearCallback);
        world.setGravity(ToBullet(gravity));
        // Static scenery is refreshed by hand when it moves; everything else moves every step.
        world.setForceUpdateAllAabbs(false);
    }
    ~Impl();

    // One touching pair of colliders, keyed by the colliders' instance ids (lower first).
    struct Pair {
        std::uint64_t lo = 0;
        std::uint64_t hi = 0;
        bool trigger = false;
        // Raw pointers are enough for pairs in `active`: RemoveCollider, which the Collider
        // destructor also calls, takes a collider's pairs out before it can go.
        Collider* a = nullptr; // the collider with id lo
        Collider* b = nullptr;
        // The colliders' generation counters when the pair was collected. RemoveCollider raises
        // them, so a difference shows that a collider has left the world since, even if it has
        // already come back.
        std::uint32_t generationA = 0;
        std::uint32_t generationB = 0;
        std::uint32_t first = 0; // range in `points`
        std::uint32_t count = 0;
        // Whether each side has been told of the contact's start: a side hears of its stay and end
        // only after its enter (a handler may end a contact before the other side's enter).
        bool enteredA = false;
        bool enteredB = false;

        // `points`, `current` and `active` all follow this order, which the merge in DiffContacts
        // and the binary search in FindActive depend on. `trigger` is part of the key, so a
        // collider that switches between solid and trigger while touching ends one pair and starts
        // another.
        auto Key() const { return std::tie(lo, hi, trigger); }
    };
    // One contact point of the step, seen from the pair's collider `a`.
    struct Point {
        std::uint64_t lo, hi;
        bool trigger;
        // Running number in order of collection. As the last sort key it keeps the points of one
        // pair in a fixed order, which std::sort alone would not promise.
        std::uint32_t order;
        Collider* a;
        Collider* b;
        Vector3 position;
        Vector3 normal; // from b towards a
        float separation;
        float impulse;
    };
    enum class EventKind { Enter, Stay, Exit };
    // A report waiting to be delivered. It holds weak references because an earlier handler may
    // destroy a collider before its turn comes.
    struct Event {
        EventKind kind;
        bool trigger;
        std::uint64_t lo;
        std::uint64_t hi;
        Ref<Collider> a;
        Ref<Collider> b;
        std::uint32_t generationA;
        std::uint32_t generationB;
        // Range in `points`, as in Pair; the list stays unchanged until the next step collects
        // contacts, so the indices hold throughout Dispatch.
        std::uint32_t first;
        std::uint32_t count;
        bool toA; // stays and exits: the sides that heard the enter
        bool toB;
    };

    Runtime& runtime;
    Vector3 gravity{0.f, -9.81f, 0.f};
    // The order of these members matters: the dispatcher takes the configuration, and the world
    // takes dispatcher, broad phase and solver. They are built in this order and destroyed in
    // reverse, so the world goes before the parts it uses.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btGhostPairCallback ghostPairCallback;
    PairFilter pairFilter;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};

    std::array<std::uint32_t, 32> layerMeets{}; // row a: the layers that layer a meets
    // Records are held by pointer so that their addresses stay fixed while the list grows or is
    // reordered; colliders, rigid bodies and Bullet user pointers all refer to them directly.
    std::vector<std::unique_ptr<PhysicsBody>> records;
    std::vector<PhysicsBody*> rigidOrder; // rigid records, parents before children
    bool rigidOrderDirty = false;
    std::vector<std::unique_ptr<PhysicsJoint>> joints;
    // Number of entries in `joints` that have no constraint, so that a step with nothing to
    // connect can skip the list. AddJoint and Disconnect raise it; a successful TryConnect and
    // RemoveJoint lower it.
    std::size_t pendingJoints = 0;
    std::size_t bodyCount = 0;
    std::size_t colliderCount = 0;
    std::uint64_t steps = 0;

    std::vector<Point> points;
    // `current` is built afresh in a step and compared with `active`, the touching set so far;
    // DiffContacts then swaps them.
    std::vector<Pair> current;
    std::vector<Pair> active;
    std::vector<Event> events;
    Collision record; // reused for every solid report of a step
    bool dispatching = false;

    // Records.
    PhysicsBody& NewRecord(BodyKind kind);
    void DeleteRecord(PhysicsBody& record);
    void AddToWorld(PhysicsBody& record);
    void ReAdd(PhysicsBody& record);
    void ApplyLayers(PhysicsBody& record) const;
    static void ApplySurface(PhysicsBody& record);
    void RemoveFromWorld(PhysicsBody& record);
    void BuildRigid(PhysicsBody& record);
    void AttachSolid(Collider& collider);
    void AttachTrigger(Collider& collider);
    void Detach(Collider& collider);
    Rigidbody* ResolveRigid(const Collider& collider) const;
    void RefreshTriggerAttachments(SceneObject& root);

    // Joints.
    void TryConnect(PhysicsJoint& joint);
    void Disconnect(PhysicsJoint& joint);

    // Steps.
    void ConnectPendingJoints();
    void SyncToSimulation();
    void WriteBack();
    void CollectContacts();
    void CollectTriggerOverlaps(std::uint32_t& order);
    void AddTriggerOverlap(Collider& trigger, const btConvexShape& triggerShape,
                           const btTransform& triggerPose, const PhysicsBody& other, std::uint32_t& order);
    void DiffContacts();
    void Dispatch();
    /// The touching pair with this key, or null once it has ended.
    Pair* FindActive(std::uint64_t lo, std::uint64_t hi, bool trigger);
    void SortRigidOrder();

    // Reports.
    static Collider* ColliderOf(const PhysicsBody& record, int index);
    static Rigidbody* AttachedOf(const Collider& collider);
    Vector3 VelocityBefore(const Collider& collider) const;
    /// Takes the collider's pairs out of the touching set and reports their end to both sides;
    /// `body` is the rigid body the collider belonged to.
    void EndContactsOf(Collider& collider, Rigidbody* body);
    void Deliver(EventKind kind, bool trigger, Collider& own, Rigidbody* ownBody, Collider& other,
                 Rigidbody* otherBody, const Event* contact, bool ownIsA, Collision& collision);
    // Runs one handler and logs what it throws, so that a failing component neither stops the
    // remaining reports nor unwinds through the step.
    template <class F> void Guard(F&& call) {
        try {
            call();
        } catch (...) {
            runtime.Log().Exception(std::current_exception());
        }
    }
};

// Takes everything out of Bullet's world and clears the components' pointers to it. Components may
// outlive the world, and their destructors call into it whenever `world` is set.
PhysicsWorld::Impl::~Impl() {
    for (auto& joint : joints) {
        if (joint->constraint) {
            // Constraints go before the bodies, because removing one still touches both bodies it
            // joins.
            world.removeConstraint(joint->constraint.get());
        }
        if (joint->joint) {
            joint->joint->joint = nullptr;
            joint->joint->world = nullptr;
        }
    }
    for (auto& r : records) {
        RemoveFromWorld(*r);
        if (r->rigidbody) {
            r->rigidbody->body = nullptr;
            r->rigidbody->world = nullptr;
        }
        if (r->collider) {
            r->collider->record = nullptr;
            r->collider->world = nullptr;
        }
        for (Collider* c : r->colliders) {
            c->record = nullptr;
            c->world = nullptr;
        }
    }
    // The constraints refer to the bodies that the records own, so they are freed first.
    joints.clear();
    records.clear();
}

// ---- Records ---------------------------------------------------------------------------------------

PhysicsBody& PhysicsWorld::Impl::NewRecord(BodyKind kind) {
    // The new record has no Bullet object yet. The slot is read before push_back and is therefore
    // the index the record receives.
    auto created = std::make_unique<PhysicsBody>();
    created->kind = kind;
    created->slot = records.size();
    PhysicsBody& r = *created;
    records.push_back(std::move(created));
    return r;
}

// Removes a record in constant time by moving the last one into its place. With A, B, C, D and B
// deleted, D moves to slot 1 and the list becomes A, D, C. The reference `r` is dead afterwards,
// and the caller has to redirect the components that pointed to it.
void PhysicsWorld::Impl::DeleteRecord(PhysicsBody& r) {
    RemoveFromWorld(r);
    // Copied first, because overwriting the list entry below frees `r` itself.
    const std::size_t slot = r.slot;
    if (r.kind == BodyKind::Rigid) {
        // `rigidOrder` holds plain pointers, so the record must leave it before it is freed.
        std::erase(rigidOrder, &r);
    }
    if (slot + 1 != records.size()) {
        records[slot] = std::move(records.back());
        records[slot]->slot = slot;
    }
    records.pop_back();
}

// Gathers the layers of a record's colliders and the layers those meet into the two masks that
// PairFilter reads. It changes only the masks; pairs that already exist need ReAdd.
void PhysicsWorld::Impl::ApplyLayers(PhysicsBody& r) const {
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
    // Visits the set bits from the lowest up; `bits & (bits - 1)` clears the one just handled.
    // Layers 2 and 4 give 0b10100, so rows 2 and 4 are joined into `meets`.
    for (std::uint32_t bits = layers; bits != 0; bits &= bits - 1) {
        meets |= layerMeets[static_cast<std::size_t>(std::countr_zero(bits))];
    }
    r.layers = layers;
    r.meets = meets;
}

// Passes the surface values to Bullet. Colliders with frictions 0.2 and 0.6 and bounciness 0.5 and
// 0 make a body with friction 0.6 and bounciness 0.5.
void PhysicsWorld::Impl::ApplySurface(PhysicsBody& r) {
    if (!r.object) {
        return;
    }
    float friction = 0.f;
    float bounciness = 0.f;
    if (r.kind == BodyKind::Rigid) {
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

// Takes the object out and puts it back, so that its pairs are dropped and found again under the
// present layers. PairFilter is asked only when a pair is made, so new masks alone would leave old
// pairs standing.
void PhysicsWorld::Impl::ReAdd(PhysicsBody& r) {
    if (!r.object || !r.object->getBroadphaseHandle()) {
        // Outside the broad phase there are no pairs to renew; AddToWorld will read the masks
        // later.
        ApplyLayers(r);
        return;
    }
    RemoveFromWorld(r);
    AddToWorld(r);
    if (btRigidBody* body = r.Body(); body && !r.rigidbody->isKinematic) {
        // A body asleep on something it no longer meets would stay hanging in place if it were not
        // woken.
        body->activate(true);
    }
}

void PhysicsWorld::Impl::AddToWorld(PhysicsBody& r) {
    // The broad-phase handle serves as the mark for being in the world; with it set, a second call
    // does nothing.
    if (!r.object || r.object->getBroadphaseHandle()) {
        return;
    }
    // The layers must be set before the object enters, because PairFilter reads them as the first
    // pairs are formed.
    ApplyLayers(r);
    ApplySurface(r);
    switch (r.kind) {
    case BodyKind::Rigid: {
        const bool kinematic = r.rigidbody->isKinematic;
        const int group = kinematic ? kKinematicFilter : kDynamicFilter;
        // A kinematic body is not pushed by anything, so pairs with scenery or other kinematic
        // bodies would have no effect; it meets dynamic bodies and triggers.
        const int mask = kinematic ? (kAllFilter ^ kStaticFilter ^ kKinematicFilter) : kAllFilter;
        // addRigidBody also gives a dynamic body the world's gravity unless
        // BT_DISABLE_WORLD_GRAVITY is set, which is why BuildRigid sets the flags before it calls
        // this method.
        world.addRigidBody(r.Body(), group, mask);
        break;
    }
    case BodyKind::Static:
        world.addCollisionObject(r.object.get(), kStaticFilter, kAllFilter ^ kStaticFilter);
        break;
    case BodyKind::Trigger:
        // A trigger that moves with a body reports scenery too. One without a body leaves scenery
        // out, since AddTriggerOverlap drops pairs in which neither side has a body.
        world.addCollisionObject(r.object.get(), kTriggerFilter,
                                 r.attachedTo ? kAllFilter : (kAllFilter ^ kStaticFilter));
        break;
    }
}

// Takes the object and its pairs out of Bullet but keeps the object itself, so AddToWorld can
// bring it back with pose and velocity intact. Does nothing when the object is not in the world.
void PhysicsWorld::Impl::RemoveFromWorld(PhysicsBody& r) {
    if (!r.object || !r.object->getBroadphaseHandle()) {
        return;
    }
    if (btRigidBody* body = r.Body()) {
        world.removeRigidBody(body);
    } else {
        world.removeCollisionObject(r.object.get());
    }
}

// Finds the nearest Rigidbody, from the collider's own object upwards, that has a record in this
// world. Unlike Collider::AttachedRigidbody it does not ask whether the component is enabled; a
// body not yet added is passed over, and AddBody fetches its colliders later.
Rigidbody* PhysicsWorld::Impl::ResolveRigid(const Collider& collider) const {
    for (const SceneObject* node = &collider.SceneObject(); node; node = node->Parent()) {
        if (Rigidbody* body = node->GetComponent<Rigidbody>(); body && body->body) {
            return body;
        }
    }
    return nullptr;
}

// Answers from the record, so it gives the body the simulation uses at this moment. It is null for
// scenery and for a collider without a record, so callers that detach a collider have to ask
// first.
Rigidbody* PhysicsWorld::Impl::AttachedOf(const Collider& collider) {
    const PhysicsBody* r = collider.record;
    if (!r) {
        return nullptr;
    }
    return r->kind == BodyKind::Rigid ? r->rigidbody : r->kind == BodyKind::Trigger ? r->attachedTo : nullptr;
}

// Makes the Bullet body from the component's fields and the record's collider list, or updates the
// existing one so that it keeps its pose and velocity. Attaching, detaching and changes of
// settings all come through here. The body leaves the world meanwhile, because its shape, mass and
// filter group may change.
void PhysicsWorld::Impl::BuildRigid(PhysicsBody& r) {
    Rigidbody& rb = *r.rigidbody;
    const bool wasInWorld = r.object && r.object->getBroadphaseHandle();
    RemoveFromWorld(r);

    // The shape: one collider at the body's own origin is used as it is, anything else is compound.
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    btCollisionShape* shape = nullptr;
    const Engine::Transform& transform = rb.Transform();
    const Vector3 bodyPosition = transform.Position();
    const Quaternion bodyRotation = transform.Rotation();
    const Quaternion inverse = Math::Inverse(bodyRotation);
    // Only such a collider shares the body's origin and rotation, so its shape needs no offset.
    const bool single = r.colliders.size() == 1 && &r.colliders[0]->SceneObject() == &rb.SceneObject() &&
                        r.colliders[0]->Center() == Math::kZero;
    if (r.colliders.empty()) {
        // A body without colliders still needs a shape, so that it can fall, be moved and hold a
        // joint.
        shapes.push_back(std::make_unique<btEmptyShape>());
        shape = shapes.back().get();
    } else if (single) {
        shapes.push_back(MakeShape(*r.colliders[0]));
        shape = shapes.back().get();
        r.colliders[0]->childIndex = 0;
    } else {
        auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(r.colliders.size()));
        for (std::size_t i = 0; i < r.colliders.size(); ++i) {
            Collider& c = *r.colliders[i];
            // World sizes and centres already contain the scale, so the child's pose is only
            // turned and shifted into body space. With an unrotated body at (10, 0, 0) and a
            // collider centre at (10, 1, 0), the child sits at (0, 1, 0).
            const Vector3 local = inverse * (c.WorldCenter() - bodyPosition);
            const Quaternion localRotation = inverse * c.Transform().Rotation();
            shapes.push_back(MakeShape(c));
            compound->addChildShape(MakeTransform(local, localRotation), shapes.back().get());
            // Child i must stay colliders[i], because ColliderOf turns Bullet's child index back
            // into a collider through this order.
            c.childIndex = static_cast<int>(i);
        }
        shape = compound.get();
        // The compound refers to its children without owning them, so they are kept in the same
        // list.
        shapes.push_back(std::move(compound));
    }

    const float dt = runtime.Time().FixedDeltaTime();
    const bool kinematic = rb.isKinematic;
    // Bullet treats mass 0 as immovable for the solver, which is what a kinematic body needs.
    const btScalar mass = kinematic ? 0.f : rb.mass;
    btVector3 inertia(0, 0, 0);
    if (!kinematic) {
        if (r.colliders.empty()) {
            // An empty shape cannot supply an inertia, so one is derived from the mass: 2 gives
            // 0.2 about each axis. With zero inertia the body could not be turned by a torque.
            inertia = btVector3(0.1f, 0.1f, 0.1f) * mass;
        } else {
            shape->calculateLocalInertia(mass, inertia);
        }
    }

    btRigidBody* body = r.Body();
    if (!body) {
        if (kinematic) {
            auto state = std::make_unique<KinematicMotionState>();
            state->pose = MakeTransform(bodyPosition, bodyRotation);
            r.motionState = std::move(state);
        }
        // A dynamic body gets no motion state; WriteBack reads its world transform directly.
        btRigidBody::btRigidBodyConstructionInfo info(mass, kinematic ? r.motionState.get() : nullptr, shape,
                                                      inertia);
        info.m_startWorldTransform = MakeTransform(bodyPosition, bodyRotation);
        auto created = std::make_unique<btRigidBody>(info);
        body = created.get();
        r.object = std::move(created);
        // The way back from Bullet to the record; PairFilter, the contact collection and Raycast
        // all depend on it.
        body->setUserPointer(&r);
        // A body that returns to the world continues with the velocities RemoveBody stored. They
        // are set before the frozen axes are applied below, which then removes what is not
        // allowed.
        body->setLinearVelocity(ToBullet(rb.pendingVelocity));
        body->setAngularVelocity(ToBullet(rb.pendingAngularVelocity));
        // Marks the present pose as known, so that the first step does not take it for a move by
        // the game.
        r.syncedPosition = bodyPosition;
        r.syncedRotation = bodyRotation;
    } else {
        body->setCollisionShape(shape);
        body->setMassProps(mass, inertia);
        if (kinematic && !r.motionState) {
            auto state = std::make_unique<KinematicMotionState>();
            // A body that turns kinematic starts from where the simulation has it and not from an
            // identity pose, so it does not jump.
            state->pose = body->getWorldTransform();
            r.motionState = std::move(state);
        }
        // The body must let go of the motion state before the reset below frees it. Afterwards a
        // motion state exists exactly when the body is kinematic, which RebuildBody uses to tell
        // the former kind.
        body->setMotionState(kinematic ? r.motionState.get() : nullptr);
        if (!kinematic) {
            r.motionState.reset();
        }
    }
    int flags = body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (kinematic) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        // A kinematic body's velocity comes from its pose change, so what is left from its dynamic
        // time is dropped.
        body->setLinearVelocity(btVector3(0, 0, 0));
        body->setAngularVelocity(btVector3(0, 0, 0));
    }
    body->setCollisionFlags(flags);
    int rigidFlags = body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY;
    if (!rb.useGravity) {
        rigidFlags |= BT_DISABLE_WORLD_GRAVITY;
        // The flag only keeps Bullet from assigning gravity later; what the body was given before
        // has to be cleared by hand. When gravity is turned on again, re-entering the world
        // assigns it.
        body->setGravity(btVector3(0, 0, 0));
    }
    body->setFlags(rigidFlags);
    // The damping is worked out for the fixed step in force now, so it fits another step length
    // only after a rebuild.
    body->setDamping(BulletDamping(rb.drag, dt), BulletDamping(rb.angularDrag, dt));
    body->setSleepingThresholds(rb.sleepThreshold, rb.sleepThreshold);
    const RigidbodyConstraints c = rb.constraints;
    // Bullet multiplies forces and impulses by this factor per axis: FreezePositionY gives (1, 0,
    // 1), and nothing can then push the body up or down.
    body->setLinearFactor(btVector3(HasAll(c, RigidbodyConstraints::FreezePositionX) ? 0.f : 1.f,
                                    HasAll(c, RigidbodyConstraints::FreezePositionY) ? 0.f : 1.f,
                                    HasAll(c, RigidbodyConstraints::FreezePositionZ) ? 0.f : 1.f));
    body->setAngularFactor(btVector3(HasAll(c, RigidbodyConstraints::FreezeRotationX) ? 0.f : 1.f,
                                     HasAll(c, RigidbodyConstraints::FreezeRotationY) ? 0.f : 1.f,
                                     HasAll(c, RigidbodyConstraints::FreezeRotationZ) ? 0.f : 1.f));
    // A frozen axis keeps no velocity along it.
    body->setLinearVelocity(body->getLinearVelocity() * body->getLinearFactor());
    body->setAngularVelocity(body->getAngularVelocity() * body->getAngularFactor());
    if (kinematic) {
        // A kinematic body must never sleep, because Bullet would stop reading its pose.
        body->setActivationState(DISABLE_DEACTIVATION);
    } else if (body->getActivationState() == DISABLE_DEACTIVATION) {
        // setActivationState cannot leave DISABLE_DEACTIVATION, so a body that has become dynamic
        // needs the forced form, or it would never go to sleep.
        body->forceActivationState(ACTIVE_TAG);
    }
    // Force and torque held on the component are handed over once and cleared, so a later rebuild
    // does not apply them again. This comes after the factors are set, because Bullet applies
    // those as it takes the force.
    if (rb.pendingForce != Math::kZero) {
        body->applyCentralForce(ToBullet(rb.pendingForce));
        rb.pendingForce = Math::kZero;
    }
    if (rb.pendingTorque != Math::kZero) {
        body->applyTorque(ToBullet(rb.pendingTorque));
        rb.pendingTorque = Math::kZero;
    }

    // The old shapes go only once the body no longer refers to them.
    std::swap(r.shapes, shapes);
    r.shape = shape;
    // Works out the layer masks and the surface again from the present colliders and picks the
    // filter group for the present kind of body.
    AddToWorld(r);
    if (wasInWorld) {
        // A sleeping body may have lost its support or changed its weight through the rebuild, so
        // it has to move again.
        body->activate(true);
    }
}

// Puts a solid collider into the record of the nearest body above it, or gives it a static record
// of its own. The collider must have no record at this point; callers detach it or clear the
// pointer first.
void PhysicsWorld::Impl::AttachSolid(Collider& collider) {
    if (Rigidbody* rb = ResolveRigid(collider)) {
        PhysicsBody& r = *rb->body;
        r.colliders.push_back(&collider);
        collider.record = &r;
        BuildRigid(r);
        return;
    }
    PhysicsBody& r = NewRecord(BodyKind::Static);
    r.collider = &collider;
    r.shapes.push_back(MakeShape(collider));
    r.shape = r.shapes.back().get();
    const Engine::Transform& transform = collider.Transform();
    r.syncedPosition = transform.Position();
    r.syncedRotation = transform.Rotation();
    r.object = std::make_unique<btCollisionObject>();
    r.object->setCollisionShape(r.shape);
    r.object->setUserPointer(&r);
    // The object stands at the collider's centre, while `syncedPosition` holds the Transform's
    // position. The two differ when the centre is offset, and SyncToSimulation compares with the
    // Transform.
    r.object->setWorldTransform(MakeTransform(collider.WorldCenter(), r.syncedRotation));
    collider.record = &r;
    collider.childIndex = -1;
    AddToWorld(r);
}

// A trigger always gets a record of its own, even below a rigid body, so it never adds to that
// body's shape or mass.
void PhysicsWorld::Impl::AttachTrigger(Collider& collider) {
    PhysicsBody& r = NewRecord(BodyKind::Trigger);
    r.collider = &collider;
    // Needed before AddToWorld, which picks the filter mask by it.
    r.attachedTo = ResolveRigid(collider);
    r.shapes.push_back(MakeShape(collider));
    r.shape = r.shapes.back().get();
    const Engine::Transform& transform = collider.Transform();
    r.syncedPosition = transform.Position();
    r.syncedRotation = transform.Rotation();
    auto ghost = std::make_unique<btPairCachingGhostObject>();
    ghost->setCollisionShape(r.shape);
    ghost->setCollisionFlags(ghost->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    // Bounding boxes are refreshed for active objects only, since the forced update of all is off;
    // a ghost that fell asleep would miss what comes near.
    ghost->setActivationState(DISABLE_DEACTIVATION);
    ghost->setUserPointer(&r);
    ghost->setWorldTransform(MakeTransform(collider.WorldCenter(), r.syncedRotation));
    r.object = std::move(ghost);
    collider.record = &r;
    collider.childIndex = -1;
    AddToWorld(r);
}

// Takes the collider out of its record but leaves `world`, `generation` and its contacts alone.
// ColliderChanged relies on this to swap a shape without reporting an end and a new start;
// RemoveCollider does the rest itself.
void PhysicsWorld::Impl::Detach(Collider& collider) {
    PhysicsBody* r = collider.record;
    if (!r) {
        return;
    }
    collider.record = nullptr;
    collider.childIndex = -1;
    if (r->kind == BodyKind::Rigid) {
        std::erase(r->colliders, &collider);
        // The body stays even without colliders. The rebuild also gives the remaining ones new
        // child indices.
        BuildRigid(*r);
    } else {
        // Static and trigger records stand for one collider only, so they go with it.
        DeleteRecord(*r);
    }
}

// Looks again for the body each registered trigger below `root` moves with, after a body has come
// or gone. Only a changed trigger re-enters the world, because its filter mask depends on having a
// body.
void PhysicsWorld::Impl::RefreshTriggerAttachments(SceneObject& root) {
    std::vector<Collider*> found;
    root.GetComponentsInChildren<Collider>(found, true);
    for (Collider* c : found) {
        if (c->record && c->record->kind == BodyKind::Trigger) {
            Rigidbody* attached = ResolveRigid(*c);
            if (attached != c->record->attachedTo) {
                RemoveFromWorld(*c->record);
                c->record->attachedTo = attached;
                AddToWorld(*c->record);
            }
        }
    }
}

// ---- Joints ----------------------------------------------------------------------------------------

void PhysicsWorld::Impl::TryConnect(PhysicsJoint& j) {
    // Makes the constraint if both bodies are in the world and otherwise returns without a trace,
    // so that ConnectPendingJoints can try again at the next step.
    CharacterJoint& joint = *j.joint;
    if (j.constraint || joint.broken) {
        return;
    }
    Rigidbody* own = joint.GetComponent<Rigidbody>();
    if (!own || !own->body) {
        return;
    }
    Rigidbody* other = joint.connectedBody.Get();
    if (other && !other->body) {
        return;
    }
    if (other == own) {
        runtime.Log().Error("CharacterJoint on \"" + joint.SceneObject().Name() +
                            "\": connected to its own body; the joint was not made");
        // Marking it broken stops further attempts, so the error is logged once and not at every
        // step.
        joint.broken = true;
        return;
    }
    btRigidBody& bodyA = *own->body->Body();

    // The joint frame in A's body space: twist along `axis`, first swing about `swingAxis`.
    const Vector3 x = Math::Normalize(joint.axis) == Math::kZero ? Math::kRight : Math::Normalize(joint.axis);
    // Takes away the part of the swing axis that lies along the twist axis. With axis (1, 0, 0)
    // and swing axis (1, 1, 0) the remainder is (0, 1, 0).
    Vector3 z = Math::Normalize(joint.swingAxis - x * Math::Dot(joint.swingAxis, x));
    if (z == Math::kZero) {
        // The two axes were parallel, so any perpendicular will do. The helper is up unless the
        // twist axis is itself nearly vertical, where the cross product would come close to zero.
        z = Math::Normalize(Math::Cross(x, std::abs(x.y) < 0.9f ? Math::kUp : Math::kRight));
    }
    // z × x and not x × z keeps the frame right-handed; with the default axes, x = (1, 0, 0) and z
    // = (0, 1, 0) give y = (0, 0, −1).
    const Vector3 y = Math::Cross(z, x);
    // Bullet takes the values row by row, so the three axes end up as the columns.
    const btMatrix3x3 basis(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
    // Bullet's body space has no scale, so the anchor has to bring it along.
    const Vector3 anchor = joint.anchor * own->Transform().LossyScale();
    const btTransform rest(basis, ToBullet(anchor));
    // Bullet's twist limit is symmetric: turn A's frame to the middle of the asked range.
    const float low = joint.lowTwistLimit * Math::kDegToRad;
    const float high = joint.highTwistLimit * Math::kDegToRad;
    // The default limits −20 and 70 give a middle of 25 and a half range of 45, so 25 ± 45 covers
    // the asked range. If low exceeds high, the half range becomes 0 and the twist is locked.
    const float middle = 0.5f * (low + high);
    const float twistSpan = std::max(0.f, 0.5f * (high - low));
    btTransform frameA = rest;
    frameA.setBasis(rest.getBasis() * btMatrix3x3(btQuaternion(btVector3(1, 0, 0), middle)));
    const float swing1 = std::max(0.f, joint.swing1Limit) * Math::kDegToRad;
    const float swing2 = std::max(0.f, joint.swing2Limit) * Math::kDegToRad;

    if (other) {
        btRigidBody& bodyB = *other->body->Body();
        // B's frame is A's present joint frame seen from B. It uses `rest`, without the turn to
        // the middle, so that the pose at this moment counts as angle 0 of the asked range.
        const btTransform frameB = bodyB.getWorldTransform().inverse() * bodyA.getWorldTransform() * rest;
        j.constraint = std::make_unique<btConeTwistConstraint>(bodyA, bodyB, frameA, frameB);
    } else {
        // Bullet's one-body form pins the joint to the world origin; pin it where it is instead.
        const btTransform frameB = bodyA.getWorldTransform() * rest;
        j.constraint =
            std::make_unique<btConeTwistConstraint>(bodyA, btTypedConstraint::getFixedBody(), frameA, frameB);
    }
    j.constraint->setLimit(swing1, swing2, twistSpan);
    // Bullet's flag says whether collisions between the two are switched off, hence the negation.
    world.addConstraint(j.constraint.get(), !joint.enableCollision);
    joint.joint = &j;
    if (pendingJoints > 0) {
        --pendingJoints;
    }
}

// Removes the constraint but keeps the joint listed as waiting, so it is made again once both
// bodies are back, with the pose of that moment as its new rest pose.
void PhysicsWorld::Impl::Disconnect(PhysicsJoint& j) {
    if (!j.constraint) {
        return;
    }
    world.removeConstraint(j.constraint.get());
    // Both bodies may have been asleep, held by the joint, and must start moving. They are reached
    // through the constraint, so this has to come before the reset.
    j.constraint->getRigidBodyA().activate(true);
    j.constraint->getRigidBodyB().activate(true);
    j.constraint.reset();
    if (j.joint) {
        j.joint->joint = nullptr;
    }
    ++pendingJoints;
}

void PhysicsWorld::Impl::ConnectPendingJoints() {
    if (pendingJoints == 0) {
        return;
    }
    for (std::size_t i = 0; i < joints.size(); ++i) {
        TryConnect(*joints[i]);
    }
}

// ---- Steps -----------------------------------------------------------------------------------------

void PhysicsWorld::Impl::SortRigidOrder() {
    if (!rigidOrderDirty) {
        return;
    }
    rigidOrderDirty = false;
    std::stable_sort(rigidOrder.begin(), rigidOrder.end(), [](const PhysicsBody* a, const PhysicsBody* b) {
        return Depth(a->rigidbody->SceneObject()) < Depth(b->rigidbody->SceneObject());
    });
}

// Copies the poses the game has changed since the last step into Bullet and prepares what the step
// needs. A pose equal to the last synced one is left alone, so Bullet's own result is not
// overwritten by a value rounded through the Transform.
void PhysicsWorld::Impl::SyncToSimulation() {
    for (const auto& owned : records) {
        PhysicsBody& r = *owned;
        const Engine::Transform& transform =
            r.kind == BodyKind::Rigid ? r.rigidbody->Transform() : r.collider->Transform();
        const Vector3 position = transform.Position();
        const Quaternion rotation = transform.Rotation();
        const bool moved = !SameBits(position, r.syncedPosition) || !SameBits(rotation, r.syncedRotation);
        if (moved) {
            r.syncedPosition = position;
            r.syncedRotation = rotation;
        }
        switch (r.kind) {
        case BodyKind::Rigid: {
            btRigidBody& body = *r.Body();
            if (r.rigidbody->isKinematic) {
                auto& state = static_cast<KinematicMotionState&>(*r.motionState);
                if (moved) {
                    state.pose = MakeTransform(position, rotation);
                }
                // Targets are applied after a moved Transform and so win over it; with only a
                // position target, the rotation stays that of the pose.
                if (r.hasTargetPosition) {
                    state.pose.setOrigin(ToBullet(r.targetPosition));
                }
                if (r.hasTargetRotation) {
                    state.pose.setRotation(ToBullet(r.targetRotation));
                }
            } else {
                if (moved || r.hasTargetPosition || r.hasTargetRotation) {
                    btTransform pose = MakeTransform(position, rotation);
                    if (r.hasTargetPosition) {
                        pose.setOrigin(ToBullet(r.targetPosition));
                    }
                    if (r.hasTargetRotation) {
                        pose.setRotation(ToBullet(r.targetRotation));
                    }
                    // For a dynamic body this is a jump: the pose changes at once, while the
                    // velocity is kept.
                    body.setWorldTransform(pose);
                    // Bullet keeps a second pose for interpolation; it has to jump as well, or the
                    // old place would linger there.
                    body.setInterpolationWorldTransform(pose);
                    body.activate(true);
                }
                // The solver changes the velocity, so the value for Collision::RelativeVelocity
                // has to be taken now.
                r.velocityBeforeStep = body.getLinearVelocity();
                r.activeBeforeStep = body.isActive();
            }
            break;
        }
        case BodyKind::Static:
        case BodyKind::Trigger:
            if (moved) {
                r.object->setWorldTransform(MakeTransform(r.collider->WorldCenter(), rotation));
                // The box in the broad phase would otherwise stay at the old place and miss its
                // new neighbours.
                world.updateSingleAabb(r.object.get());
            }
            break;
        }
    }
}

// Copies the simulated poses to the Transforms, parents first, and records them as synced so that
// the next step does not take them for moves by the game.
void PhysicsWorld::Impl::WriteBack() {
    SortRigidOrder();
    for (PhysicsBody* r : rigidOrder) {
        btRigidBody& body = *r->Body();
        Engine::Transform& transform = r->rigidbody->Transform();
        if (r->rigidbody->isKinematic) {
            if (!r->hasTargetPosition && !r->hasTargetRotation) {
                // Without targets the Transform was the source of the pose, so there is nothing to
                // write.
                continue;
            }
            const btTransform& pose = static_cast<KinematicMotionState&>(*r->motionState).pose;
            transform.SetPosition(FromBullet(pose.getOrigin()));
            transform.SetRotation(FromBullet(pose.getRotation()));
        } else {
            // A body that fell asleep during this step still moved in it, so the earlier state is
            // asked as well.
            if (!body.isActive() && !r->activeBeforeStep) {
                continue; // asleep before and after: it did not move
            }
            const btTransform& pose = body.getWorldTransform();
            transform.SetPosition(FromBullet(pose.getOrigin()));
            transform.SetRotation(FromBullet(pose.getRotation()));
        }
        // A target serves one step only; if it stayed, the body would be held there against later
        // moves.
        r->hasTargetPosition = false;
        r->hasTargetRotation = false;
        // What the Transform reads back (rounded through its parents) is what counts as unchanged.
        r->syncedPosition = transform.Position();
        r->syncedRotation = transform.Rotation();
    }
}

// Turns a child index from Bullet into the collider. With a single collider the index does not
// matter, because the shape may then be used without a compound and carries none; an index outside
// the list gives null, and callers drop the hit.
Collider* PhysicsWorld::Impl::ColliderOf(const PhysicsBody& r, int index) {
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

namespace {
/// Signed distance between two convex shapes (negative while they overlap), exact up to GJK/EPA's
/// tolerance; nothing when the query fails.
std::optional<float> ConvexDistance(const btConvexShape& a, const btTransform& poseA, const btConvexShape& b,
                                    const btTransform& poseB) {
    btVoronoiSimplexSolver simplex;
    // GJK alone measures the gap between separate shapes; this solver supplies the depth once they
    // overlap.
    btGjkEpaPenetrationDepthSolver penetration;
    btGjkPairDetector detector(&a, &b, &simplex, &penetration);
    btDiscreteCollisionDetectorInterface::ClosestPointInput input;
    input.m_transformA = poseA;
    input.m_transformB = poseB;
    btPointCollector output;
    detector.getClosestPoints(input, output, nullptr);
    if (!output.m_hasResult) {
        return std::nullopt;
    }
    return output.m_distance;
}
} // namespace

// Tests the trigger against the other object's shape, or against each child of a compound, and
// adds one point for each collider it overlaps. Working child by child makes the report name the
// collider and not just the body.
void PhysicsWorld::Impl::AddTriggerOverlap(Collider& trigger, const btConvexShape& triggerShape,
                                           const btTransform& triggerPose, const PhysicsBody& other,
                                           std::uint32_t& order) {
    const btCollisionObject& object = *other.object;
    const btCollisionShape& shape = *object.getCollisionShape();
    auto test = [&](Collider& collider, const btCollisionShape& childShape, const btTransform& childPose) {
        // Leaves out the empty shape of a body without colliders.
        if (!childShape.isConvex() || &collider == &trigger) {
            return;
        }
        Rigidbody* b0 = AttachedOf(trigger);
        Rigidbody* b1 = AttachedOf(collider);
        // At least one side must have a body, and a trigger does not report the colliders of the
        // body it moves with.
        if ((!b0 && !b1) || b0 == b1) {
            return;
        }
        const auto distance = ConvexDistance(triggerShape, triggerPose,
                                             static_cast<const btConvexShape&>(childShape), childPose);
        // A distance of exactly 0 counts as touching; a failed measurement counts as apart.
        if (!distance || *distance > 0.f) {
            return;
        }
        // The lower id comes first, whichever side is the trigger, so that the same two colliders
        // give the same key at each step.
        const bool triggerIsLow = trigger.InstanceId() < collider.InstanceId();
        // Position, normal and impulse stay zero: a trigger report passes on only the other
        // collider.
        Point point{};
        point.a = triggerIsLow ? &trigger : &collider;
        point.b = triggerIsLow ? &collider : &trigger;
        point.lo = point.a->InstanceId();
        point.hi = point.b->InstanceId();
        point.trigger = true;
        point.order = order++;
        point.separation = *distance;
        points.push_back(point);
    };
    if (shape.isCompound()) {
        const auto& compound = static_cast<const btCompoundShape&>(shape);
        for (int i = 0; i < compound.getNumChildShapes(); ++i) {
            if (Collider* collider = ColliderOf(other, i)) {
                test(*collider, *compound.getChildShape(i),
                     object.getWorldTransform() * compound.getChildTransform(i));
            }
        }
    } else if (Collider* collider = ColliderOf(other, -1)) {
        test(*collider, shape, object.getWorldTransform());
    }
}

void PhysicsWorld::Impl::CollectTriggerOverlaps(std::uint32_t& order) {
    // The broad phase says which objects come near each trigger; the overlap itself is measured.
    for (const auto& owned : records) {
        const PhysicsBody& r = *owned;
        if (r.kind != BodyKind::Trigger || !r.shape->isConvex()) {
            continue;
        }
        const auto& ghost = static_cast<const btPairCachingGhostObject&>(*r.object);
        const auto& shape = static_cast<const btConvexShape&>(*r.shape);
        // The ghost lists objects whose bounding boxes overlap its own and that passed PairFilter,
        // so ignored layers do not turn up here.
        for (int i = 0; i < ghost.getNumOverlappingObjects(); ++i) {
            const btCollisionObject* near = ghost.getOverlappingObject(i);
            const auto* other = near ? static_cast<const PhysicsBody*>(near->getUserPointer()) : nullptr;
            if (!other) {
                continue;
            }
            // Two triggers: measured once, from the one made first.
            if (other->kind == BodyKind::Trigger &&
                other->collider->InstanceId() < r.collider->InstanceId()) {
                continue;
            }
            AddTriggerOverlap(*r.collider, shape, ghost.getWorldTransform(), *other, order);
        }
    }
}

// Builds `current`, the sorted list of pairs touching after this step. Bullet's manifolds supply
// the solid contacts and the ghosts the triggers; sorting then brings the points of a pair
// together.
void PhysicsWorld::Impl::CollectContacts() {
    points.clear();
    const int manifolds = dispatcher.getNumManifolds();
    std::uint32_t order = 0;
    for (int m = 0; m < manifolds; ++m) {
        const btPersistentManifold& manifold = *dispatcher.getManifoldByIndexInternal(m);
        const int count = manifold.getNumContacts();
        // A manifold exists as soon as two objects come near each other, so it may hold no contact
        // at all.
        if (count == 0) {
            continue;
        }
        const auto* r0 = static_cast<const PhysicsBody*>(manifold.getBody0()->getUserPointer());
        const auto* r1 = static_cast<const PhysicsBody*>(manifold.getBody1()->getUserPointer());
        if (!r0 || !r1) {
            continue;
        }
        for (int i = 0; i < count; ++i) {
            const btManifoldPoint& p = manifold.getContactPoint(i);
            Collider* c0 = ColliderOf(*r0, p.m_index0);
            Collider* c1 = ColliderOf(*r1, p.m_index1);
            if (!c0 || !c1 || c0 == c1) {
                continue;
            }
            if (c0->isTrigger || c1->isTrigger) {
                continue; // measured exactly below: a manifold keeps stale points of deep overlaps
            }
            const bool trigger = false;
            const float distance = p.getDistance();
            // Bullet also keeps points that are merely close. A gap of 0.01 without an impulse is
            // dropped; the same gap with an impulse counts, because the solver has already pushed
            // there.
            if (!(distance <= 0.f || p.getAppliedImpulse() > 0.f)) {
                continue;
            }
            Rigidbody* b0 = AttachedOf(*c0);
            Rigidbody* b1 = AttachedOf(*c1);
            if ((!b0 && !b1) || b0 == b1) {
                continue; // scenery against scenery, or a body against itself
            }
            const Vector3 normal = FromBullet(p.m_normalWorldOnB); // from 1 towards 0
            const Vector3 position =
                0.5f * (FromBullet(p.getPositionWorldOnA()) + FromBullet(p.getPositionWorldOnB()));
            const bool zeroIsLow = c0->InstanceId() < c1->InstanceId();
            Point point{};
            point.a = zeroIsLow ? c0 : c1;
            point.b = zeroIsLow ? c1 : c0;
            point.lo = point.a->InstanceId();
            point.hi = point.b->InstanceId();
            point.trigger = trigger;
            point.order = order++;
            point.position = position;
            // Bullet's normal points from 1 to 0. If 0 is `a`, that is already from b to a;
            // otherwise it is turned round.
            point.normal = zeroIsLow ? normal : -normal;
            point.separation = distance;
            point.impulse = p.getAppliedImpulse();
            points.push_back(point);
        }
    }
    CollectTriggerOverlaps(order);
    std::sort(points.begin(), points.end(), [](const Point& x, const Point& y) {
        return std::tie(x.lo, x.hi, x.trigger, x.order) < std::tie(y.lo, y.hi, y.trigger, y.order);
    });
    current.clear();
    for (std::uint32_t i = 0; i < points.size(); ++i) {
        const Point& p = points[i];
        // Equal keys are neighbours after the sort, so a pair is a run of points. Keys P, P, Q
        // give P with first 0 and count 2, and Q with first 2 and count 1.
        if (!current.empty() && current.back().lo == p.lo && current.back().hi == p.hi &&
            current.back().trigger == p.trigger) {
            ++current.back().count;
            continue;
        }
        Pair pair;
        pair.lo = p.lo;
        pair.hi = p.hi;
        pair.trigger = p.trigger;
        pair.a = p.a;
        pair.b = p.b;
        pair.generationA = p.a->generation;
        pair.generationB = p.b->generation;
        pair.first = i;
        pair.count = 1;
        current.push_back(pair);
    }
}

// Walks two lists sorted by the same key side by side. With active 1-2 and 1-3 and current 1-3 and
// 2-4, it yields an exit for 1-2, a stay for 1-3 and an enter for 2-4.
void PhysicsWorld::Impl::DiffContacts() {
    events.clear();
    auto add = [&](EventKind kind, const Pair& pair, bool withPoints, bool toA, bool toB) {
        events.push_back(Event{kind, pair.trigger, pair.lo, pair.hi, Ref<Collider>(pair.a),
                               Ref<Collider>(pair.b), pair.generationA, pair.generationB,
                               withPoints ? pair.first : 0u, withPoints ? pair.count : 0u, toA, toB});
    };
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < current.size() || j < active.size()) {
        if (j == active.size() || (i < current.size() && current[i].Key() < active[j].Key())) {
            add(EventKind::Enter, current[i++], true, true, true);
        } else if (i == current.size() || active[j].Key() < current[i].Key()) {
            const Pair& ended = active[j++];
            // A side that was never told of the start is not told of the end.
            if (ended.enteredA || ended.enteredB) {
                add(EventKind::Exit, ended, false, ended.enteredA, ended.enteredB);
            }
        } else {
            // The fresh pair knows nothing of earlier reports, so the flags move over from the old
            // one.
            current[i].enteredA = active[j].enteredA;
            current[i].enteredB = active[j].enteredB;
            if (current[i].enteredA || current[i].enteredB) {
                add(EventKind::Stay, current[i], true, current[i].enteredA, current[i].enteredB);
            }
            ++i;
            ++j;
        }
    }
    // Done before Dispatch, so that handlers which remove a collider work on the new set.
    std::swap(active, current);
}

// Binary search; removing pairs keeps the order, so it also works between two handlers. The
// pointer holds only until the next handler runs, because a removal shifts the entries.
PhysicsWorld::Impl::Pair* PhysicsWorld::Impl::FindActive(std::uint64_t lo, std::uint64_t hi, bool trigger) {
    const auto key = std::tie(lo, hi, trigger);
    auto it = std::lower_bound(active.begin(), active.end(), key,
                               [](const Pair& pair, const auto& k) { return pair.Key() < k; });
    return it != active.end() && it->Key() == key ? &*it : nullptr;
}

Vector3 PhysicsWorld::Impl::VelocityBefore(const Collider& collider) const {
    const PhysicsBody* r = collider.record;
    if (!r || r->kind != BodyKind::Rigid) {
        return Math::kZero;
    }
    if (r->rigidbody->isKinematic) {
        // Bullet derives this velocity from the pose change of the step and the solver does not
        // alter it, so it can be read afterwards.
        return FromBullet(r->Body()->getLinearVelocity());
    }
    return FromBullet(r->velocityBeforeStep);
}

// Calls the handlers on one side, with `own` as the receiver. For a solid contact it first fills
// the record from the receiver's point of view; `contact` is null when there are no points, and
// `ownIsA` tells whether the stored normals already face the receiver.
void PhysicsWorld::Impl::Deliver(EventKind kind, bool trigger, Collider& own, Rigidbody* ownBody,
                                 Collider& other, Rigidbody* otherBody, const Event* contact, bool ownIsA,
                                 Collision& collision) {
    if (!trigger) {
        collision.other = Ref<Collider>(&other);
        collision.own = Ref<Collider>(&own);
        collision.otherBody = Ref<Rigidbody>(otherBody);
        collision.otherObject = Ref<SceneObject>(&other.SceneObject());
        collision.contacts.clear();
        collision.impulse = Math::kZero;
        collision.relativeVelocity = VelocityBefore(other) - VelocityBefore(own);
        if (contact) {
            for (std::uint32_t k = contact->first; k < contact->first + contact->count; ++k) {
                const Point& p = points[k];
                const Vector3 normal = ownIsA ? p.normal : -p.normal;
                collision.contacts.push_back(ContactPoint{p.position, normal, p.separation, &own, &other});
                // The normal points towards the receiver, so the sum is the push it received:
                // impulses 2 and 3 along (0, 1, 0) give (0, 5, 0).
                collision.impulse += normal * p.impulse;
            }
        }
    }
    // The collider's own object, then its body's object when that is another one.
    SceneObject* targets[2] = {&own.SceneObject(), nullptr};
    if (ownBody && &ownBody->SceneObject() != targets[0]) {
        targets[1] = &ownBody->SceneObject();
    }
    const Ref<Collider> otherRef(&other);
    for (SceneObject* target : targets) {
        if (!target) {
            continue;
        }
        const Ref<SceneObject> targetRef(target);
        // Handlers may add or remove components or destroy the object, so the count is read again
        // each time and the object is checked through a weak reference.
        for (std::size_t i = 0; targetRef && i < target->ComponentCount(); ++i) {
            Component& component = target->ComponentAt(i);
            // A handler may also disable later components or destroy the other collider; what
            // remains is then skipped.
            if (!component.IsActiveAndEnabled() || !otherRef) {
                continue;
            }
            Guard([&] {
                if (trigger) {
                    switch (kind) {
                    case EventKind::Enter:
                        component.OnTriggerEnter(other);
                        break;
                    case EventKind::Stay:
                        component.OnTriggerStay(other);
                        break;
                    case EventKind::Exit:
                        component.OnTriggerExit(other);
                        break;
                    }
                } else {
                    switch (kind) {
                    case EventKind::Enter:
                        component.OnCollisionEnter(collision);
                        break;
                    case EventKind::Stay:
                        component.OnCollisionStay(collision);
                        break;
                    case EventKind::Exit:
                        component.OnCollisionExit(collision);
                        break;
                    }
                }
            });
        }
    }
}

// Delivers the events of the step, first to side a and then to side b. Handlers may disable, move
// or destroy anything, so the state is checked again before each side.
void PhysicsWorld::Impl::Dispatch() {
    if (events.empty()) {
        return;
    }
    dispatching = true;
    // Ends first, so that moving from one part to the next reads as leaving one and entering the other.
    for (EventKind kind : {EventKind::Exit, EventKind::Enter, EventKind::Stay}) {
        for (std::size_t e = 0; e < events.size(); ++e) {
            const Event& event = events[e];
            if (event.kind != kind) {
                continue;
            }
            Collider* a = event.a.Get();
            Collider* b = event.b.Get();
            if (!a || !b) {
                continue;
            }
            // An exit goes out even if a collider has left the world since: its pair is no longer
            // in `active`, so EndContactsOf would not report it.
            if (kind != EventKind::Exit) {
                // A handler may have taken one of them out of the world since: its contact has ended.
                if (!a->world || !b->world || a->generation != event.generationA ||
                    b->generation != event.generationB) {
                    continue;
                }
            }
            // A side hears of an enter as it is delivered; a handler that ends the contact meanwhile
            // tells only the sides that heard it.
            if (kind == EventKind::Enter) {
                Pair* pair = FindActive(event.lo, event.hi, event.trigger);
                if (!pair) {
                    continue; // ended by an earlier handler
                }
                // Set before the call. If a's handler now disables b, EndContactsOf finds enteredA
                // true and enteredB false, tells only a of the end, and b never hears of the
                // contact.
                pair->enteredA = true;
            }
            if (event.toA) {
                Deliver(kind, event.trigger, *a, AttachedOf(*a), *b, AttachedOf(*b), &event, true, record);
            }
            if (!event.a || !event.b) {
                continue;
            }
            if (kind != EventKind::Exit && (a->generation != event.generationA ||
                                            b->generation != event.generationB || !a->world || !b->world)) {
                continue;
            }
            if (kind == EventKind::Enter) {
                // Searched again and not reused, because the first handler may have removed pairs
                // and shifted the list.
                Pair* pair = FindActive(event.lo, event.hi, event.trigger);
                if (!pair) {
                    continue; // ended by the first side's handler
                }
                pair->enteredB = true;
            }
            if (event.toB) {
                Deliver(kind, event.trigger, *b, AttachedOf(*b), *a, AttachedOf(*a), &event, false, record);
            }
        }
    }
    events.clear();
    record.contacts.clear();
    // The record is reused, so its references to the last contact's objects are dropped between
    // steps.
    record.other.Reset();
    record.own.Reset();
    record.otherBody.Reset();
    record.otherObject.Reset();
    dispatching = false;
}

void PhysicsWorld::Impl::EndContactsOf(Collider& collider, Rigidbody* body) {
    struct Ended {
        Ref<Collider> other;
        bool trigger;
        bool otherEntered;
        bool selfEntered;
    };
    std::vector<Ended> ended;
    // All pairs leave the set before the first handler runs, so a handler that removes more
    // colliders cannot have the same end reported twice.
    std::erase_if(active, [&](const Pair& pair) {
        if (pair.a != &collider && pair.b != &collider) {
            return false;
        }
        const bool selfIsA = pair.a == &collider;
        ended.push_back({Ref<Collider>(selfIsA ? pair.b : pair.a), pair.trigger,
                         selfIsA ? pair.enteredB : pair.enteredA, selfIsA ? pair.enteredA : pair.enteredB});
        return true;
    });
    if (ended.empty()) {
        return;
    }
    const Ref<Collider> self(&collider);
    Collision collision; // the step's record may be in use by a handler further up
    for (const Ended& end : ended) {
        Collider* other = end.other.Get();
        if (!other || !self) {
            continue;
        }
        const Ref<Rigidbody> bodyRef(body);
        if (end.otherEntered) {
            // The collider has already lost its record, so its body is passed in by the caller.
            // Without a contact there are no points, and the `ownIsA` argument has no effect.
            Deliver(EventKind::Exit, end.trigger, *other, AttachedOf(*other), collider, bodyRef.Get(),
                    nullptr, true, collision);
        }
        // The other side's handler has run in between and may have destroyed either collider.
        if (end.selfEntered && self && end.other) {
            Deliver(EventKind::Exit, end.trigger, collider, bodyRef.Get(), *other, AttachedOf(*other),
                    nullptr, true, collision);
        }
    }
}

// ---- PhysicsWorld ----------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Runtime& runtime)
    : impl(std::make_unique<Impl>(runtime)) {}

// Defined here, where Impl is a complete type, as unique_ptr needs it to delete one.
PhysicsWorld::~PhysicsWorld() = default;

// Creates the world on first use, so a Runtime without physics components does not carry one.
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
    impl->world.setGravity(ToBullet(gravity));
    for (PhysicsBody* r : impl->rigidOrder) {
        r->Body()->activate(true);
    }
}

void PhysicsWorld::FixedStep(float dt) {
    Impl& w = *impl;
    w.ConnectPendingJoints();
    w.SyncToSimulation();
    // One substep as long as the whole step: Bullet advances by exactly dt and neither
    // interpolates nor saves up time of its own.
    w.world.stepSimulation(dt, 1, dt);
    ++w.steps;
    w.WriteBack();
    w.CollectContacts();
    w.DiffContacts();
    // Last, because handlers may add and remove records, which the loops before it could not
    // stand; they also see the Transforms of this step.
    w.Dispatch();
}

namespace {
// Bullet's closest-hit callback does not keep which child of a compound was hit; this one
// remembers it for ColliderOf.
struct ClosestHit final : btCollisionWorld::ClosestRayResultCallback {
    using ClosestRayResultCallback::ClosestRayResultCallback;
    int childIndex = -1;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
        // The same condition by which the base accepts a hit, so the index belongs to the hit that
        // is kept. A shape without parts gives −1.
        if (result.m_hitFraction <= m_closestHitFraction) {
            childIndex = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
        }
        return ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
    }
};
} // namespace

std::optional<RaycastHit> PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction,
                                                float maxDistance, bool hitTriggers) {
    const Vector3 unit = Math::Normalize(direction);
    // Refuses a zero direction and a maximum that is zero, negative or NaN.
    if (unit == Math::kZero || !(maxDistance > 0.f)) {
        return std::nullopt;
    }
    // An infinite maximum would give an end point Bullet cannot work with, so the ray ends at
    // 1,000,000 units at most.
    const float length = std::min(maxDistance, 1.0e6f);
    const btVector3 from = ToBullet(origin);
    const btVector3 to = ToBullet(origin + unit * length);
    ClosestHit hit(from, to);
    // The ray belongs to all groups, so no object's mask turns it away; only the mask below
    // chooses. Collision layers play no part in a ray test.
    hit.m_collisionFilterGroup = kAllFilter;
    hit.m_collisionFilterMask = hitTriggers ? kAllFilter : (kAllFilter ^ kTriggerFilter);
    impl->world.rayTest(from, to, hit);
    if (!hit.hasHit() || !hit.m_collisionObject) {
        return std::nullopt;
    }
    const auto* r = static_cast<const PhysicsBody*>(hit.m_collisionObject->getUserPointer());
    Collider* collider = r ? Impl::ColliderOf(*r, hit.childIndex) : nullptr;
    if (!collider) {
        return std::nullopt;
    }
    RaycastHit result;
    result.point = FromBullet(hit.m_hitPointWorld);
    result.normal = Math::Normalize(FromBullet(hit.m_hitNormalWorld));
    // The fraction refers to the shortened length and not to `maxDistance`: 0.25 of a 20-unit ray
    // is 5.
    result.distance = hit.m_closestHitFraction * length;
    result.collider = collider;
    return result;
}

std::size_t PhysicsWorld::BodyCount() const {
    return impl->bodyCount;
}
std::size_t PhysicsWorld::ColliderCount() const {
    return impl->colliderCount;
}
// Counts only joints that have a constraint; those still waiting for a body are left out.
std::size_t PhysicsWorld::JointCount() const {
    std::size_t connected = 0;
    for (const auto& joint : impl->joints) {
        connected += joint->constraint ? 1u : 0u;
    }
    return connected;
}
// Counts touching pairs of solid colliders and not their contact points.
std::size_t PhysicsWorld::ContactCount() const {
    return static_cast<std::size_t>(std::count_if(impl->active.begin(), impl->active.end(),
                                                  [](const Impl::Pair& p) { return !p.trigger; }));
}
std::size_t PhysicsWorld::TriggerContactCount() const {
    return static_cast<std::size_t>(std::count_if(impl->active.begin(), impl->active.end(),
                                                  [](const Impl::Pair& p) { return p.trigger; }));
}
// Counts pairs whose bounding boxes overlap, triggers included, whether they touch or not.
std::size_t PhysicsWorld::BroadphasePairCount() const {
    return static_cast<std::size_t>(impl->broadphase.getOverlappingPairCache()->getNumOverlappingPairs());
}
std::uint64_t PhysicsWorld::StepCount() const {
    return impl->steps;
}

// ---- Registration ----------------------------------------------------------------------------------

void PhysicsWorld::AddBody(Rigidbody& body) {
    Impl& w = *impl;
    if (body.body) {
        return;
    }
    body.world = this;
    PhysicsBody& r = w.NewRecord(BodyKind::Rigid);
    r.rigidbody = &body;
    // Must be set before the search below, since ResolveRigid only finds bodies that have a
    // record.
    body.body = &r;
    ++w.bodyCount;
    // The solid colliders below it that now belong to it move over from wherever they were.
    std::vector<Collider*> found;
    body.SceneObject().GetComponentsInChildren<Collider>(found, false);
    std::vector<PhysicsBody*> rebuild;
    for (Collider* c : found) {
        // Leaves out colliders that are not in the world, triggers, which keep their own records,
        // and colliders that have a nearer body.
        if (!c->record || c->isTrigger || w.ResolveRigid(*c) != &body) {
            continue;
        }
        PhysicsBody* previous = c->record;
        c->record = &r;
        r.colliders.push_back(c);
        if (previous->kind == BodyKind::Rigid) {
            std::erase(previous->colliders, c);
            // A body that loses several colliders is listed once and rebuilt once, after all of
            // them have moved.
            if (std::find(rebuild.begin(), rebuild.end(), previous) == rebuild.end()) {
                rebuild.push_back(previous);
            }
        } else {
            w.DeleteRecord(*previous);
        }
    }
    for (PhysicsBody* previous : rebuild) {
        w.BuildRigid(*previous);
    }
    w.BuildRigid(r);
    w.rigidOrder.push_back(&r);
    w.rigidOrderDirty = true;
    // Triggers below the new body now move with it.
    w.RefreshTriggerAttachments(body.SceneObject());
}

void PhysicsWorld::RemoveBody(Rigidbody& body) {
    Impl& w = *impl;
    PhysicsBody* r = body.body;
    if (!r) {
        body.world = nullptr;
        return;
    }
    btRigidBody* rb = r->Body();
    for (auto& joint : w.joints) {
        if (joint->constraint &&
            (&joint->constraint->getRigidBodyA() == rb || &joint->constraint->getRigidBodyB() == rb)) {
            // The constraint refers to the Bullet body that is about to be freed. The joint itself
            // goes on waiting, so it returns with the body.
            w.Disconnect(*joint);
        }
    }
    // Keep the motion for a later return to the world.
    body.pendingVelocity = FromBullet(rb->getLinearVelocity());
    body.pendingAngularVelocity = FromBullet(rb->getAngularVelocity());
    // Taken out of the record, because DeleteRecord frees it with the list inside.
    std::vector<Collider*> colliders = std::move(r->colliders);
    r->colliders.clear();
    // Cleared before the colliders are attached again, so that ResolveRigid passes over this body
    // and finds the next one up.
    body.body = nullptr;
    body.world = nullptr;
    w.DeleteRecord(*r);
    --w.bodyCount;
    // Its colliders that still take part become static or join the next body up.
    for (Collider* c : colliders) {
        c->record = nullptr;
        c->childIndex = -1;
        if (c->IsActiveAndEnabled()) {
            w.AttachSolid(*c);
        }
    }
    w.RefreshTriggerAttachments(body.SceneObject());
}

// Applies changed settings to a body in the world. For one outside it there is nothing to do, as
// AddBody builds from the current fields.
void PhysicsWorld::RebuildBody(Rigidbody& body) {
    if (!body.body) {
        return;
    }
    PhysicsBody& r = *body.body;
    const bool wasKinematic = r.motionState != nullptr;
    impl->BuildRigid(r);
    if (wasKinematic != body.isKinematic) {
        // The broad-phase group follows the kind of body.
        impl->RemoveFromWorld(r);
        impl->AddToWorld(r);
    }
}

// Registers a collider once; `world` marks it as registered, so a second call is ignored.
void PhysicsWorld::AddCollider(Collider& collider) {
    Impl& w = *impl;
    if (collider.world) {
        return;
    }
    collider.world = this;
    ++w.colliderCount;
    if (collider.isTrigger) {
        w.AttachTrigger(collider);
    } else {
        w.AttachSolid(collider);
    }
}

void PhysicsWorld::RemoveCollider(Collider& collider) {
    Impl& w = *impl;
    if (!collider.world) {
        return;
    }
    // Asked before Detach, which clears the record the answer comes from; the exit reports still
    // need the body.
    Rigidbody* body = Impl::AttachedOf(collider);
    w.Detach(collider);
    collider.world = nullptr;
    // Makes enter and stay events already queued for this collider void, even if it is added again
    // before their turn.
    ++collider.generation;
    --w.colliderCount;
    // Comes last because it calls handlers, which must find the collider completely out of the
    // world and may add it again.
    w.EndContactsOf(collider, body);
}

// Builds the shape anew without ending contacts: the generation and the active pairs stay, so a
// resized collider that still touches goes on with stays.
void PhysicsWorld::ColliderChanged(Collider& collider) {
    Impl& w = *impl;
    if (!collider.world) {
        return;
    }
    // Detach goes by the kind of the old record and not by `isTrigger`, which already has the new
    // value when a collider switches.
    w.Detach(collider);
    if (collider.isTrigger) {
        w.AttachTrigger(collider);
    } else {
        w.AttachSolid(collider);
    }
}

void PhysicsWorld::ColliderLayerChanged(Collider& collider) {
    if (collider.world && collider.record) {
        // Back into the broad phase: pairs it no longer meets go, new ones are found.
        impl->ReAdd(*collider.record);
    }
}

// Runs over all colliders of the record and not just this one, since the largest values count and
// this may have been the largest.
void PhysicsWorld::ColliderSurfaceChanged(Collider& collider) {
    if (collider.world && collider.record) {
        Impl::ApplySurface(*collider.record);
    }
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    Impl& w = *impl;
    if (!ValidLayer(a) || !ValidLayer(b)) {
        w.runtime.Log().Error("PhysicsWorld::IgnoreLayerCollision: layers " + std::to_string(a) + " and " +
                              std::to_string(b) + " must both be in 0–31; nothing changed");
        return;
    }
    // Without a change there is no need to send bodies through the broad phase again.
    if (GetIgnoreLayerCollision(a, b) == ignore) {
        return;
    }
    const auto ua = static_cast<std::size_t>(a);
    const auto ub = static_cast<std::size_t>(b);
    if (ignore) {
        // Both rows change, so the table stays symmetric: for layers 3 and 5, row 3 loses bit 5
        // and row 5 loses bit 3. The two may also be the same layer.
        w.layerMeets[ua] &= ~(1u << ub);
        w.layerMeets[ub] &= ~(1u << ua);
    } else {
        w.layerMeets[ua] |= 1u << ub;
        w.layerMeets[ub] |= 1u << ua;
    }
    const std::uint32_t touched = (1u << ua) | (1u << ub);
    for (const auto& r : w.records) {
        // Only records on one of the two layers can gain or lose pairs. ReAdd does not change the
        // list, so looping over it is fine.
        if (r->layers & touched) {
            w.ReAdd(*r);
        }
    }
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
    // A layer outside 0–31 counts as not ignored; nothing is logged here.
    if (!ValidLayer(a) || !ValidLayer(b)) {
        return false;
    }
    return (impl->layerMeets[static_cast<std::size_t>(a)] & (1u << static_cast<unsigned>(b))) == 0;
}

void PhysicsWorld::AddJoint(CharacterJoint& joint) {
    Impl& w = *impl;
    if (joint.world) {
        return;
    }
    joint.world = this;
    auto created = std::make_unique<PhysicsJoint>();
    created->joint = &joint;
    PhysicsJoint& j = *created;
    w.joints.push_back(std::move(created));
    ++w.pendingJoints;
    (void)j; // made at the next fixed step, once the fields are set and both bodies are in
}

// Takes the joint off the list, connected or still waiting, and clears its pointers even when it
// was not listed.
void PhysicsWorld::RemoveJoint(CharacterJoint& joint) {
    Impl& w = *impl;
    auto it =
        std::find_if(w.joints.begin(), w.joints.end(), [&](const auto& j) { return j->joint == &joint; });
    if (it != w.joints.end()) {
        if ((*it)->constraint) {
            w.Disconnect(**it);
        }
        // Disconnect has counted a connected joint as waiting, so one decrement fits both cases: 0
        // becomes 1 and then 0 for a connected joint, 1 becomes 0 for a waiting one.
        --w.pendingJoints;
        w.joints.erase(it);
    }
    joint.joint = nullptr;
    joint.world = nullptr;
}

} // namespace Engine
