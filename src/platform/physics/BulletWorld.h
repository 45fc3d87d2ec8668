#pragma once

// The Bullet objects behind one physics world: internal to the physics library.

#include "platform/physics/PhysicsBody.h"

#include <btBulletDynamicsCommon.h>

#include <BulletCollision/CollisionDispatch/btGhostObject.h>

namespace Engine {
class PhysicsWorld;
}

namespace Engine::Detail {

// Broad-phase groups: which kinds of object meet.
constexpr int kAllFilter = btBroadphaseProxy::AllFilter;
constexpr int kStaticFilter = btBroadphaseProxy::StaticFilter;
constexpr int kKinematicFilter = btBroadphaseProxy::KinematicFilter;
constexpr int kTriggerFilter = btBroadphaseProxy::SensorTrigger;
constexpr int kDynamicFilter = btBroadphaseProxy::DefaultFilter;

/// Which broad-phase pairs exist at all: Bullet's group/mask test (the kinds of object that meet),
/// then the collision layers of the two records. A pair refused here is never made, so ignored
/// layers cost nothing.
struct PairFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

/// The collision configuration, broad phase, solver and dynamics world, wired together: ghost
/// objects keep their pair caches, pairs pass the layer filter, trigger pairs skip the narrow phase.
struct BulletWorld {
    BulletWorld();
    BulletWorld(const BulletWorld&) = delete;
    BulletWorld& operator=(const BulletWorld&) = delete;

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btGhostPairCallback ghostPairCallback;
    PairFilter pairFilter;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
};

/// The Bullet world under a physics world, for measuring Bullet's own step beside the engine's.
btDiscreteDynamicsWorld& BulletWorldOf(PhysicsWorld& world);

} // namespace Engine::Detail
