#include "platform/render/Mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <mutex>
#include <numbers>
#include <utility>

namespace Engine {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

/// Segments around the round primitives, from the finest level of detail to the coarsest: multiples of
/// four, so that every level reaches out to the shape's full width along X and Z.
constexpr std::array<int, 4> kRoundSegments{24, 16, 12, 8};

/// Collects vertices and triangles; each triangle is wound so that its cross product points along
/// the outward direction given for it.
struct Builder {
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Vector2> uvs;
    std::vector<std::uint32_t> indices;

    std::uint32_t Vertex(const Vector3& position, const Vector3& normal, const Vector2& uv) {
        positions.push_back(position);
        normals.push_back(normal);
        uvs.push_back(uv);
        return static_cast<std::uint32_t>(positions.size() - 1);
    }

    /// Adds triangle a, b, c, swapped if needed so that it faces `outward`. Degenerate triangles (at a
    /// pole) are skipped.
    void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, const Vector3& outward) {
        const Vector3 n = Math::Cross(positions[b] - positions[a], positions[c] - positions[a]);
        if (Math::SqrMagnitude(n) < 1e-12f) {
            return;
        }
        if (Math::Dot(n, outward) < 0.f) {
            std::swap(b, c);
        }
        indices.insert(indices.end(), {a, b, c});
    }

    /// A grid of (rings + 1) × (segments + 1) vertices from a surface function, triangulated.
    template <class F> void Grid(int rings, int segments, F&& surface) {
        const auto base = static_cast<std::uint32_t>(positions.size());
        for (int r = 0; r <= rings; ++r) {
            for (int s = 0; s <= segments; ++s) {
                const float u = static_cast<float>(s) / static_cast<float>(segments);
                const float v = static_cast<float>(r) / static_cast<float>(rings);
                const auto [position, normal] = surface(u, v);
                Vertex(position, normal, {u, v});
            }
        }
        const auto stride = static_cast<std::uint32_t>(segments + 1);
        for (int r = 0; r < rings; ++r) {
            for (int s = 0; s < segments; ++s) {
                const std::uint32_t i0 =
                    base + static_cast<std::uint32_t>(r) * stride + static_cast<std::uint32_t>(s);
                const std::uint32_t i1 = i0 + 1;
                const std::uint32_t i2 = i0 + stride;
                const std::uint32_t i3 = i2 + 1;
                const Vector3 outward = normals[i0] + normals[i1] + normals[i2] + normals[i3];
                Triangle(i0, i1, i3, outward);
                Triangle(i0, i3, i2, outward);
            }
        }
    }
};

struct SurfacePoint {
    Vector3 position;
    Vector3 normal;
};

Builder BuildSphere(int segments) {
    // As many degrees between rings as between segments: the outline strays equally from every side.
    Builder b;
    b.Grid(std::max(segments / 2, 2), segments, [](float u, float v) {
        const float theta = v * kPi; // from the south pole (−Y) to the north pole
        const float phi = u * 2.f * kPi;
        const Vector3 n{std::sin(theta) * std::cos(phi), -std::cos(theta), std::sin(theta) * std::sin(phi)};
        return SurfacePoint{n * 0.5f, n};
    });
    return b;
}

Builder BuildCapsule(int segments) {
    // A cylinder of height 1 between two hemispheres of radius 0.5: total height 2 along Y. The rings
    // run from the bottom pole over the lower hemisphere (rings 0…h), up the side, and over the upper
    // hemisphere (rings h + 1…2h + 1), a quarter turn each in as many steps as the segments take.
    const int hemisphereRings = std::max((segments + 2) / 4, 2);
    const int rings = 2 * hemisphereRings + 1;
    Builder b;
    b.Grid(rings, segments, [=](float u, float v) {
        const float phi = u * 2.f * kPi;
        const int ring = static_cast<int>(std::lround(v * static_cast<float>(rings)));
        const auto hemisphere = static_cast<float>(hemisphereRings);
        float theta = 0.f; // latitude angle from the bottom pole
        float centerY = -0.5f;
        if (ring <= hemisphereRings) {
            theta = static_cast<float>(ring) / hemisphere * (kPi / 2.f);
        } else {
            theta = (static_cast<float>(ring - hemisphereRings - 1) / hemisphere) * (kPi / 2.f) + kPi / 2.f;
            centerY = 0.5f;
        }
        const Vector3 n{std::sin(theta) * std::cos(phi), -std::cos(theta), std::sin(theta) * std::sin(phi)};
        return SurfacePoint{Vector3{0.f, centerY, 0.f} + n * 0.5f, n};
    });
    return b;
}

/// Rings across each rounded edge on either face that meets there: twice this many steps turn the
/// surface through the edge's quarter turn, as finely as the round primitives' second level (furniture
/// edges are narrow on screen, and a room holds dozens of such boxes, each drawn into the shadow map).
constexpr int kRoundedEdgeSteps = 2;

/// Where the vertices of a rounded box's face lie along one of its axes, from −half to +half: the
/// rounded band on each side (its steps spaced so that the surface turns by equal angles) and the
/// flat part between.
std::array<float, 2 * kRoundedEdgeSteps + 2> RoundedFaceStops(float half, float radius) {
    std::array<float, 2 * kRoundedEdgeSteps + 2> stops{};
    const float flat = half - radius;
    for (int k = 0; k <= kRoundedEdgeSteps; ++k) {
        const float angle = static_cast<float>(k) / static_cast<float>(kRoundedEdgeSteps) * (kPi / 4.f);
        const float offset = k == kRoundedEdgeSteps ? half : flat + radius * std::tan(angle);
        stops[static_cast<std::size_t>(kRoundedEdgeSteps + 1 + k)] = offset;
        stops[static_cast<std::size_t>(kRoundedEdgeSteps - k)] = -offset;
    }
    return stops;
}

Builder BuildRoundedBox(const Vector3& half, float radius) {
    // Each face is a grid over the box's flat face; each grid point is pushed out from the flat core
    // (the box shrunk by the radius) to the radius, so that a face's outer rings bend halfway round
    // each edge and corner, where the neighbouring face's rings meet them at the same points.
    Builder b;
    const Vector3 core = half - Vector3(radius);
    for (int axis = 0; axis < 3; ++axis) {
        const int s = (axis + 1) % 3;
        const int t = (axis + 2) % 3;
        const auto sStops = RoundedFaceStops(half[s], radius);
        const auto tStops = RoundedFaceStops(half[t], radius);
        const auto count = static_cast<std::uint32_t>(sStops.size());
        for (const float side : {1.f, -1.f}) {
            Vector3 facing{0.f};
            facing[axis] = side;
            const auto base = static_cast<std::uint32_t>(b.positions.size());
            for (std::uint32_t i = 0; i < count; ++i) {
                for (std::uint32_t j = 0; j < count; ++j) {
                    Vector3 flat{0.f};
                    flat[axis] = side * half[axis];
                    flat[s] = sStops[i];
                    flat[t] = tStops[j];
                    const Vector3 inner = glm::clamp(flat, -core, core);
                    const Vector3 normal = radius > 0.f ? Math::Normalize(flat - inner) : facing;
                    const Vector3 position = radius > 0.f ? inner + normal * radius : flat;
                    b.Vertex(position, normal,
                             {static_cast<float>(i) / static_cast<float>(count - 1),
                              static_cast<float>(j) / static_cast<float>(count - 1)});
                }
            }
            for (std::uint32_t i = 0; i + 1 < count; ++i) {
                for (std::uint32_t j = 0; j + 1 < count; ++j) {
                    const std::uint32_t i0 = base + i * count + j;
                    const std::uint32_t i1 = i0 + 1;
                    const std::uint32_t i2 = i0 + count;
                    const std::uint32_t i3 = i2 + 1;
                    const Vector3 outward = b.normals[i0] + b.normals[i1] + b.normals[i2] + b.normals[i3];
                    // Where the flat part has no width (a side rounded fully), the quads across it
                    // fall flat and Triangle skips them.
                    b.Triangle(i0, i1, i3, outward);
                    b.Triangle(i0, i3, i2, outward);
                }
            }
        }
    }
    return b;
}

Builder BuildCube() {
    Builder b;
    const std::array<Vector3, 6> faces{Vector3{1, 0, 0},  Vector3{-1, 0, 0}, Vector3{0, 1, 0},
                                       Vector3{0, -1, 0}, Vector3{0, 0, 1},  Vector3{0, 0, -1}};
    for (const Vector3& n : faces) {
        // Two axes spanning the face.
        const Vector3 t = std::abs(n.y) > 0.5f ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
        const Vector3 s = Math::Cross(n, t);
        const Vector3 c = n * 0.5f;
        const std::uint32_t i0 = b.Vertex(c - s * 0.5f - t * 0.5f, n, {0, 0});
        const std::uint32_t i1 = b.Vertex(c + s * 0.5f - t * 0.5f, n, {1, 0});
        const std::uint32_t i2 = b.Vertex(c + s * 0.5f + t * 0.5f, n, {1, 1});
        const std::uint32_t i3 = b.Vertex(c - s * 0.5f + t * 0.5f, n, {0, 1});
        b.Triangle(i0, i1, i2, n);
        b.Triangle(i0, i2, i3, n);
    }
    return b;
}

void Disc(Builder& b, float y, const Vector3& n, int segments) {
    const std::uint32_t centre = b.Vertex({0.f, y, 0.f}, n, {0.5f, 0.5f});
    const auto first = static_cast<std::uint32_t>(b.positions.size());
    for (int s = 0; s <= segments; ++s) {
        const float phi = static_cast<float>(s) / static_cast<float>(segments) * 2.f * kPi;
        b.Vertex({0.5f * std::cos(phi), y, 0.5f * std::sin(phi)}, n,
                 {0.5f + 0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi)});
    }
    for (int s = 0; s < segments; ++s) {
        b.Triangle(centre, first + static_cast<std::uint32_t>(s), first + static_cast<std::uint32_t>(s) + 1,
                   n);
    }
}

Builder BuildCylinder(int segments) {
    Builder b;
    b.Grid(1, segments, [](float u, float v) {
        const float phi = u * 2.f * kPi;
        const Vector3 n{std::cos(phi), 0.f, std::sin(phi)};
        return SurfacePoint{Vector3{0.5f * n.x, -1.f + 2.f * v, 0.5f * n.z}, n};
    });
    Disc(b, 1.f, Math::kUp, segments);
    Disc(b, -1.f, -Math::kUp, segments);
    return b;
}

Builder BuildPlane() {
    // Two triangles: light and shadows are worked out per pixel, and a software rasteriser sorts each
    // triangle into every screen tile it touches, so a finer grid only costs.
    Builder b;
    b.Grid(1, 1, [](float u, float v) {
        return SurfacePoint{Vector3{-5.f + 10.f * u, 0.f, -5.f + 10.f * v}, Math::kUp};
    });
    return b;
}

Builder BuildQuad() {
    Builder b;
    const Vector3 n{0.f, 0.f, -1.f};
    const std::uint32_t i0 = b.Vertex({-0.5f, -0.5f, 0.f}, n, {0, 0});
    const std::uint32_t i1 = b.Vertex({0.5f, -0.5f, 0.f}, n, {1, 0});
    const std::uint32_t i2 = b.Vertex({0.5f, 0.5f, 0.f}, n, {1, 1});
    const std::uint32_t i3 = b.Vertex({-0.5f, 0.5f, 0.f}, n, {0, 1});
    b.Triangle(i0, i1, i2, n);
    b.Triangle(i0, i2, i3, n);
    return b;
}

} // namespace

float Mesh::OutlineError(const Mesh& mesh, float halfLength) {
    // The round surface lies 0.5 from its core: the centre, or the axis between y = ±halfLength. An
    // edge between two points of the surface cuts inside it, most at its middle; that is where an
    // outline made of edges strays furthest.
    const auto depth = [&](const Vector3& p) {
        const Vector3 core{0.f, std::clamp(p.y, -halfLength, halfLength), 0.f};
        return 0.5f - Math::Magnitude(p - core);
    };
    float worst = 0.f;
    const auto& p = mesh.positions;
    for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
        for (std::size_t k = 0; k < 3; ++k) {
            const Vector3& a = p[mesh.indices[i + k]];
            const Vector3& b = p[mesh.indices[i + (k + 1) % 3]];
            if (std::abs(depth(a)) < 1e-5f && std::abs(depth(b)) < 1e-5f) {
                worst = std::max(worst, depth((a + b) * 0.5f));
            }
        }
    }
    return worst;
}

std::shared_ptr<const Mesh> Mesh::Primitive(PrimitiveType type) {
    // Built once per process and shared by every runtime: the meshes are immutable.
    static std::mutex mutex;
    static std::array<std::shared_ptr<const Mesh>, 6> cache;
    const auto slot = static_cast<std::size_t>(type);
    if (slot >= cache.size()) {
        return nullptr;
    }
    std::lock_guard lock(mutex);
    if (cache[slot]) {
        return cache[slot];
    }
    static constexpr const char* kNames[] = {"Sphere", "Capsule", "Cube", "Cylinder", "Plane", "Quad"};
    const auto make = [&](Builder b) {
        std::shared_ptr<Mesh> mesh = Make(kNames[slot], std::move(b.positions), std::move(b.normals),
                                          std::move(b.uvs), std::move(b.indices), nullptr);
        mesh->closed = type != PrimitiveType::Plane && type != PrimitiveType::Quad;
        return mesh;
    };
    switch (type) {
    case PrimitiveType::Sphere:
    case PrimitiveType::Capsule:
    case PrimitiveType::Cylinder: {
        // Round shapes come in levels of detail, each a coarser version of the one before; the finest
        // is the one handed out.
        std::shared_ptr<const Mesh> coarser;
        for (auto segments = kRoundSegments.rbegin(); segments != kRoundSegments.rend(); ++segments) {
            std::shared_ptr<Mesh> mesh = make(type == PrimitiveType::Sphere    ? BuildSphere(*segments)
                                              : type == PrimitiveType::Capsule ? BuildCapsule(*segments)
                                                                               : BuildCylinder(*segments));
            mesh->silhouetteError = OutlineError(*mesh, type == PrimitiveType::Sphere    ? 0.f
                                                        : type == PrimitiveType::Capsule ? 0.5f
                                                                                         : 1.f);
            mesh->coarser = std::move(coarser);
            coarser = std::move(mesh);
        }
        cache[slot] = std::move(coarser);
        break;
    }
    case PrimitiveType::Cube:
        cache[slot] = make(BuildCube());
        break;
    case PrimitiveType::Plane:
        cache[slot] = make(BuildPlane());
        break;
    case PrimitiveType::Quad:
        cache[slot] = make(BuildQuad());
        break;
    }
    return cache[slot];
}

std::shared_ptr<const Mesh> Mesh::RoundedBox(const Vector3& size, float radius) {
    for (int axis = 0; axis < 3; ++axis) {
        if (!std::isfinite(size[axis]) || !(size[axis] > 0.f)) {
            return nullptr;
        }
    }
    const Vector3 half = size * 0.5f;
    const float shortest = std::min({half.x, half.y, half.z});
    const float clamped = std::isfinite(radius) ? std::clamp(radius, 0.f, shortest) : 0.f;
    Builder b = BuildRoundedBox(half, clamped);
    std::shared_ptr<Mesh> mesh = Make("RoundedBox", std::move(b.positions), std::move(b.normals),
                                      std::move(b.uvs), std::move(b.indices), nullptr);
    if (mesh) {
        mesh->closed = true;
    }
    return mesh;
}

std::shared_ptr<const Mesh> Mesh::Create(std::string name, std::vector<Vector3> positions,
                                         std::vector<Vector3> normals, std::vector<Vector2> uvs,
                                         std::vector<std::uint32_t> indices, std::string* error,
                                         bool closed) {
    std::shared_ptr<Mesh> mesh = Make(std::move(name), std::move(positions), std::move(normals),
                                      std::move(uvs), std::move(indices), error);
    if (mesh) {
        mesh->closed = closed;
    }
    return mesh;
}

std::shared_ptr<const Mesh> Mesh::CreateSkinned(std::string name, std::vector<Vector3> positions,
                                                std::vector<Vector3> normals,
                                                std::vector<std::uint32_t> indices, MeshSkin skin,
                                                bool closed, std::string* error) {
    const std::string label = name;
    auto fail = [&](std::string message) -> std::shared_ptr<const Mesh> {
        if (error) {
            *error = "mesh '" + label + "': " + std::move(message);
        }
        return nullptr;
    };
    const std::size_t count = positions.size();
    if (skin.bones.size() != count || skin.weights.size() != count || skin.slots.size() != count) {
        return fail("bones, weights or slots do not match the positions in number");
    }
    const std::size_t boneCount = skin.inverseBind.size();
    if (boneCount == 0 || boneCount > MeshSkin::kMaxBones) {
        return fail("has " + std::to_string(boneCount) + " bones (1 to " +
                    std::to_string(MeshSkin::kMaxBones) + " allowed)");
    }
    std::vector<Vector3> lo(boneCount, Vector3(std::numeric_limits<float>::max()));
    std::vector<Vector3> hi(boneCount, Vector3(std::numeric_limits<float>::lowest()));
    for (std::size_t v = 0; v < count; ++v) {
        const Vector4& w = skin.weights[v];
        if (w.x < 0.f || w.y < 0.f || w.z < 0.f || w.w < 0.f ||
            std::abs(w.x + w.y + w.z + w.w - 1.f) > 1e-3f) {
            return fail("the weights of vertex " + std::to_string(v) + " do not sum to 1");
        }
        for (int k = 0; k < 4; ++k) {
            const std::size_t bone = skin.bones[v][static_cast<std::size_t>(k)];
            if (bone >= boneCount) {
                return fail("vertex " + std::to_string(v) + " names bone " + std::to_string(bone));
            }
            if (w[k] > 0.f) {
                lo[bone] = glm::min(lo[bone], positions[v]);
                hi[bone] = glm::max(hi[bone], positions[v]);
            }
        }
    }
    if (skin.shadowIndices.size() % 3 != 0) {
        return fail("has " + std::to_string(skin.shadowIndices.size()) + " shadow indices, not a multiple of 3");
    }
    for (const std::uint32_t index : skin.shadowIndices) {
        if (index >= count) {
            return fail("shadow index " + std::to_string(index) + " is out of range");
        }
    }
    skin.boneBounds.assign(boneCount, MeshBounds{});
    for (std::size_t bone = 0; bone < boneCount; ++bone) {
        if (lo[bone].x <= hi[bone].x) {
            skin.boneBounds[bone] = {(lo[bone] + hi[bone]) * 0.5f, (hi[bone] - lo[bone]) * 0.5f};
        }
    }
    std::string made;
    std::shared_ptr<Mesh> mesh =
        Make(std::move(name), std::move(positions), std::move(normals), {}, std::move(indices), &made);
    if (!mesh) {
        if (error) {
            *error = made;
        }
        return nullptr;
    }
    mesh->closed = closed;
    mesh->skin = std::make_unique<const MeshSkin>(std::move(skin));
    return mesh;
}

std::shared_ptr<Mesh> Mesh::Make(std::string name, std::vector<Vector3> positions,
                                 std::vector<Vector3> normals, std::vector<Vector2> uvs,
                                 std::vector<std::uint32_t> indices, std::string* error) {
    auto fail = [&](std::string message) -> std::shared_ptr<Mesh> {
        if (error) {
            *error = "mesh '" + name + "': " + std::move(message);
        }
        return nullptr;
    };
    if (!normals.empty() && normals.size() != positions.size()) {
        return fail("normals do not match the positions in number");
    }
    if (!uvs.empty() && uvs.size() != positions.size()) {
        return fail("uvs do not match the positions in number");
    }
    if (indices.size() % 3 != 0) {
        return fail("index count is not a multiple of 3");
    }
    for (const std::uint32_t index : indices) {
        if (index >= positions.size()) {
            return fail("index " + std::to_string(index) + " is past the last vertex");
        }
    }
    for (const Vector3& p : positions) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
            return fail("a position is not finite");
        }
    }
    for (Vector3& n : normals) {
        n = Math::Normalize(n);
    }
    std::shared_ptr<Mesh> mesh(new Mesh());
    mesh->name = std::move(name);
    if (!positions.empty()) {
        Vector3 lo{std::numeric_limits<float>::max()};
        Vector3 hi{std::numeric_limits<float>::lowest()};
        for (const Vector3& p : positions) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        mesh->bounds.center = (lo + hi) * 0.5f;
        mesh->bounds.extents = (hi - lo) * 0.5f;
    }
    mesh->positions = std::move(positions);
    mesh->normals = std::move(normals);
    mesh->uvs = std::move(uvs);
    mesh->indices = std::move(indices);
    return mesh;
}

} // namespace Engine
