#include "platform/render/DistanceField.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Engine {

namespace {

float SmoothMin(float a, float b, float k) {
    if (k <= 0.f) {
        return std::min(a, b);
    }
    const float h = std::max(k - std::abs(a - b), 0.f) / k;
    return std::min(a, b) - h * h * k * 0.25f;
}

float CapsuleDistance(const DistanceShape& s, const Vector3& p) {
    const Vector3 axis = s.to - s.from;
    const float lengthSquared = Math::Dot(axis, axis);
    const float t =
        lengthSquared > 0.f ? std::clamp(Math::Dot(p - s.from, axis) / lengthSquared, 0.f, 1.f) : 0.f;
    return glm::length(p - (s.from + axis * t)) - s.radius;
}

float RoundedBoxDistance(const DistanceShape& s, const Vector3& p) {
    const Vector3 local = glm::conjugate(s.rotation) * (p - s.centre);
    const Vector3 inner = glm::max(s.halfSize - Vector3(s.radius), Vector3(0.f));
    const Vector3 q = glm::abs(local) - inner;
    const float outside = glm::length(glm::max(q, Vector3(0.f)));
    const float inside = std::min(std::max({q.x, q.y, q.z}), 0.f);
    return outside + inside - s.radius;
}

float EllipsoidDistance(const DistanceShape& s, const Vector3& p) {
    // A bound rather than the exact distance: scaled by the smallest radius it never grows faster
    // than the distance moved, and it is exact for a sphere.
    const Vector3 local = glm::conjugate(s.rotation) * (p - s.centre);
    const float smallest = std::min({s.halfSize.x, s.halfSize.y, s.halfSize.z});
    return (glm::length(local / s.halfSize) - 1.f) * smallest;
}

} // namespace

void DistanceField::Add(const DistanceShape& shape) {
    shapes.push_back(shape);
    maxBlend = std::max(maxBlend, shape.blend);
}

float DistanceField::ShapeDistance(std::size_t index, const Vector3& p) const {
    const DistanceShape& s = shapes[index];
    float d = 0.f;
    switch (s.kind) {
    case DistanceShape::Kind::Capsule:
        d = CapsuleDistance(s, p);
        break;
    case DistanceShape::Kind::RoundedBox:
        d = RoundedBoxDistance(s, p);
        break;
    case DistanceShape::Kind::Ellipsoid:
        d = EllipsoidDistance(s, p);
        break;
    }
    if (s.cutNormal != Math::kZero) {
        d = std::max(d, s.cutOffset - Math::Dot(s.cutNormal, p));
    }
    return d;
}

float DistanceField::Distance(const Vector3& p) const {
    float d = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        d = i == 0 ? ShapeDistance(0, p) : SmoothMin(d, ShapeDistance(i, p), shapes[i].blend);
    }
    return d;
}

float DistanceField::Distance(const Vector3& p, const std::vector<int>& subset) const {
    float d = std::numeric_limits<float>::max();
    bool first = true;
    for (const int i : subset) {
        const auto index = static_cast<std::size_t>(i);
        const float shape = ShapeDistance(index, p);
        d = first ? shape : SmoothMin(d, shape, shapes[index].blend);
        first = false;
    }
    return d;
}

int DistanceField::Nearby(const Vector3& centre, float reach, std::vector<int>& subset) const {
    subset.clear();
    float nearest = std::numeric_limits<float>::max();
    std::vector<float> distances(shapes.size());
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        distances[i] = ShapeDistance(i, centre);
        nearest = std::min(nearest, distances[i]);
    }
    // Within reach every shape's distance moves by at most `reach`; a shape that stays a blend's reach
    // above the nearest one everywhere leaves the smooth minimum as it is.
    const float limit = nearest + 2.f * reach + maxBlend;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        if (distances[i] <= limit) {
            subset.push_back(static_cast<int>(i));
        }
    }
    // The smooth minimum lies at most a quarter of a blend below the plain minimum, never above it.
    if (nearest - reach - maxBlend * 0.25f > 0.f) {
        return 1;
    }
    if (nearest + reach < 0.f) {
        return -1;
    }
    return 0;
}

} // namespace Engine
