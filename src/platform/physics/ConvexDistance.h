#pragma once

// Signed distances between convex Bullet shapes, for the trigger pass: internal to the physics library.

#include <optional>

class btConvexShape;
class btTransform;

namespace Engine::Detail {

/// The signed distance between two convex shapes at their poses (negative while they overlap), with
/// the shapes as Bullet's narrow phase sees them (margins included: a box has rounded edges of its
/// margin). A pair with a sphere is computed in closed form; any other pair by GJK/EPA, exact up to
/// its tolerance. Nothing when the query fails.
std::optional<float> ConvexDistance(const btConvexShape& a, const btTransform& poseA, const btConvexShape& b,
                                    const btTransform& poseB);

} // namespace Engine::Detail
