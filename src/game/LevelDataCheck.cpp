#include "game/LevelDataCheck.h"

#include "game/HumanBodyMesh.h"
#include "game/HumanRecipe.h"
#include "game/LevelRecipe.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

using Engine::Quaternion;
using Engine::Vector3;
namespace Math = Engine::Math;

constexpr float kInfinity = std::numeric_limits<float>::infinity();
// How far the room-enclosure rays look for a wall: farther than any room is wide.
constexpr float kRoomReach = 100.f;
// The line of sight to a target stops this short of it, so that a prop the target rests on (a bed
// under a lying human) does not count as hiding it.
constexpr float kSightMargin = 0.12f;

// A prop as the check sees it: an oriented box (boxes, cylinders and capsules by their extent,
// planes as the thin slab under their surface that collides) or an ellipsoid (spheres).
struct Volume {
    Vector3 centre;
    Quaternion rotation;
    Vector3 half;
    bool ellipsoid;
};

Volume VolumeOf(const LevelData::Prop& prop) {
    Volume volume{prop.position, Math::Euler(prop.rotation), prop.size * 0.5f,
                  prop.shape == Engine::PrimitiveType::Sphere};
    if (prop.shape == Engine::PrimitiveType::Plane) {
        // The floor's collider: 0.1 deep under its surface.
        volume.half.y = 0.05f;
        volume.centre = prop.position + volume.rotation * Vector3(0.f, -0.05f, 0.f);
    }
    return volume;
}

// The distance along the ray (origin, unit direction) at which it enters the volume; 0 when the
// origin is inside, none when it misses.
std::optional<float> Hit(const Volume& volume, const Vector3& origin, const Vector3& direction) {
    const Quaternion toLocal = Math::Inverse(volume.rotation);
    Vector3 o = toLocal * (origin - volume.centre);
    Vector3 d = toLocal * direction;
    if (volume.ellipsoid) {
        o = o / volume.half;
        d = d / volume.half;
        const float a = Math::Dot(d, d);
        const float b = Math::Dot(o, d);
        const float c = Math::Dot(o, o) - 1.f;
        if (c <= 0.f) {
            return 0.f;
        }
        const float discriminant = b * b - a * c;
        if (discriminant < 0.f || b > 0.f) {
            return std::nullopt;
        }
        return (-b - std::sqrt(discriminant)) / a;
    }
    float enter = 0.f;
    float leave = kInfinity;
    for (int axis = 0; axis < 3; ++axis) {
        if (std::abs(d[axis]) < 1e-8f) {
            if (std::abs(o[axis]) > volume.half[axis]) {
                return std::nullopt;
            }
            continue;
        }
        float t0 = (-volume.half[axis] - o[axis]) / d[axis];
        float t1 = (volume.half[axis] - o[axis]) / d[axis];
        if (t0 > t1) {
            std::swap(t0, t1);
        }
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) {
            return std::nullopt;
        }
    }
    return enter;
}

bool Inside(const Volume& volume, const Vector3& point) {
    const std::optional<float> hit = Hit(volume, point, Math::kUp);
    return hit && *hit == 0.f;
}

// Whether an opaque prop lies across the segment from `from` to `to` (stopping kSightMargin short).
std::optional<std::string> Blocker(const std::vector<LevelData::Prop>& props, const Vector3& from,
                                   const Vector3& to) {
    const float length = Math::Distance(from, to) - kSightMargin;
    if (length <= 0.f) {
        return std::nullopt;
    }
    const Vector3 direction = Math::Normalize(to - from);
    for (const LevelData::Prop& prop : props) {
        if (prop.color.a < 1.f) {
            continue; // see-through
        }
        const std::optional<float> hit = Hit(VolumeOf(prop), from, direction);
        if (hit && *hit < length) {
            return prop.name;
        }
    }
    return std::nullopt;
}

Vector3 PartCentre(const HumanRecipe::PartPose& pose, BodyPart part) {
    return pose.position + pose.rotation * Vector3(0.f, HumanRecipe::Shape(part).length * 0.5f, 0.f);
}

Quaternion MosquitoHeading(const LevelData& level) {
    Vector3 forward = Math::Euler(level.mosquito.rotation) * Math::kForward;
    forward = Math::Normalize(Math::ProjectOnPlane(forward, Math::kUp));
    return forward == Math::kZero ? Math::kIdentity : Math::LookRotation(forward, Math::kUp);
}

class Checker {
public:
    explicit Checker(const LevelData& level)
        : level(level)
        , poses(HumanRecipe::Pose(level.human)) {}

    std::vector<LevelProblem> Run() {
        CheckPunch();
        CheckBiteSpot();
        CheckMosquito();
        CheckFixedCamera("cameras.bite.position", level.biteCamera.position,
                         LevelDataCheck::BiteSpotPosition(level), "the bite spot");
        CheckFixedCamera(
            "cameras.finished.position", level.finishedCamera.position,
            PartCentre(poses[BodyParts::Index(level.finishedCamera.lookAt)], level.finishedCamera.lookAt),
            "its lookAt part '" + std::string(BodyParts::Name(level.finishedCamera.lookAt)) + "'");
        CheckFlyingCamera();
        return std::move(problems);
    }

private:
    void Add(std::string field, std::string problem) {
        problems.push_back({level.file, std::move(field), std::move(problem)});
    }

    void CheckPunch() {
        const Vector3 spot = LevelDataCheck::BiteSpotPosition(level);
        if (level.puncher.path.empty()) {
            Add("puncher.path", fmt::format("is empty; the punch must end at the bite spot ({:.2f}, "
                                            "{:.2f}, {:.2f})",
                                            spot.x, spot.y, spot.z));
            return;
        }
        const Vector3 end = level.puncher.path.back();
        const float distance = Math::Distance(end, spot);
        if (distance > LevelDataCheck::kPathEndTolerance) {
            Add(fmt::format("puncher.path[{}]", level.puncher.path.size() - 1),
                fmt::format("the punch ends {:.2f} m from the bite spot ({:.2f}, {:.2f}, {:.2f}); at most "
                            "{} m",
                            distance, spot.x, spot.y, spot.z, LevelDataCheck::kPathEndTolerance));
        }
    }

    void CheckBiteSpot() {
        const LevelData::BiteSpot& spot = level.biteSpot;
        if (!HumanRecipe::IsBareSkin(spot.part)) {
            Add("biteSpot.part", "'" + std::string(BodyParts::Name(spot.part)) +
                                     "' is clothed; a bite spot sits on bare skin");
        } else if (const HumanBodyMesh::Slot drawn =
                       HumanBodyMesh::SurfaceSlot(spot.part, spot.along, spot.around);
                   drawn != HumanBodyMesh::Slot::Skin && drawn != HumanBodyMesh::Slot::FaceSkin) {
            const bool worn = drawn == HumanBodyMesh::Slot::Hair || drawn == HumanBodyMesh::Slot::Shirt ||
                              drawn == HumanBodyMesh::Slot::Trousers;
            Add("biteSpot.along", fmt::format("the spot lies {} the {}; a bite spot sits on bare skin",
                                              worn ? "under" : "on", HumanBodyMesh::SlotName(drawn)));
        }
    }

    void CheckMosquito() {
        if (!LevelDataCheck::InsideRoom(level.surroundings, level.mosquito.position)) {
            Add("mosquito.position", "the mosquito starts outside the room (walls on four sides, a floor "
                                     "under it, clear of every solid prop)");
        }
    }

    bool CheckInside(const std::string& field, const Vector3& position) {
        if (!LevelDataCheck::InsideRoom(level.surroundings, position)) {
            Add(field, fmt::format("the camera at ({:.2f}, {:.2f}, {:.2f}) stands outside the room's walls",
                                   position.x, position.y, position.z));
            return false;
        }
        return true;
    }

    void CheckFixedCamera(const std::string& field, const Vector3& position, const Vector3& target,
                          const std::string& what) {
        if (!CheckInside(field, position)) {
            return;
        }
        if (const auto blocker = Blocker(level.surroundings, position, target)) {
            Add(field, "the camera's view of " + what + " is hidden by the prop '" + *blocker + "'");
        }
    }

    // The flying camera as the level opens: behind the mosquito, looking just past it; some part of the
    // human must show within its view.
    void CheckFlyingCamera() {
        const std::string field = "cameras.flying.offset";
        const Vector3 camera = LevelDataCheck::FlyingCameraStart(level);
        if (!CheckInside(field, camera)) {
            return;
        }
        const Vector3 lookAt =
            level.mosquito.position + MosquitoHeading(level) * LevelRecipe::kFlyingCameraLookAhead;
        const Vector3 looking = Math::Normalize(lookAt - camera);
        const float halfView = level.flyingCamera.fieldOfView * 0.5f;
        for (std::size_t i = 0; i < kBodyPartCount; ++i) {
            const Vector3 centre = PartCentre(poses[i], static_cast<BodyPart>(i));
            if (Math::Angle(looking, centre - camera) <= halfView &&
                !Blocker(level.surroundings, camera, centre)) {
                return;
            }
        }
        Add(field, "no part of the human shows in the flying camera's first view");
    }

    const LevelData& level;
    std::array<HumanRecipe::PartPose, kBodyPartCount> poses;
    std::vector<LevelProblem> problems;
};

// A box's faces in its own axes: axis 0, 1, 2 (X, Y, Z), the +/− side.
constexpr const char* kFaceNames[3][2] = {{"right", "left"}, {"top", "bottom"}, {"front", "back"}};

struct Face {
    int axis;
    int side; // 0: +, 1: −
};

// Where the boxes' faces `face` (the same side of both) lie on one plane and overlap: the middle of
// the overlap, just off the faces, and the direction they look in; none when they do not. Both boxes
// are turned by `rotation`.
struct Overlap {
    Vector3 point;
    Vector3 normal;
};

std::optional<Overlap> SharedPlane(const LevelData::Prop& a, const LevelData::Prop& b,
                                   const Quaternion& rotation, Face face) {
    const Quaternion toLocal = Math::Inverse(rotation);
    const Vector3 ca = toLocal * a.position;
    const Vector3 cb = toLocal * b.position;
    const Vector3 ha = a.size * 0.5f;
    const Vector3 hb = b.size * 0.5f;
    const float sign = face.side == 0 ? 1.f : -1.f;
    const float planeA = ca[face.axis] + sign * ha[face.axis];
    const float planeB = cb[face.axis] + sign * hb[face.axis];
    if (std::abs(planeA - planeB) >= LevelDataCheck::kFlickerDistance) {
        return std::nullopt;
    }
    Vector3 middle{0.f};
    middle[face.axis] = planeA + sign * LevelDataCheck::kFlickerDistance;
    for (int other = 0; other < 3; ++other) {
        if (other == face.axis) {
            continue;
        }
        // The flat part of each face: its rounded rim bends away.
        const float lo = std::max(ca[other] - ha[other] + a.round, cb[other] - hb[other] + b.round);
        const float hi = std::min(ca[other] + ha[other] - a.round, cb[other] + hb[other] - b.round);
        if (hi - lo <= LevelDataCheck::kFlickerDistance) {
            return std::nullopt;
        }
        middle[other] = (lo + hi) * 0.5f;
    }
    Vector3 normal{0.f};
    normal[face.axis] = sign;
    return Overlap{rotation * middle, rotation * normal};
}

// Where a cylinder's flat end lies on a face of a box that looks the same way (a picture's sun
// on its frame) and overlaps it: the point of the face nearest the end's middle, just off the face;
// none when they do not meet. The cylinder's axis is its own Y, its ends discs of the smaller width.
std::optional<Overlap> SharedEndPlane(const LevelData::Prop& cylinder, const LevelData::Prop& box) {
    const Quaternion boxRotation = Math::Euler(box.rotation);
    const Vector3 axis = Math::Euler(cylinder.rotation) * Vector3(0.f, 1.f, 0.f);
    const Vector3 half = box.size * 0.5f;
    const float radius = std::min(cylinder.size.x, cylinder.size.z) * 0.5f;
    for (int faceAxis = 0; faceAxis < 3; ++faceAxis) {
        Vector3 local{0.f};
        local[faceAxis] = 1.f;
        const Vector3 along = boxRotation * local;
        const float alignment = glm::dot(along, axis);
        if (std::abs(alignment) < 0.99999f) {
            continue;
        }
        for (const float sign : {1.f, -1.f}) {
            const Vector3 normal = along * sign;
            const Vector3 end = cylinder.position + normal * (cylinder.size.y * 0.5f);
            const float facePlane = glm::dot(normal, box.position) + half[faceAxis];
            if (std::abs(glm::dot(normal, end) - facePlane) >= LevelDataCheck::kFlickerDistance) {
                continue;
            }
            // The flat part of the face nearest the end's middle, in the box's own axes.
            Vector3 nearest = Math::Inverse(boxRotation) * (end - box.position);
            for (int other = 0; other < 3; ++other) {
                if (other != faceAxis) {
                    const float flat = std::max(half[other] - box.round, 0.f);
                    nearest[other] = std::clamp(nearest[other], -flat, flat);
                }
            }
            nearest[faceAxis] = sign * half[faceAxis];
            const Vector3 onFace = box.position + boxRotation * nearest;
            if (glm::length(onFace - end) < radius - LevelDataCheck::kFlickerDistance) {
                return Overlap{onFace + normal * LevelDataCheck::kFlickerDistance, normal};
            }
        }
    }
    return std::nullopt;
}

// Whether a flicker at `overlap` shows: a camera stands on the side the faces look to, and no opaque
// prop other than the two (`a`, `b`) covers the spot.
bool Shows(const Overlap& overlap, const std::vector<LevelData::Prop>& props, std::size_t a, std::size_t b,
           const std::vector<Vector3>& cameras) {
    const bool seen = std::any_of(cameras.begin(), cameras.end(), [&](const Vector3& camera) {
        return Math::Dot(camera - overlap.point, overlap.normal) > 0.f;
    });
    if (!seen) {
        return false;
    }
    for (std::size_t k = 0; k < props.size(); ++k) {
        if (k != a && k != b && props[k].color.a >= 1.f && Inside(VolumeOf(props[k]), overlap.point)) {
            return false;
        }
    }
    return true;
}

LevelProblem FromMessage(std::string_view file, const std::string& message) {
    // The loader's messages begin with the file they name; keep the rest as the problem.
    const std::string prefix = std::string(file) + ": ";
    if (message.rfind(prefix, 0) == 0) {
        return {std::string(file), "", message.substr(prefix.size())};
    }
    // A syntax error names its place as "file:line:column: ...": the place stands for the file.
    if (const std::size_t end = message.find(": ");
        message.rfind(std::string(file) + ":", 0) == 0 && end != std::string::npos) {
        return {message.substr(0, end), "", message.substr(end + 2)};
    }
    return {std::string(file), "", message};
}

} // namespace

std::string LevelProblem::Message() const {
    if (field.empty()) {
        return file + ": " + problem;
    }
    return file + ": " + field + ": " + problem;
}

std::vector<LevelProblem> LevelDataCheck::CheckLevel(const LevelData& level) {
    return Checker(level).Run();
}

std::vector<LevelProblem> LevelDataCheck::CheckLooks(const LevelData& level) {
    // A camera outside the walls is a broken rule of its own; what it would see from there is not.
    std::vector<Vector3> cameras;
    for (const Vector3& camera :
         {FlyingCameraStart(level), level.biteCamera.position, level.finishedCamera.position}) {
        if (InsideRoom(level.surroundings, camera)) {
            cameras.push_back(camera);
        }
    }
    std::vector<LevelProblem> problems;
    const auto& props = level.surroundings;
    for (std::size_t i = 0; i < props.size(); ++i) {
        if (props[i].shape == Engine::PrimitiveType::Cylinder) {
            for (std::size_t j = 0; j < props.size(); ++j) {
                if (props[j].shape != Engine::PrimitiveType::Cube || props[j].color == props[i].color) {
                    continue;
                }
                if (const auto overlap = SharedEndPlane(props[i], props[j]);
                    overlap && Shows(*overlap, props, i, j, cameras)) {
                    problems.push_back(
                        {level.file, fmt::format("surroundings[{}]", i),
                         fmt::format("its flat end lies on a face of '{}' (surroundings[{}]) where they "
                                     "overlap, so the two flicker through each other; move one of them a "
                                     "few millimetres",
                                     props[j].name, j)});
                }
            }
            continue;
        }
        if (props[i].shape != Engine::PrimitiveType::Cube) {
            continue;
        }
        const Quaternion rotation = Math::Euler(props[i].rotation);
        for (std::size_t j = 0; j < i; ++j) {
            // Faces of one colour on one plane draw the same pixels, whichever wins.
            if (props[j].shape != Engine::PrimitiveType::Cube || props[j].color == props[i].color ||
                std::abs(glm::dot(rotation, Math::Euler(props[j].rotation))) < 0.99999f) {
                continue;
            }
            for (int axis = 0; axis < 3; ++axis) {
                for (int side = 0; side < 2; ++side) {
                    const auto overlap = SharedPlane(props[i], props[j], rotation, {axis, side});
                    if (overlap && Shows(*overlap, props, i, j, cameras)) {
                        const char* faceName = kFaceNames[axis][side];
                        problems.push_back(
                            {level.file, fmt::format("surroundings[{}]", i),
                             fmt::format("its {} face lies on the {} face of '{}' (surroundings[{}]) where "
                                         "they overlap, so the two flicker through each other; move one "
                                         "of them a few millimetres",
                                         faceName, faceName, props[j].name, j)});
                    }
                }
            }
        }
    }
    return problems;
}

std::vector<LevelProblem> LevelDataCheck::CheckLevels(Engine::Resources& resources,
                                                      std::string_view listFile) {
    std::vector<LevelProblem> problems;
    std::vector<std::string> entryErrors;
    auto files = LevelDataLoader::LoadList(resources, listFile, &entryErrors);
    if (!files) {
        problems.push_back(FromMessage(listFile, files.ErrorMessage()));
        return problems;
    }
    // Entries that name no file beside the list are left out of the list, each a problem of its own.
    for (const std::string& error : entryErrors) {
        problems.push_back(FromMessage(listFile, error));
    }
    for (const std::string& file : *files) {
        auto level = LevelDataLoader::Read(resources, file);
        if (!level) {
            problems.push_back(FromMessage(file, level.ErrorMessage()));
            continue;
        }
        for (LevelProblem& problem : CheckLevel(*level)) {
            problems.push_back(std::move(problem));
        }
        for (LevelProblem& problem : CheckLooks(*level)) {
            problems.push_back(std::move(problem));
        }
    }
    return problems;
}

Vector3 LevelDataCheck::BiteSpotPosition(const LevelData& level) {
    const auto poses = HumanRecipe::Pose(level.human);
    const HumanRecipe::PartPose& pose = poses[BodyParts::Index(level.biteSpot.part)];
    const HumanRecipe::SkinPoint skin =
        HumanRecipe::SurfacePoint(level.biteSpot.part, level.biteSpot.along, level.biteSpot.around);
    return pose.position + pose.rotation * skin.position;
}

Vector3 LevelDataCheck::FlyingCameraStart(const LevelData& level) {
    return level.mosquito.position + MosquitoHeading(level) * level.flyingCamera.offset;
}

bool LevelDataCheck::InsideRoom(const std::vector<LevelData::Prop>& props, const Vector3& point) {
    std::vector<Volume> solids;
    for (const LevelData::Prop& prop : props) {
        if (prop.solid) {
            solids.push_back(VolumeOf(prop));
        }
    }
    for (const Volume& solid : solids) {
        if (Inside(solid, point)) {
            return false;
        }
    }
    const Vector3 directions[] = {Math::kRight, -Math::kRight, Math::kForward, -Math::kForward, -Math::kUp};
    for (const Vector3& direction : directions) {
        const bool walled = std::any_of(solids.begin(), solids.end(), [&](const Volume& solid) {
            const std::optional<float> hit = Hit(solid, point, direction);
            return hit && *hit < kRoomReach;
        });
        if (!walled) {
            return false;
        }
    }
    return true;
}
