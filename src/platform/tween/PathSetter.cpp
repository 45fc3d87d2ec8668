/*
 * Moves a position along straight or Catmull-Rom segments, paced by distance travelled and not by
 * waypoint count. Start reads the start position and builds the points with a table of cumulative
 * lengths; Set then looks the eased fraction up in that table and hands the position to the
 * setter. Without points or a setter, Set does nothing.
 */
#include "platform/tween/PathSetter.h"

#include <algorithm>
#include <utility>

namespace Engine::Detail {

namespace {

// Runs from p1 at u = 0 to p2 at u = 1; p0 and p3 only shape the tangents, which at p1 is (p2 -
// p0) / 2.
Vector3 CatmullRom(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3, float u) {
    const float u2 = u * u;
    const float u3 = u2 * u;
    return 0.5f * ((2.f * p1) + (p2 - p0) * u + (2.f * p0 - 5.f * p1 + 4.f * p2 - p3) * u2 +
                   (3.f * p1 - p0 - 3.f * p2 + p3) * u3);
}

} // namespace

PathSetter::PathSetter(Settings values)
    : settings(std::move(values)) {
    // Build and PointAt divide by the resolution, so it has to be at least 1.
    settings.resolution = std::max(settings.resolution, 1);
}

void PathSetter::Start() {
    if (settings.getter) {
        settings.start = settings.getter();
    }
    Build();
}

void PathSetter::Set(float, float eased, int increment) {
    if (!settings.setter || points.empty()) {
        return;
    }
    // Each increment carries the path on by its whole start-to-end offset: with ends at x = 0 and
    // x = 5, increment 2 adds 10.
    const Vector3 shift = (points.back() - points.front()) * static_cast<float>(increment);
    // Clamping makes an easing curve that overshoots stop at the ends of the path.
    settings.setter(PointAt(std::clamp(eased, 0.f, 1.f)) + shift);
}

Vector3 PathSetter::SegmentPoint(std::size_t segment, float u) const {
    const Vector3& a = points[segment];
    const Vector3& b = points[segment + 1];
    if (settings.type == PathType::Linear) {
        return a + (b - a) * u;
    }
    // Phantom end points mirror the neighbours, so the curve leaves and arrives along its chords.
    const Vector3 before = segment > 0 ? points[segment - 1] : a + (a - b);
    const Vector3 after = segment + 2 < points.size() ? points[segment + 2] : b + (b - a);
    return CatmullRom(before, a, b, after, u);
}

void PathSetter::Build() {
    points.clear();
    arcLengths.clear();
    const Vector3 start = settings.start;
    points.push_back(start);
    for (Vector3 point : settings.waypoints) {
        if (settings.mode == PathMode::TopDown2D) {
            point.y = start.y;
        }
        points.push_back(point);
    }
    const std::size_t segments = points.size() - 1;
    const int resolution = settings.resolution;
    // Entry s * resolution + j is the length up to sample j of segment s, an order PointAt relies
    // on. Three segments at resolution 10 make 31 entries, this leading 0 included.
    arcLengths.push_back(0.f);
    Vector3 previous = points.front();
    float length = 0.f;
    for (std::size_t s = 0; s < segments; ++s) {
        for (int j = 1; j <= resolution; ++j) {
            const Vector3 point = SegmentPoint(s, static_cast<float>(j) / static_cast<float>(resolution));
            length += Math::Distance(previous, point);
            arcLengths.push_back(length);
            previous = point;
        }
    }
}

Vector3 PathSetter::PointAt(float e) const {
    if (points.size() < 2 || e <= 0.f) {
        return points.front();
    }
    if (e >= 1.f) {
        return points.back();
    }
    const float total = arcLengths.back();
    // All samples coincide, so there is no length to divide along.
    if (total <= 0.f) {
        return points.front();
    }
    const float wanted = e * total;
    const auto above = std::lower_bound(arcLengths.begin(), arcLengths.end(), wanted);
    // The entry found is the first at or beyond the wanted length; at least 1 keeps i - 1 in
    // range.
    const auto i = static_cast<std::size_t>(std::max<std::ptrdiff_t>(above - arcLengths.begin(), 1));
    const float a = arcLengths[i - 1];
    const float b = arcLengths[std::min(i, arcLengths.size() - 1)];
    const float within = b > a ? (wanted - a) / (b - a) : 0.f;
    const int resolution = settings.resolution;
    // Turns the length back into segment and u: at resolution 10, halfway between samples 13 and
    // 14 gives 13.5, so segment 1 and u = 0.35.
    const float sample = static_cast<float>(i - 1) + within;
    const std::size_t segments = points.size() - 1;
    auto segment = static_cast<std::size_t>(sample / static_cast<float>(resolution));
    // A sample at the very end divides to one past the last segment; held back to the last, it
    // gets u = 1.
    segment = std::min(segment, segments - 1);
    const float u = sample / static_cast<float>(resolution) - static_cast<float>(segment);
    return SegmentPoint(segment, std::clamp(u, 0.f, 1.f));
}

} // namespace Engine::Detail
