#include "game/MosquitoBodyMesh.h"

#include "game/TubeMeshBuilder.h"
#include "platform/render/DistanceField.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshSimplifier.h"
#include "platform/render/SurfaceNets.h"

#include <array>
#include <cmath>
#include <numbers>
#include <utility>

namespace {

using Engine::DistanceShape;
using Engine::Vector3;
namespace Math = Engine::Math;

DistanceShape Ellipsoid(const Vector3& centre, const Vector3& radii, float blend,
                        const Vector3& euler = Math::kZero) {
    DistanceShape s;
    s.kind = DistanceShape::Kind::Ellipsoid;
    s.centre = centre;
    s.rotation = Math::Euler(euler);
    s.halfSize = radii;
    s.blend = blend;
    return s;
}

/// A smooth solid polygonised and simplified: a closed surface of about `triangles` triangles.
struct Surface {
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<std::uint32_t> indices;
};

Surface Polygonise(const Engine::DistanceField& field, const Vector3& min, const Vector3& max, float cell,
                   std::size_t triangles) {
    const Engine::SurfaceNetsResult net = Engine::SurfaceNets::Polygonise(field, {min, max, cell});
    const std::vector<std::uint8_t> oneGroup(net.positions.size(), 0);
    const Engine::SimplifiedMesh simple = Engine::MeshSimplifier::Simplify(
        net.positions, net.indices, oneGroup, {.targetTriangles = triangles});
    Surface out;
    out.positions.reserve(simple.keptVertices.size());
    out.normals.reserve(simple.keptVertices.size());
    for (const std::uint32_t from : simple.keptVertices) {
        out.positions.push_back(net.positions[from]);
        out.normals.push_back(net.normals[from]);
    }
    out.indices = simple.indices;
    return out;
}

// The thorax, humped at the back where the wings sit, and the round head before it, joined by a
// short neck.
Surface ThoraxAndHead() {
    Engine::DistanceField field;
    field.Add(Ellipsoid({0.f, 0.002f, 0.001f}, {0.0145f, 0.0165f, 0.02f}, 0.f, {-12.f, 0.f, 0.f}));
    field.Add(Ellipsoid({0.f, 0.006f, -0.012f}, {0.0095f, 0.009f, 0.009f}, 0.004f));
    field.Add(Ellipsoid({0.f, -0.003f, 0.022f}, {0.0055f, 0.0055f, 0.006f}, 0.003f));
    field.Add(Ellipsoid({0.f, -0.003f, 0.031f}, {0.0095f, 0.0095f, 0.009f}, 0.003f));
    return Polygonise(field, {-0.022f, -0.022f, -0.03f}, {0.022f, 0.027f, 0.045f}, 0.0015f, 700);
}

// The abdomen: nine segments along a tube, each a little narrower than the one before, with a
// shallow groove at every joint between them; a narrow waist where it joins the thorax, the widest
// segment second, then a long taper. In the hip's space, from just inside the thorax back along −Z.
void AddAbdomen(TubeMeshBuilder& builder) {
    constexpr int kSegments = 9;
    constexpr int kRingsPerSegment = 4;
    constexpr float kSegment = 0.0072f;
    constexpr float kLength = kSegment * kSegments;
    std::vector<Vector3> points;
    std::vector<float> radii;
    for (int k = 0; k <= kSegments * kRingsPerSegment; ++k) {
        const float s = kLength * static_cast<float>(k) / static_cast<float>(kSegments * kRingsPerSegment);
        const float t = s / kLength;
        const float envelope =
            t < 0.12f ? 0.62f + 0.38f * t / 0.12f : 1.f - 0.55f * std::pow((t - 0.12f) / 0.88f, 1.3f);
        const float groove = 0.12f * std::pow(std::cos(std::numbers::pi_v<float> * s / kSegment), 8.f);
        radii.push_back(0.011f * envelope * (1.f - groove));
        // Held a little raised behind, as a mosquito holds it on the skin.
        points.push_back({0.f, 0.0007f * s / kSegment, 0.004f - s});
    }
    builder.AddTube(points, radii, 12, 2);
}

struct Leg {
    const char* name;
    std::array<Vector3, 4> points; // hip joint on the thorax, knee, ankle, foot; for the right side
};

// Each leg leaves the underside of the thorax, its femur rising outwards to a high knee, its tibia
// falling to the ankle and its foot resting about the collider's radius below the centre, as a
// mosquito stands: the front legs reach forwards, the hind legs back.
constexpr std::array<Leg, 3> kLegs{{
    {"Front",
     {{{0.005f, -0.011f, 0.010f},
       {0.026f, 0.006f, 0.027f},
       {0.044f, -0.028f, 0.047f},
       {0.052f, -0.047f, 0.063f}}}},
    {"Middle",
     {{{0.007f, -0.012f, 0.001f},
       {0.032f, 0.007f, 0.004f},
       {0.057f, -0.029f, 0.002f},
       {0.067f, -0.047f, -0.004f}}}},
    {"Hind",
     {{{0.005f, -0.011f, -0.009f},
       {0.029f, 0.009f, -0.025f},
       {0.050f, -0.027f, -0.049f},
       {0.059f, -0.047f, -0.067f}}}},
}};
constexpr std::array<float, 4> kLegRadii{0.0022f, 0.0018f, 0.0014f, 0.0008f};

Vector3 Mirrored(Vector3 p, float side) {
    p.x *= side;
    return p;
}

/// Adds one part to `builder` and names its triangles in `parts`.
template <class Add>
void AddPart(TubeMeshBuilder& builder, std::vector<MosquitoBodyMesh::Part>& parts, std::string name,
             Add add) {
    const std::size_t first = builder.TriangleCount();
    add();
    parts.push_back({std::move(name), first, builder.TriangleCount() - first});
}

void AddBody(TubeMeshBuilder& builder, std::vector<MosquitoBodyMesh::Part>& parts) {
    AddPart(builder, parts, "ThoraxAndHead", [&] {
        const Surface body = ThoraxAndHead();
        builder.AddSurface(body.positions, body.normals, body.indices);
    });
    // The proboscis curves down from under the head, so that in a bite its tip meets the skin.
    AddPart(builder, parts, "Proboscis", [&] {
        builder.AddTube({{0.f, -0.008f, 0.036f},
                         {0.f, -0.018f, 0.047f},
                         {0.f, -0.033f, 0.057f},
                         {0.f, MosquitoBodyMesh::kProboscisTipY, MosquitoBodyMesh::kProboscisTipZ}},
                        {0.002f, 0.0016f, 0.0012f, 0.0007f}, 8);
    });
    for (const float side : {-1.f, 1.f}) {
        AddPart(builder, parts, side < 0.f ? "LeftAntenna" : "RightAntenna", [&] {
            builder.AddTube({Mirrored({0.0028f, 0.003f, 0.038f}, side),
                             Mirrored({0.0075f, 0.012f, 0.048f}, side),
                             Mirrored({0.014f, 0.022f, 0.054f}, side)},
                            {0.0012f, 0.0009f, 0.0006f}, 6, 1);
        });
    }
    for (const float side : {-1.f, 1.f}) {
        for (const Leg& leg : kLegs) {
            AddPart(builder, parts, std::string(side < 0.f ? "LeftLeg" : "RightLeg") + leg.name, [&] {
                std::vector<Vector3> points;
                for (const Vector3& p : leg.points) {
                    points.push_back(Mirrored(p, side));
                }
                builder.AddTube(points, {kLegRadii.begin(), kLegRadii.end()}, 6, 1);
            });
        }
    }
}

// Two large compound eyes on the sides of the head.
void AddEyes(TubeMeshBuilder& builder) {
    for (const float side : {-1.f, 1.f}) {
        builder.AddEllipsoid({side * 0.0058f, -0.0015f, 0.0325f}, {0.006f, 0.0075f, 0.0065f}, 6, 10);
    }
}

/// The right wing's blade: a long, narrow, rounded sheet from its hinge out along +X, swept slightly
/// back, widest past its middle. Both sides face +Y (it is drawn from either side).
void WingBlade(std::vector<Vector3>& positions, std::vector<Vector3>& normals,
               std::vector<std::uint32_t>& indices) {
    constexpr float kLength = 0.075f;
    constexpr float kHalfWidth = 0.012f;
    constexpr int kStations = 14;
    const auto add = [&](const Vector3& p) {
        positions.push_back(p);
        normals.push_back(Math::kUp);
        return static_cast<std::uint32_t>(positions.size() - 1);
    };
    // A point at the hinge, a leading and a trailing point at each station along it, a point at the tip.
    const std::uint32_t root = add(Math::kZero);
    std::uint32_t lead = root;
    std::uint32_t trail = root;
    for (int i = 1; i < kStations; ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(kStations);
        const float x = kLength * u;
        const float width = kHalfWidth * std::sin(std::numbers::pi_v<float> * std::pow(u, 0.72f));
        const float middle = -0.12f * x;
        const std::uint32_t nextLead = add({x, 0.f, middle + 0.8f * width});
        const std::uint32_t nextTrail = add({x, 0.f, middle - 1.2f * width});
        if (i == 1) {
            indices.insert(indices.end(), {root, nextLead, nextTrail});
        } else {
            indices.insert(indices.end(), {trail, lead, nextTrail, lead, nextLead, nextTrail});
        }
        lead = nextLead;
        trail = nextTrail;
    }
    const std::uint32_t tip = add({kLength, 0.f, -0.12f * kLength});
    indices.insert(indices.end(), {lead, tip, trail});
}

/// `closed` when every surface in `built` is closed (the wing is an open sheet): a renderer may then
/// skip the faces turned away, also when it draws the shadow.
std::shared_ptr<const Engine::Mesh> Made(std::string name, TubeMeshBuilder& built, bool closed,
                                         std::string* error) {
    std::string why;
    auto mesh = Engine::Mesh::Create(name, std::move(built.positions), std::move(built.normals), {},
                                     std::move(built.indices), &why, closed);
    if (!mesh && error && error->empty()) {
        *error = "the mosquito's " + name + " mesh: " + why;
    }
    return mesh;
}

} // namespace

std::shared_ptr<const MosquitoBodyMesh::Meshes> MosquitoBodyMesh::Build(std::string* error) {
    auto meshes = std::make_shared<Meshes>();

    TubeMeshBuilder body;
    AddBody(body, meshes->bodyParts);
    meshes->body = Made("MosquitoBody", body, true, error);

    TubeMeshBuilder eyes;
    AddEyes(eyes);
    meshes->eyes = Made("MosquitoEyes", eyes, true, error);

    TubeMeshBuilder abdomen;
    AddAbdomen(abdomen);
    meshes->abdomen = Made("MosquitoAbdomen", abdomen, true, error);

    TubeMeshBuilder wing;
    WingBlade(wing.positions, wing.normals, wing.indices);
    meshes->wing = Made("MosquitoWing", wing, false, error);

    if (!meshes->body || !meshes->eyes || !meshes->abdomen || !meshes->wing) {
        return nullptr;
    }
    return meshes;
}

std::shared_ptr<const MosquitoBodyMesh::Meshes> MosquitoBodyMesh::Shared(std::string* error) {
    struct Once {
        std::shared_ptr<const Meshes> meshes;
        std::string error;
    };
    static const Once once = [] {
        Once made;
        made.meshes = Build(&made.error);
        return made;
    }();
    if (!once.meshes && error) {
        *error = once.error;
    }
    return once.meshes;
}
