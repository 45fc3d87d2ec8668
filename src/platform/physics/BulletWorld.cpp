#include "platform/physics/BulletWorld.h"

namespace Engine::Detail {

namespace {

/// Bullet's narrow phase for a broad-phase pair, except for pairs with a trigger: a trigger takes no
/// part in the solving, and its overlaps are measured exactly after the step (TriggerPass), so
/// Bullet's contact manifolds for it would be computed only to be thrown away.
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    const auto* o0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* o1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (o0->getInternalType() == btCollisionObject::CO_GHOST_OBJECT ||
        o1->getInternalType() == btCollisionObject::CO_GHOST_OBJECT) {
        return;
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

} // namespace

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    if ((p0->m_collisionFilterGroup & p1->m_collisionFilterMask) == 0 ||
        (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) == 0) {
        return false;
    }
    const auto* r0 = static_cast<const PhysicsBody*>(
        static_cast<const btCollisionObject*>(p0->m_clientObject)->getUserPointer());
    const auto* r1 = static_cast<const PhysicsBody*>(
        static_cast<const btCollisionObject*>(p1->m_clientObject)->getUserPointer());
    if (!r0 || !r1) {
        return true;
    }
    return (r0->meets & r1->layers) != 0 && (r1->meets & r0->layers) != 0;
}

BulletWorld::BulletWorld() {
    broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghostPairCallback);
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&pairFilter);
    dispatcher.setNearCallback(&NearCallback);
    // Static scenery is refreshed by hand when it moves; everything else moves every step.
    world.setForceUpdateAllAabbs(false);
}

} // namespace Engine::Detail
