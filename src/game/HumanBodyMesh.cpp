#include "game/HumanBodyMesh.h"

#include "game/BodyPart.h"
#include "game/HumanRecipe.h"
#include "platform/core/ParallelFor.h"
#include "platform/core/WorkerThreads.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshSimplifier.h"
#include "platform/render/SurfaceNets.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <future>
#include <limits>
#include <mutex>
#include <utility>

namespace {

using Engine::DistanceShape;
using Engine::Quaternion;
using Engine::Vector3;
using Slot = HumanBodyMesh::Slot;
namespace Math = Engine::Math;

int Tag(BodyPart bone, Slot slot) {
    return static_cast<int>(BodyParts::Index(bone)) * 16 + static_cast<int>(slot);
}

/// The body's solids are laid out for the right side (+X) and mirrored; parts of the middle are added
/// once.
struct Side {
    float x; // +1 right, −1 left
    BodyPart upperArm, lowerArm, hand, thigh, shin;
};

constexpr std::array<Side, 2> kSides{{
    {1.f, BodyPart::RightUpperArm, BodyPart::RightLowerArm, BodyPart::RightHand, BodyPart::RightThigh,
     BodyPart::RightShin},
    {-1.f, BodyPart::LeftUpperArm, BodyPart::LeftLowerArm, BodyPart::LeftHand, BodyPart::LeftThigh,
     BodyPart::LeftShin},
}};

DistanceShape Capsule(const Vector3& from, const Vector3& to, float radius, float blend, int tag) {
    DistanceShape s;
    s.kind = DistanceShape::Kind::Capsule;
    s.from = from;
    s.to = to;
    s.radius = radius;
    s.blend = blend;
    s.tag = tag;
    return s;
}

DistanceShape Box(const Vector3& centre, const Vector3& halfSize, float rounding, float blend, int tag) {
    DistanceShape s;
    s.kind = DistanceShape::Kind::RoundedBox;
    s.centre = centre;
    s.halfSize = halfSize;
    s.radius = rounding;
    s.blend = blend;
    s.tag = tag;
    return s;
}

DistanceShape Ellipsoid(const Vector3& centre, const Vector3& radii, float blend, int tag) {
    DistanceShape s;
    s.kind = DistanceShape::Kind::Ellipsoid;
    s.centre = centre;
    s.halfSize = radii;
    s.blend = blend;
    s.tag = tag;
    return s;
}

void AddTorsoAndHead(Engine::DistanceField& field) {
    const int hips = Tag(BodyPart::Hips, Slot::Trousers);
    const int chest = Tag(BodyPart::Chest, Slot::Shirt);
    const int neck = Tag(BodyPart::Neck, Slot::FaceSkin);
    const int head = Tag(BodyPart::Head, Slot::FaceSkin);
    field.Add(Box({0.f, -0.01f, 0.f}, {0.155f, 0.11f, 0.095f}, 0.08f, 0.f, hips));
    field.Add(Box({0.f, 0.3f, 0.f}, {0.16f, 0.19f, 0.1f}, 0.085f, 0.06f, chest));
    field.Add(Capsule({-0.16f, 0.44f, -0.005f}, {0.16f, 0.44f, -0.005f}, 0.068f, 0.05f, chest));
    field.Add(Capsule({0.f, 0.48f, -0.005f}, {0.f, 0.64f, 0.f}, 0.047f, 0.04f, neck));
    field.Add(Ellipsoid({0.f, 0.752f, 0.f}, {0.098f, 0.122f, 0.108f}, 0.03f, head));
    field.Add(Ellipsoid({0.f, 0.7f, 0.018f}, {0.077f, 0.07f, 0.085f}, 0.04f, head));    // jaw and cheeks
    field.Add(Ellipsoid({0.f, 0.738f, 0.108f}, {0.016f, 0.03f, 0.022f}, 0.014f, head)); // nose
    for (const Side& side : kSides) {
        field.Add(
            Ellipsoid({side.x * 0.097f, 0.745f, -0.006f}, {0.017f, 0.031f, 0.024f}, 0.012f, head)); // ear
        field.Add(Ellipsoid({side.x * 0.037f, 0.768f, 0.093f}, {0.019f, 0.017f, 0.012f}, 0.004f,
                            Tag(BodyPart::Head, Slot::Eyes)));
    }
    // The hair: a shell a little over the skull, cut along a hairline from the forehead's top down to
    // the nape. Part of the same surface, so it never fights the head.
    DistanceShape hair =
        Ellipsoid({0.f, 0.766f, -0.012f}, {0.109f, 0.136f, 0.12f}, 0.012f, Tag(BodyPart::Head, Slot::Hair));
    hair.cutNormal = Math::Normalize(Vector3(0.f, 1.f, -0.55f));
    hair.cutOffset = Math::Dot(hair.cutNormal, Vector3(0.f, 0.79f, 0.09f));
    field.Add(hair);
}

void AddArm(Engine::DistanceField& field, const Side& side) {
    const float x = side.x;
    const int sleeve = Tag(side.upperArm, Slot::Shirt);
    const int forearm = Tag(side.lowerArm, Slot::Skin);
    const int hand = Tag(side.hand, Slot::Skin);
    field.Add(Capsule({x * 0.2f, 0.465f, 0.f}, {x * 0.49f, 0.47f, 0.f}, 0.054f, 0.04f, sleeve));
    field.Add(Capsule({x * 0.5f, 0.47f, 0.f}, {x * 0.765f, 0.47f, 0.f}, 0.041f, 0.03f, forearm));
    // The hand lies flat in the T-pose (palm down), the thumb towards the front.
    field.Add(Box({x * 0.815f, 0.47f, 0.f}, {0.05f, 0.017f, 0.043f}, 0.015f, 0.02f, hand));
    constexpr std::array<std::array<float, 2>, 4> kFingers{
        {{-0.031f, 0.055f}, {-0.01f, 0.072f}, {0.011f, 0.078f}, {0.032f, 0.07f}}};
    for (const auto& [z, length] : kFingers) {
        field.Add(Capsule({x * 0.85f, 0.47f, z}, {x * (0.855f + length), 0.469f, z}, 0.0105f, 0.006f, hand));
    }
    field.Add(
        Capsule({x * 0.79f, 0.466f, 0.036f}, {x * 0.845f, 0.462f, 0.078f}, 0.012f, 0.01f, hand)); // thumb
}

void AddLeg(Engine::DistanceField& field, const Side& side) {
    const float x = side.x * 0.1f;
    const int thigh = Tag(side.thigh, Slot::Trousers);
    const int shin = Tag(side.shin, Slot::Skin);
    field.Add(Capsule({x, -0.07f, 0.f}, {x, -0.5f, 0.f}, 0.079f, 0.045f, thigh));
    field.Add(Capsule({x, -0.55f, 0.f}, {x, -0.905f, -0.005f}, 0.051f, 0.035f, shin));
    field.Add(Box({x, -0.945f, 0.045f}, {0.042f, 0.03f, 0.11f}, 0.026f, 0.03f, shin)); // foot
}

Engine::DistanceField MakeField() {
    Engine::DistanceField field;
    AddTorsoAndHead(field);
    for (const Side& side : kSides) {
        AddArm(field, side);
        AddLeg(field, side);
    }
    return field;
}

/// Colour painted over the surface where no solid of its own would show: the mouth and the brows.
struct Paint {
    Vector3 centre;
    Vector3 radii;
    Slot slot;
};

constexpr std::array<Paint, 3> kPaint{{
    {{0.f, 0.693f, 0.1f}, {0.028f, 0.008f, 0.03f}, Slot::Mouth},
    {{-0.038f, 0.798f, 0.1f}, {0.024f, 0.006f, 0.03f}, Slot::Hair},
    {{0.038f, 0.798f, 0.1f}, {0.024f, 0.006f, 0.03f}, Slot::Hair},
}};

/// How fast a bone's pull falls off with the vertex's distance to its solids beyond the nearest's,
/// in metres: joints bend over a few centimetres.
constexpr float kFalloff = 0.012f;
constexpr float kSmallestWeight = 0.02f;

bool Related(std::size_t a, std::size_t b) {
    const auto parentOf = [](std::size_t part) {
        const std::optional<BodyPart> parent = BodyParts::Parent(static_cast<BodyPart>(part));
        return parent ? BodyParts::Index(*parent) : kBodyPartCount;
    };
    return a == b || parentOf(a) == b || parentOf(b) == a;
}

/// The slot of the surface at `p`: the nearest solid's, unless paint lies over it.
std::uint8_t SlotAt(const Vector3& p) {
    const Engine::DistanceField& field = HumanBodyMesh::Field();
    float closest = std::numeric_limits<float>::max();
    int closestTag = 0;
    for (std::size_t i = 0; i < field.Count(); ++i) {
        const float d = field.ShapeDistance(i, p);
        if (d < closest) {
            closest = d;
            closestTag = field.Shape(i).tag;
        }
    }
    auto slot = static_cast<std::uint8_t>(HumanBodyMesh::SlotOf(closestTag));
    for (const Paint& paint : kPaint) {
        if (Math::Magnitude((p - paint.centre) / paint.radii) < 1.f) {
            slot = static_cast<std::uint8_t>(paint.slot);
        }
    }
    return slot;
}

/// The bones of one vertex: the nearest bone, and its parent or children where they are nearly as
/// near.
void Bind(const Engine::DistanceField& field, const Vector3& p, std::array<std::uint8_t, 4>& bones,
          Engine::Vector4& weights) {
    std::array<float, kBodyPartCount> nearest;
    nearest.fill(std::numeric_limits<float>::max());
    float closest = std::numeric_limits<float>::max();
    int closestTag = 0;
    for (std::size_t i = 0; i < field.Count(); ++i) {
        const int tag = field.Shape(i).tag;
        const float d = field.ShapeDistance(i, p);
        float& bone = nearest[HumanBodyMesh::Bone(tag)];
        bone = std::min(bone, d);
        if (d < closest) {
            closest = d;
            closestTag = tag;
        }
    }
    const std::size_t main = HumanBodyMesh::Bone(closestTag);
    std::array<std::pair<float, std::size_t>, kBodyPartCount> pulls{};
    for (std::size_t b = 0; b < kBodyPartCount; ++b) {
        const float pull = Related(main, b) ? std::exp(-(nearest[b] - closest) / kFalloff) : 0.f;
        pulls[b] = {pull, b};
    }
    std::partial_sort(pulls.begin(), pulls.begin() + 4, pulls.end(),
                      [](const auto& a, const auto& b) { return a.first > b.first; });
    float sum = 0.f;
    for (std::size_t k = 0; k < 4; ++k) {
        if (pulls[k].first < kSmallestWeight) {
            pulls[k].first = 0.f;
        }
        sum += pulls[k].first;
    }
    for (std::size_t k = 0; k < 4; ++k) {
        bones[k] = static_cast<std::uint8_t>(pulls[k].first > 0.f ? pulls[k].second : main);
        weights[static_cast<int>(k)] = pulls[k].first / sum;
    }
}

Engine::Matrix4 InverseBind(BodyPart part) {
    const HumanRecipe::PartPose rest = HumanRecipe::RestPose(part);
    return glm::inverse(Math::TRS(rest.position, rest.rotation, Vector3(1.f)));
}

} // namespace

const Engine::DistanceField& HumanBodyMesh::Field() {
    static const Engine::DistanceField field = MakeField();
    return field;
}

HumanBodyMesh::Slot HumanBodyMesh::SurfaceSlot(BodyPart part, float along, float around) {
    const HumanRecipe::SkinPoint local = HumanRecipe::SurfacePoint(part, along, around);
    const HumanRecipe::PartPose rest = HumanRecipe::RestPose(part);
    Vector3 p = rest.position + rest.rotation * local.position;
    const Vector3 normal = rest.rotation * local.normal;
    // The physics shapes lie inside the drawn surface (hair and clothes are shells over them): walk out
    // along the shape's normal to where the surface is drawn, at most 10 cm.
    const Engine::DistanceField& field = Field();
    constexpr float kStep = 0.002f;
    for (int step = 0; step < 50 && field.Distance(p) < 0.f; ++step) {
        p += normal * kStep;
    }
    return static_cast<Slot>(SlotAt(p));
}

const char* HumanBodyMesh::SlotName(Slot slot) {
    switch (slot) {
    case Slot::Skin:
        return "skin";
    case Slot::FaceSkin:
        return "face";
    case Slot::Shirt:
        return "shirt";
    case Slot::Trousers:
        return "trousers";
    case Slot::Hair:
        return "hair";
    case Slot::Eyes:
        return "eyes";
    case Slot::Mouth:
        return "mouth";
    }
    return "?";
}

std::shared_ptr<const Engine::Mesh> HumanBodyMesh::Build(const Settings& settings, std::string* error) {
    const Engine::DistanceField& field = Field();
    Engine::SurfaceNetsSettings grid;
    grid.min = {-1.f, -1.f, -0.15f};
    grid.max = {1.f, 0.93f, 0.18f};
    grid.cell = settings.cell;
    grid.threads = settings.threads;
    Engine::SurfaceNetsResult surface = Engine::SurfaceNets::Polygonise(field, grid);

    // Slots first: the simplifier keeps the borders between colours where they are.
    std::vector<std::uint8_t> slots(surface.positions.size());
    constexpr std::size_t kSlotRun = 4096; // vertices a job
    Engine::ParallelFor((slots.size() + kSlotRun - 1) / kSlotRun, settings.threads, [&](std::size_t run) {
        for (std::size_t v = run * kSlotRun; v < std::min(slots.size(), (run + 1) * kSlotRun); ++v) {
            slots[v] = SlotAt(surface.positions[v]);
        }
    });
    const Engine::SimplifiedMesh simple = Engine::MeshSimplifier::Simplify(
        surface.positions, surface.indices, slots, {.targetTriangles = settings.triangles});

    Engine::MeshSkin skin;
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    const std::size_t count = simple.keptVertices.size();
    positions.reserve(count);
    normals.reserve(count);
    skin.bones.assign(count, {});
    skin.weights.assign(count, {});
    skin.slots.assign(count, {});
    for (std::size_t v = 0; v < count; ++v) {
        const std::uint32_t from = simple.keptVertices[v];
        positions.push_back(surface.positions[from]);
        normals.push_back(surface.normals[from]);
        Bind(field, positions.back(), skin.bones[v], skin.weights[v]);
        skin.slots[v] = slots[from];
    }
    for (std::size_t b = 0; b < kBodyPartCount; ++b) {
        skin.inverseBind.push_back(InverseBind(static_cast<BodyPart>(b)));
    }
    // The limbs' and the neck's bones reach for the one part joined at their end.
    skin.reachChild.assign(kBodyPartCount, -1);
    skin.reachLength.assign(kBodyPartCount, 0.f);
    for (std::size_t b = 0; b < kBodyPartCount; ++b) {
        const auto part = static_cast<BodyPart>(b);
        const std::optional<BodyPart> parent = BodyParts::Parent(part);
        if (!parent || *parent == BodyPart::Hips || *parent == BodyPart::Chest) {
            continue; // the hips and the chest carry several parts
        }
        const std::size_t p = BodyParts::Index(*parent);
        skin.reachChild[p] = static_cast<int>(b);
        skin.reachLength[p] = HumanRecipe::Shape(*parent).length;
    }
    if (settings.shadowTriangles > 0 && settings.shadowTriangles < simple.indices.size() / 3) {
        // Simplified once more with no colour borders to keep (depth has no colour); its vertices are
        // a subset of the mesh's, so its indices go back to the mesh's own numbering and the shadow
        // bends with the same skinned vertices.
        const std::vector<std::uint8_t> oneGroup(count, 0);
        const Engine::SimplifiedMesh coarse = Engine::MeshSimplifier::Simplify(
            positions, simple.indices, oneGroup, {.targetTriangles = settings.shadowTriangles});
        skin.shadowIndices.reserve(coarse.indices.size());
        for (const std::uint32_t index : coarse.indices) {
            skin.shadowIndices.push_back(coarse.keptVertices[index]);
        }
    }
    return Engine::Mesh::CreateSkinned("HumanBody", std::move(positions), std::move(normals), simple.indices,
                                       std::move(skin), true, error);
}

namespace {

/// The one build of the shared mesh, started by Prepare or by the first Shared.
struct SharedBuild {
    // The build reads the body's distance field, a function-local static. Made here first, it outlives
    // this object at exit, whose future waits for a build still running (a window that failed to open
    // ends the program while the mesh is being made).
    SharedBuild() { (void)HumanBodyMesh::Field(); }
    ~SharedBuild() {
        if (result.valid()) {
            result.wait();
        }
    }
    SharedBuild(const SharedBuild&) = delete;
    SharedBuild& operator=(const SharedBuild&) = delete;

    std::mutex guard;
    std::shared_future<std::pair<std::shared_ptr<const Engine::Mesh>, std::string>> result;

    void Start(std::launch how) {
        const std::lock_guard<std::mutex> lock(guard);
        if (!result.valid()) {
            result = std::async(how, [] {
                         std::string error;
                         auto mesh = HumanBodyMesh::Build(HumanBodyMesh::Settings{}, &error);
                         return std::make_pair(std::move(mesh), std::move(error));
                     }).share();
        }
    }
};

SharedBuild& TheSharedBuild() {
    static SharedBuild build;
    return build;
}

} // namespace

void HumanBodyMesh::Prepare() {
    // Without worker threads (the browser build) the mesh is made where it is first asked for.
    TheSharedBuild().Start(Engine::WorkerThreads::Available() ? std::launch::async : std::launch::deferred);
}

std::shared_ptr<const Engine::Mesh> HumanBodyMesh::Shared(std::string* error) {
    SharedBuild& build = TheSharedBuild();
    build.Start(std::launch::deferred);
    const auto& [mesh, failure] = build.result.get();
    if (!mesh && error) {
        *error = failure;
    }
    return mesh;
}
