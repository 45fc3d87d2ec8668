#include "game/TubeMeshBuilder.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

namespace {

using Engine::Vector3;
namespace Math = Engine::Math;

constexpr float kPi = std::numbers::pi_v<float>;

/// Any unit vector square to the unit vector `t`.
Vector3 AnySquareTo(Vector3 t) {
    if (std::abs(t.y) < 0.9f) {
        return Math::Normalize(Math::Cross(t, Vector3{0.f, 1.f, 0.f}));
    }
    return Math::Normalize(Math::Cross(t, Vector3{1.f, 0.f, 0.f}));
}

} // namespace

void TubeMeshBuilder::AddRings(const Vertex& firstPole, const std::vector<std::vector<Vertex>>& rings,
                               const Vertex& lastPole) {
    assert(!rings.empty());
    const auto sides = static_cast<std::uint32_t>(rings.front().size());
    const auto base = static_cast<std::uint32_t>(positions.size());
    const auto add = [&](const Vertex& v) {
        positions.push_back(v.position);
        normals.push_back(v.normal);
    };
    add(firstPole);
    for (const std::vector<Vertex>& ring : rings) {
        assert(ring.size() == sides);
        for (const Vertex& v : ring) {
            add(v);
        }
    }
    add(lastPole);
    const std::uint32_t first = base;
    const std::uint32_t last = base + 1 + static_cast<std::uint32_t>(rings.size()) * sides;
    const auto at = [&](std::size_t ring, std::uint32_t side) {
        return base + 1 + static_cast<std::uint32_t>(ring) * sides + side % sides;
    };
    // Around each ring the angle turns so that its direction is Cross(along, outward): the winding
    // below then faces out.
    for (std::uint32_t s = 0; s < sides; ++s) {
        indices.insert(indices.end(), {first, at(0, s + 1), at(0, s)});
    }
    for (std::size_t r = 0; r + 1 < rings.size(); ++r) {
        for (std::uint32_t s = 0; s < sides; ++s) {
            const std::uint32_t a = at(r, s);
            const std::uint32_t b = at(r, s + 1);
            const std::uint32_t c = at(r + 1, s + 1);
            const std::uint32_t d = at(r + 1, s);
            indices.insert(indices.end(), {a, b, c, a, c, d});
        }
    }
    for (std::uint32_t s = 0; s < sides; ++s) {
        indices.insert(indices.end(), {at(rings.size() - 1, s), at(rings.size() - 1, s + 1), last});
    }
}

void TubeMeshBuilder::AddTube(const std::vector<Vector3>& points, const std::vector<float>& radii, int sides,
                              int capRings) {
    assert(points.size() >= 2 && radii.size() == points.size() && sides >= 3);
    if (points.size() < 2 || radii.size() != points.size() || sides < 3) {
        return;
    }
    const std::size_t n = points.size();
    std::vector<Vector3> segments; // unit directions of the n − 1 segments
    std::vector<float> lengths;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const Vector3 d = points[i + 1] - points[i];
        lengths.push_back(Math::Magnitude(d));
        segments.push_back(d / lengths.back());
    }

    // Each point's ring lies square to the mean of the segments that meet there; a frame carried from
    // ring to ring without twisting (each axis turned only as far as the path turns) keeps the tube's
    // sides straight.
    std::vector<Vector3> along;
    along.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Vector3 in = segments[i == 0 ? 0 : i - 1];
        const Vector3 out = segments[std::min(i, n - 2)];
        along.push_back(Math::Normalize(in + out));
    }
    std::vector<std::vector<Vertex>> rings;
    Vector3 across = AnySquareTo(along.front());
    const auto ring = [&](const Vector3& centre, const Vector3& t, const Vector3& n0, float radius,
                          float slope, float stretch, const Vector3& bend, float sweep) {
        // `sweep` bends the ring's normals towards `t` (the half spheres at the ends); `slope` is how
        // fast the radius shrinks along the tube, which tilts the side's normals forward.
        const Vector3 b0 = Math::Cross(t, n0);
        std::vector<Vertex> vertices;
        for (int s = 0; s < sides; ++s) {
            const float a = 2.f * kPi * static_cast<float>(s) / static_cast<float>(sides);
            const Vector3 o = n0 * std::cos(a) + b0 * std::sin(a);
            // At a bend the cut through the tube is longer in the bend's plane than the tube is thick.
            const Vector3 reach = o + bend * (Math::Dot(o, bend) * (stretch - 1.f));
            const Vector3 position = centre + reach * radius;
            const Vector3 normal = Math::Normalize(o * std::cos(sweep) + t * (std::sin(sweep) - slope));
            vertices.push_back({position, normal});
        }
        return vertices;
    };
    // How fast the radius changes along the tube around point i.
    const auto slopeAt = [&](std::size_t i) {
        const std::size_t from = i == 0 ? 0 : i - 1;
        const std::size_t to = std::min(i + 1, n - 1);
        float length = 0.f;
        for (std::size_t k = from; k < to; ++k) {
            length += lengths[k];
        }
        return (radii[to] - radii[from]) / length;
    };

    // The start's half sphere, from the pole outwards.
    const Vector3 startT = along[0];
    for (int k = capRings; k >= 1; --k) {
        const float phi = 0.5f * kPi * static_cast<float>(k) / static_cast<float>(capRings + 1);
        const Vector3 centre = points[0] - startT * (radii[0] * std::sin(phi));
        rings.push_back(ring(centre, startT, across, radii[0] * std::cos(phi), 0.f, 1.f, Math::kZero, -phi));
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) {
            across = Math::Normalize(Math::ProjectOnPlane(across, along[i]));
        }
        Vector3 bend = Math::kZero;
        float stretch = 1.f;
        if (i > 0 && i + 1 < n) {
            const Vector3 turn = Math::ProjectOnPlane(segments[i] - segments[i - 1], along[i]);
            if (Math::Magnitude(turn) > 1e-5f) {
                bend = Math::Normalize(turn);
                stretch = 1.f / std::max(Math::Dot(segments[i - 1], along[i]), 0.3f);
            }
        }
        rings.push_back(ring(points[i], along[i], across, radii[i], slopeAt(i), stretch, bend, 0.f));
    }
    const Vector3 endT = along[n - 1];
    for (int k = 1; k <= capRings; ++k) {
        const float phi = 0.5f * kPi * static_cast<float>(k) / static_cast<float>(capRings + 1);
        const Vector3 centre = points[n - 1] + endT * (radii[n - 1] * std::sin(phi));
        rings.push_back(ring(centre, endT, across, radii[n - 1] * std::cos(phi), 0.f, 1.f, Math::kZero, phi));
    }
    AddRings({points[0] - startT * radii[0], -startT}, rings, {points[n - 1] + endT * radii[n - 1], endT});
}

void TubeMeshBuilder::AddEllipsoid(const Vector3& centre, const Vector3& radii, int rings, int sides) {
    assert(rings >= 1 && sides >= 3);
    // The unit sphere's rings from the pole at −Y to the pole at +Y, stretched by the half-axes; a
    // normal of the stretched surface is the sphere's divided by them.
    const Vector3 t = Math::kUp;
    const Vector3 n0 = Math::kRight;
    const Vector3 b0 = Math::Cross(t, n0);
    const auto vertex = [&](const Vector3& unit) {
        return Vertex{centre + unit * radii, Math::Normalize(unit / radii)};
    };
    std::vector<std::vector<Vertex>> all;
    for (int r = 1; r <= rings; ++r) {
        const float phi = kPi * static_cast<float>(r) / static_cast<float>(rings + 1) - 0.5f * kPi;
        std::vector<Vertex> ring;
        for (int s = 0; s < sides; ++s) {
            const float a = 2.f * kPi * static_cast<float>(s) / static_cast<float>(sides);
            const Vector3 o = n0 * std::cos(a) + b0 * std::sin(a);
            ring.push_back(vertex(o * std::cos(phi) + t * std::sin(phi)));
        }
        all.push_back(std::move(ring));
    }
    AddRings(vertex(-t), all, vertex(t));
}

void TubeMeshBuilder::AddSurface(const std::vector<Vector3>& surfacePositions,
                                 const std::vector<Vector3>& surfaceNormals,
                                 const std::vector<std::uint32_t>& surfaceIndices) {
    const auto base = static_cast<std::uint32_t>(positions.size());
    positions.insert(positions.end(), surfacePositions.begin(), surfacePositions.end());
    normals.insert(normals.end(), surfaceNormals.begin(), surfaceNormals.end());
    for (const std::uint32_t index : surfaceIndices) {
        indices.push_back(base + index);
    }
}
