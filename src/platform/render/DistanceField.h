#pragma once

#include "platform/math/Math.h"

#include <cstddef>
#include <vector>

namespace Engine {

/// One solid of a DistanceField: a capsule, a box with rounded edges or an ellipsoid, optionally cut by a
/// plane (only the side the plane's normal points to is kept). Every kind's distance is 1-Lipschitz (it
/// changes by at most the distance moved), which the field's culling relies on.
struct DistanceShape {
    enum class Kind { Capsule, RoundedBox, Ellipsoid };

    Kind kind = Kind::Capsule;
    /// Capsule: the segment from `from` to `to` and the `radius` around it.
    Vector3 from{0.f, 0.f, 0.f};
    Vector3 to{0.f, 0.f, 0.f};
    float radius = 0.f;
    /// RoundedBox and Ellipsoid: the centre, the turn of their axes and their half-sizes (radii); a
    /// rounded box's edges are rounded by `radius` within its half-sizes.
    Vector3 centre{0.f, 0.f, 0.f};
    Quaternion rotation{1.f, 0.f, 0.f, 0.f};
    Vector3 halfSize{0.f, 0.f, 0.f};
    /// How far the blend with the shapes before it reaches, in metres: 0 for a sharp union.
    float blend = 0.f;
    /// The cut: the shape keeps the points p with Dot(cutNormal, p) >= cutOffset. No cut when the
    /// normal is zero.
    Vector3 cutNormal{0.f, 0.f, 0.f};
    float cutOffset = 0.f;
    /// The caller's name for the shape (which feature or bone it belongs to).
    int tag = 0;
};

/// A solid described by its signed distance (negative inside): the shapes added, each blended into
/// the union of those before it over its `blend` reach (a polynomial smooth minimum). Used to build
/// smooth, joined surfaces from simple parts; see SurfaceNets.
class DistanceField {
public:
    void Add(const DistanceShape& shape);
    std::size_t Count() const { return shapes.size(); }
    const DistanceShape& Shape(std::size_t index) const { return shapes[index]; }
    /// The largest blend reach among the shapes.
    float MaxBlend() const { return maxBlend; }

    /// The field at `p` from every shape.
    float Distance(const Vector3& p) const;
    /// The field at `p` from the listed shapes only (in the order added).
    float Distance(const Vector3& p, const std::vector<int>& subset) const;
    /// The distance from `p` to shape `index` alone.
    float ShapeDistance(std::size_t index, const Vector3& p) const;

    /// Which shapes can change the field anywhere within `reach` of `centre` (into `subset`, cleared
    /// first), and what the field's sign is there when it is the same throughout: +1 wholly outside,
    /// −1 wholly inside, 0 when the surface may pass within reach.
    int Nearby(const Vector3& centre, float reach, std::vector<int>& subset) const;

private:
    std::vector<DistanceShape> shapes;
    float maxBlend = 0.f;
};

} // namespace Engine
