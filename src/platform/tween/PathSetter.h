#pragma once

#include "platform/math/Math.h"
#include "platform/tween/PathType.h"
#include "platform/tween/TweenSetter.h"

#include <functional>
#include <vector>

namespace Engine::Detail {

/// Moves a point from its start through `waypoints` at constant speed along the curve (arc length
/// sampled with `resolution` points per segment), handing each position to `setter`. The start is
/// what `getter` gives as the tween starts, or `start` without a getter. Incremental loops move on by
/// the whole path's displacement.
class PathSetter final : public TweenSetter {
public:
    struct Settings {
        std::vector<Vector3> waypoints;
        PathType type = PathType::CatmullRom;
        PathMode mode = PathMode::Full3D;
        int resolution = 10;
        Vector3 start{0.f, 0.f, 0.f};
        std::function<Vector3()> getter;
        std::function<void(const Vector3&)> setter;
    };

    explicit PathSetter(Settings settings);

    void Start() override;
    void Set(float k, float eased, int increment) override;

private:
    void Build();
    /// The point at parameter u (0…1) of segment `segment`.
    Vector3 SegmentPoint(std::size_t segment, float u) const;
    /// The point a fraction `e` of the way along the path's length.
    Vector3 PointAt(float e) const;

    Settings settings;
    // Once started: the points from the start through the waypoints, with the cumulative arc length
    // at every sample.
    std::vector<Vector3> points;
    std::vector<float> arcLengths;
};

} // namespace Engine::Detail
