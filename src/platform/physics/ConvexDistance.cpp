/*
 * Measures the gap between two posed convex shapes, using a direct formula when one is a sphere
 * and Bullet's iterative solver otherwise. ConvexDistance looks for a sphere on either side and
 * hands it to SphereDistance, which measures from the sphere's centre to the other shape's core
 * and then takes off both surface thicknesses. A shape without a known core gives an empty result
 * there, and the pair falls through to GjkDistance. No state is kept between calls.
 */
#include "platform/physics/ConvexDistance.h"

#include <btBulletDynamicsCommon.h>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <algorithm>

namespace Engine::Detail {

namespace {

std::optional<float> GjkDistance(const btConvexShape& a, const btTransform& poseA, const btConvexShape& b,
                                 const btTransform& poseB) {
    // The simplex and the penetration solver are working storage that the detector holds by
    // pointer, so they must outlive it; being locals, they carry nothing from one pair to the
    // next.
    btVoronoiSimplexSolver simplex;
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

/// Distance from a point (in the shape's space) to the core of a shape whose surface lies `margin`
/// beyond it: a point for a sphere, a segment for a capsule, the inner box for a box. Negative inside
/// a box's core; nothing for other shapes.
std::optional<btScalar> CoreDistance(const btConvexShape& shape, const btVector3& p) {
    switch (shape.getShapeType()) {
    case SPHERE_SHAPE_PROXYTYPE:
        return p.length();
    case CAPSULE_SHAPE_PROXYTYPE: {
        const auto& capsule = static_cast<const btCapsuleShape&>(shape);
        const int axis = capsule.getUpAxis();
        btVector3 closest(0, 0, 0);
        // Clamping the point's coordinate along the capsule's axis gives the nearest point of its
        // segment. With half height 1, a point 3 up the axis is measured from 1, leaving 2.
        closest[axis] = std::clamp(p[axis], -capsule.getHalfHeight(), capsule.getHalfHeight());
        return (p - closest).length();
    }
    case BOX_SHAPE_PROXYTYPE: {
        const btVector3& half = static_cast<const btBoxShape&>(shape).getHalfExtentsWithoutMargin();
        const btVector3 outside(std::max(btFabs(p.x()) - half.x(), btScalar(0)),
                                std::max(btFabs(p.y()) - half.y(), btScalar(0)),
                                std::max(btFabs(p.z()) - half.z(), btScalar(0)));
        if (!outside.isZero()) {
            return outside.length();
        }
        // With no part outside, the nearest face decides the depth. For half extents 1, 2, 3 and
        // the point (0.5, 0, 0) the gaps are 0.5, 2 and 3, so the result is -0.5.
        return -std::min({half.x() - btFabs(p.x()), half.y() - btFabs(p.y()), half.z() - btFabs(p.z())});
    }
    default:
        return std::nullopt;
    }
}

/// Each shape's surface is its core grown by its margin (a sphere's whole radius, a capsule's radius).
btScalar Margin(const btConvexShape& shape) {
    return shape.getShapeType() == SPHERE_SHAPE_PROXYTYPE
               ? static_cast<const btSphereShape&>(shape).getRadius()
               : shape.getMargin();
}

std::optional<float> SphereDistance(const btSphereShape& sphere, const btTransform& spherePose,
                                    const btConvexShape& other, const btTransform& otherPose) {
    // Moving the centre into the other shape's space lets CoreDistance work with an unrotated core
    // at the origin; the sphere's own rotation has no effect.
    const btVector3 centre = otherPose.invXform(spherePose.getOrigin());
    const std::optional<btScalar> core = CoreDistance(other, centre);
    if (!core) {
        return std::nullopt;
    }
    // Example: a box core reaching 0.96 with margin 0.04, and a sphere of radius 0.5 centred 2
    // along x, give 1.04 - 0.04 - 0.5 = 0.5.
    return static_cast<float>(*core - Margin(other) - sphere.getRadius());
}

} // namespace

std::optional<float> ConvexDistance(const btConvexShape& a, const btTransform& poseA, const btConvexShape& b,
                                    const btTransform& poseB) {
    if (a.getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
        if (auto distance = SphereDistance(static_cast<const btSphereShape&>(a), poseA, b, poseB)) {
            return distance;
        }
    } else if (b.getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
        // The arguments are swapped so that the sphere comes first; the distance is the same
        // either way round.
        if (auto distance = SphereDistance(static_cast<const btSphereShape&>(b), poseB, a, poseA)) {
            return distance;
        }
    }
    return GjkDistance(a, poseA, b, poseB);
}

} // namespace Engine::Detail
