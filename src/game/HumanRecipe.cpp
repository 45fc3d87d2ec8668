/*
 * Turns tables of T-pose joints, shapes and joint limits, together with a level's pose and
 * colours, into a ragdoll of rigid bodies under one skin. Pose walks the parts from parent to
 * child and gives their world poses; Build makes an object with body, colliders and joint at each,
 * then binds the skin mesh to them. The tables, the level's pose and joint arrays and the results
 * all share the BodyPart's index, so a row out of order would shape or bend the wrong part.
 * SurfacePoint measures the same shapes that the solid colliders take.
 */
#include "game/HumanRecipe.h"

#include "game/EnemyPart.h"
#include "game/HumanBodyMesh.h"
#include "game/RagdollJoint.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/CharacterJoint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {

using Engine::Quaternion;
using Engine::Vector3;
namespace Math = Engine::Math;

// Where each part's joint sits in the T-pose, in the body's space (origin at the hips' centre, +Y
// up, +Z the body's front, +X its right), and which way the part runs from it.
struct RestBone {
    Vector3 joint;
    Vector3 direction;
};

constexpr Vector3 kUp{0.f, 1.f, 0.f};
constexpr Vector3 kDown{0.f, -1.f, 0.f};
constexpr Vector3 kLeft{-1.f, 0.f, 0.f};
constexpr Vector3 kRight{1.f, 0.f, 0.f};

// Each joint lies where its parent's length in kShapes ends, along a limb or up the spine: the
// left elbow's -0.51 is the shoulder's -0.23 less the upper arm's 0.28. Changing a length there
// means moving the joints beyond it here.
constexpr std::array<RestBone, kBodyPartCount> kRest = {{
    {{0.f, -0.1f, 0.f}, kUp},      // hips
    {{0.f, 0.1f, 0.f}, kUp},       // chest
    {{0.f, 0.52f, 0.f}, kUp},      // neck
    {{0.f, 0.62f, 0.f}, kUp},      // head
    {{-0.23f, 0.47f, 0.f}, kLeft}, // leftUpperArm
    {{-0.51f, 0.47f, 0.f}, kLeft}, // leftLowerArm
    {{-0.77f, 0.47f, 0.f}, kLeft}, // leftHand
    {{0.23f, 0.47f, 0.f}, kRight}, // rightUpperArm
    {{0.51f, 0.47f, 0.f}, kRight}, // rightLowerArm
    {{0.77f, 0.47f, 0.f}, kRight}, // rightHand
    {{-0.1f, -0.1f, 0.f}, kDown},  // leftThigh
    {{-0.1f, -0.54f, 0.f}, kDown}, // leftShin
    {{0.1f, -0.1f, 0.f}, kDown},   // rightThigh
    {{0.1f, -0.54f, 0.f}, kDown},  // rightShin
}};

// Capsule rows leave the box size empty and box rows have radius 0, so `box` must be tested before
// either is read. A capsule's length includes its round ends: the neck's 0.1 is just twice its
// radius, a sphere.
constexpr std::array<HumanRecipe::PartShape, kBodyPartCount> kShapes = {{
    {0.2f, true, {0.32f, 0.2f, 0.2f}, 0.f, 12.f},    // hips
    {0.42f, true, {0.34f, 0.42f, 0.22f}, 0.f, 20.f}, // chest
    {0.1f, false, {}, 0.05f, 1.f},                   // neck
    {0.26f, false, {}, 0.11f, 5.f},                  // head
    {0.28f, false, {}, 0.05f, 2.f},                  // leftUpperArm
    {0.26f, false, {}, 0.045f, 1.5f},                // leftLowerArm
    {0.18f, true, {0.04f, 0.18f, 0.09f}, 0.f, 0.5f}, // leftHand
    {0.28f, false, {}, 0.05f, 2.f},                  // rightUpperArm
    {0.26f, false, {}, 0.045f, 1.5f},                // rightLowerArm
    {0.18f, true, {0.04f, 0.18f, 0.09f}, 0.f, 0.5f}, // rightHand
    {0.44f, false, {}, 0.075f, 8.f},                 // leftThigh
    {0.42f, false, {}, 0.055f, 4.f},                 // leftShin
    {0.44f, false, {}, 0.075f, 8.f},                 // rightThigh
    {0.42f, false, {}, 0.055f, 4.f},                 // rightShin
}};

// Twist (low, high) and swing limits in degrees around the rest pose the level puts the body in:
// tight enough that a pose holds its shape as the body settles.
struct Limits {
    float lowTwist;
    float highTwist;
    float swing1;
    float swing2;
};

constexpr std::array<Limits, kBodyPartCount> kLimits = {{
    {0.f, 0.f, 0.f, 0.f},      // hips (no joint)
    {-5.f, 5.f, 8.f, 8.f},     // chest
    {-10.f, 10.f, 12.f, 12.f}, // neck
    {-15.f, 15.f, 12.f, 12.f}, // head
    {-10.f, 10.f, 15.f, 15.f}, // leftUpperArm
    {-5.f, 5.f, 15.f, 8.f},    // leftLowerArm
    {-5.f, 5.f, 12.f, 12.f},   // leftHand
    {-10.f, 10.f, 15.f, 15.f}, // rightUpperArm
    {-5.f, 5.f, 15.f, 8.f},    // rightLowerArm
    {-5.f, 5.f, 12.f, 12.f},   // rightHand
    {-5.f, 5.f, 12.f, 12.f},   // leftThigh
    {-3.f, 3.f, 10.f, 5.f},    // leftShin
    {-5.f, 5.f, 12.f, 12.f},   // rightThigh
    {-3.f, 3.f, 10.f, 5.f},    // rightShin
}};

// The rotation from a part's own frame (+Y along the part, +Z front) to the body's T-pose frame.
Quaternion RestFrame(BodyPart part) {
    // Every turn is about the front axis, so a part's +Z stays the body's front while its +X
    // changes: up on the left arm, down on the right, and to the body's left on the legs. Angles
    // around a part therefore mirror between the two arms.
    const Vector3 direction = kRest[BodyParts::Index(part)].direction;
    if (direction == kLeft) {
        return Math::AngleAxis(90.f, Math::kForward);
    }
    if (direction == kRight) {
        return Math::AngleAxis(-90.f, Math::kForward);
    }
    if (direction == kDown) {
        return Math::AngleAxis(180.f, Math::kForward);
    }
    // Correct for kUp alone: a table row with a new direction would need a case of its own above.
    return Math::kIdentity;
}

enum class Covering { Trousers, Shirt, FaceSkin, Skin };

Covering CoveringOf(BodyPart part) {
    switch (part) {
    case BodyPart::Hips:
    case BodyPart::LeftThigh:
    case BodyPart::RightThigh:
        return Covering::Trousers;
    case BodyPart::Chest:
    case BodyPart::LeftUpperArm:
    case BodyPart::RightUpperArm:
        return Covering::Shirt;
    case BodyPart::Neck:
    case BodyPart::Head:
        return Covering::FaceSkin;
    // The forearms, hands and shins.
    default:
        return Covering::Skin;
    }
}

// The body's skin: one mesh over all parts, bent by them, coloured per slot by the human's materials.
void AddBody(Engine::SceneObject& root, HumanRecipe::Built& built, const HumanRecipe::Materials& materials) {
    // A back end that draws nothing (headless runs) never needs the mesh, which costs time to make.
    if (const auto* renderer = root.Runtime().GetSystem<Engine::Renderer>();
        renderer && !renderer->DrawsMeshes()) {
        // built.skin stays empty here and on the failure below, while the ragdoll itself is
        // complete, so users of the skin must check it.
        return;
    }
    std::string error;
    std::shared_ptr<const Engine::Mesh> mesh = HumanBodyMesh::Shared(&error);
    if (!mesh) {
        root.Runtime().Log().Error("the human's body mesh could not be made: " + error);
        return;
    }
    Engine::SceneObject& object = root.CreateChild("Body");
    auto& renderer = object.AddComponent<Engine::MeshRenderer>();
    renderer.mesh = std::move(mesh);
    // The order must be that of HumanBodyMesh::Slot, since the mesh picks its material by slot
    // number.
    renderer.materials = {materials.skin, materials.faceSkin, materials.shirt, materials.trousers,
                          materials.hair, materials.eyes,     materials.mouth};
    // Bone numbers in the mesh are BodyPart indices, so the parts go in unsorted and none may be
    // left out.
    for (const Engine::Ref<Engine::SceneObject>& part : built.parts) {
        renderer.bones.push_back(part);
    }
    built.skin = &renderer;
}

// The solid collider and the clinging trigger around it, on the part's own object.
void AddColliders(Engine::SceneObject& partObject, const HumanRecipe::PartShape& shape) {
    // A part's origin is its joint, not its middle, so both colliders shift half a length along
    // +Y.
    const Vector3 centre{0.f, shape.length * 0.5f, 0.f};
    const float margin = HumanRecipe::kTriggerMargin;
    for (const bool trigger : {false, true}) {
        const float grow = trigger ? margin : 0.f;
        if (shape.box) {
            auto& box = partObject.AddComponent<Engine::BoxCollider>();
            box.SetCenter(centre);
            // The margin counts on both sides: the hips' 0.32 m width becomes 0.38 m for the
            // trigger.
            box.SetSize(shape.boxSize + Vector3(2.f * grow));
            box.SetIsTrigger(trigger);
            box.SetLayer(trigger ? HumanRecipe::kClingLayer : HumanRecipe::kBodyLayer);
        } else {
            auto& capsule = partObject.AddComponent<Engine::CapsuleCollider>();
            capsule.SetDirection(1);
            capsule.SetCenter(centre);
            capsule.SetRadius(shape.radius + grow);
            // The height spans the caps, and the maximum keeps it from falling below a sphere's. A
            // thigh's solid capsule is 0.44 m high with radius 0.075; its trigger is 0.50 m with
            // radius 0.105, so it stands out 0.03 m at the ends as well.
            capsule.SetHeight(std::max(shape.length, 2.f * shape.radius) + 2.f * grow);
            capsule.SetIsTrigger(trigger);
            capsule.SetLayer(trigger ? HumanRecipe::kClingLayer : HumanRecipe::kBodyLayer);
        }
    }
}

void AddJoint(Engine::SceneObject& partObject, BodyPart part, Engine::Rigidbody& parentBody,
              const LevelData::Joint& data) {
    const Limits& limits = kLimits[BodyParts::Index(part)];
    auto& joint = partObject.AddComponent<Engine::CharacterJoint>();
    joint.connectedBody = &parentBody;
    // The part's origin is its joint, so a zero anchor puts the pivot there; with +Y running along
    // the part, twist is the turn about its length.
    joint.anchor = Math::kZero;
    joint.axis = Math::kUp;
    joint.swingAxis = Math::kRight;
    joint.lowTwistLimit = limits.lowTwist;
    joint.highTwistLimit = limits.highTwist;
    joint.swing1Limit = limits.swing1;
    joint.swing2Limit = limits.swing2;

    auto& guard = partObject.AddComponent<RagdollJoint>();
    guard.joint = &joint;
    guard.HP = data.HP;
    guard.ignoreDamageThreshould = data.ignoreDamageThreshould;
}

} // namespace

HumanRecipe::Materials HumanRecipe::Materials::Create(const LevelData::Human& human) {
    Materials materials;
    // The skin's tone is its base colour; the main colour stays white, for the bite to tint blue.
    constexpr Engine::Color kSkinTone{0.96f, 0.74f, 0.6f, 1.f};
    // Two materials with one tone, so that the head and neck can be tinted apart from the limbs.
    materials.skin = Engine::Material::Create("Skin");
    materials.skin->SetBaseColor(kSkinTone);
    materials.faceSkin = Engine::Material::Create("FaceSkin");
    materials.faceSkin->SetBaseColor(kSkinTone);
    materials.shirt = Engine::Material::Create("Shirt", human.shirt);
    materials.trousers = Engine::Material::Create("Trousers", human.trousers);
    materials.hair = Engine::Material::Create("Hair", human.hair);
    materials.eyes = Engine::Material::Create("Eyes", {0.05f, 0.05f, 0.08f, 1.f});
    materials.mouth = Engine::Material::Create("Mouth", {0.62f, 0.25f, 0.24f, 1.f});
    return materials;
}

const HumanRecipe::PartShape& HumanRecipe::Shape(BodyPart part) {
    return kShapes[BodyParts::Index(part)];
}

bool HumanRecipe::IsBareSkin(BodyPart part) {
    const Covering covering = CoveringOf(part);
    return covering == Covering::Skin || covering == Covering::FaceSkin;
}

HumanRecipe::SkinPoint HumanRecipe::SurfacePoint(BodyPart part, float along, float around) {
    const PartShape& shape = Shape(part);
    // Positions beyond either end are held at that end. An `around` of 0 then looks along +Z and
    // 90 along +X.
    const float y = Math::Clamp01(along) * shape.length;
    const float radians = around * Math::kDegToRad;
    const Vector3 direction{std::sin(radians), 0.f, std::cos(radians)};
    SkinPoint point;
    if (shape.box) {
        const float halfX = shape.boxSize.x * 0.5f;
        const float halfZ = shape.boxSize.z * 0.5f;
        // The distance along the ray to the side face; a ray almost parallel to the face never
        // meets it, and infinity keeps the division from blowing up. The direction has unit
        // length, so at most one of the two distances is infinite.
        const float toX = std::abs(direction.x) > 1e-6f ? halfX / std::abs(direction.x)
                                                        : std::numeric_limits<float>::infinity();
        const float toZ = std::abs(direction.z) > 1e-6f ? halfZ / std::abs(direction.z)
                                                        : std::numeric_limits<float>::infinity();
        // The nearer face is the one the ray leaves by. For the hips (half sizes 0.16 and 0.1) at
        // 45 degrees, toX is 0.226 and toZ 0.141, so the point is at x 0.1, z 0.1 on the front
        // with normal +Z. End faces are never chosen, even at `along` 0 or 1.
        const float distance = std::min(toX, toZ);
        point.position = Vector3(0.f, y, 0.f) + direction * distance;
        point.normal = toX < toZ ? Vector3(std::copysign(1.f, direction.x), 0.f, 0.f)
                                 : Vector3(0.f, 0.f, std::copysign(1.f, direction.z));
        return point;
    }
    // On a cap the ray from the axis meets the skin closer than the radius.
    const float r = shape.radius;
    // The nearest point of the capsule's inner segment. Both bounds meet at half the length when
    // the part is shorter than its two caps, which keeps the lower bound from passing the upper,
    // as std::clamp requires.
    const float capCentre =
        std::clamp(y, std::min(r, shape.length * 0.5f), std::max(shape.length - r, shape.length * 0.5f));
    const float dy = y - capCentre;
    // For the head (radius 0.11, length 0.26) at `along` 0.1, y is 0.026 and the cap's centre
    // 0.11, so the distance is 0.071 instead of 0.11. At `along` 0 it is 0: the point is the pole
    // and the normal points straight down the part. The maximum stops rounding from giving the
    // root a negative number.
    const float distance = std::sqrt(std::max(r * r - dy * dy, 0.f));
    point.position = Vector3(0.f, y, 0.f) + direction * distance;
    point.normal = Math::Normalize(point.position - Vector3(0.f, capCentre, 0.f));
    if (point.normal == Math::kZero) {
        point.normal = direction;
    }
    return point;
}

HumanRecipe::PartPose HumanRecipe::RestPose(BodyPart part) {
    return {kRest[BodyParts::Index(part)].joint, RestFrame(part)};
}

std::array<HumanRecipe::PartPose, kBodyPartCount> HumanRecipe::Pose(const LevelData::Human& human) {
    // Applied last, to the finished pose, so it turns the body as a whole about human.position.
    const Quaternion bodyRotation = Math::Euler(human.rotation);
    std::array<Quaternion, kBodyPartCount> turned{};
    std::array<Vector3, kBodyPartCount> joints{};
    std::array<PartPose, kBodyPartCount> poses{};
    // Parents come before their children in the enum, so one pass in order places every part.
    for (std::size_t i = 0; i < kBodyPartCount; ++i) {
        const auto part = static_cast<BodyPart>(i);
        const Quaternion own = Math::Euler(human.pose[i]);
        if (const std::optional<BodyPart> parent = BodyParts::Parent(part)) {
            const std::size_t p = BodyParts::Index(*parent);
            // Turns add up down the chain, so a part's own angles are relative to its parent and
            // bending the chest carries the arms and head along.
            turned[i] = turned[p] * own;
            // The T-pose offset from the parent's joint, swung by the parent's turn. With the
            // upper arm alone turned 90 degrees about +Z, the elbow's offset (-0.28, 0, 0) becomes
            // (0, -0.28, 0) and the elbow hangs at (-0.23, 0.19, 0).
            joints[i] = joints[p] + turned[p] * (kRest[i].joint - kRest[p].joint);
        } else {
            turned[i] = own;
            // The root part turns about the body's origin, not its own joint, so the hips' centre
            // stays at human.position.
            joints[i] = own * kRest[i].joint;
        }
        poses[i].position = human.position + bodyRotation * joints[i];
        // Read from the right: the part's own frame goes to the T-pose, then takes the pose's
        // turn, then the body's.
        poses[i].rotation = bodyRotation * turned[i] * RestFrame(part);
    }
    return poses;
}

HumanRecipe::Built HumanRecipe::Build(Engine::SceneObject& parent, const LevelData::Human& human,
                                      const Materials& materials) {
    Built built;
    Engine::SceneObject& root = parent.CreateChild("Human");
    built.root = &root;
    const auto poses = Pose(human);
    for (std::size_t i = 0; i < kBodyPartCount; ++i) {
        const auto part = static_cast<BodyPart>(i);
        const PartShape& shape = kShapes[i];
        Engine::SceneObject& object = root.CreateChild(std::string(BodyParts::Name(part)));
        // Placed before the joint is added, because the joint's limits are meant around this pose.
        object.Transform().SetPosition(poses[i].position);
        object.Transform().SetRotation(poses[i].rotation);

        auto& body = object.AddComponent<Engine::Rigidbody>();
        body.SetIsKinematic(true);
        body.SetMass(shape.mass);
        body.SetDrag(0.2f);
        body.SetAngularDrag(4.f);
        AddColliders(object, shape);

        Engine::SceneObject& axis = object.CreateChild("Axis");
        axis.Transform().SetLocalPosition({0.f, shape.length, 0.f});
        object.AddComponent<EnemyPart>().axisObj = &axis;

        if (const std::optional<BodyPart> parentPart = BodyParts::Parent(part)) {
            // The parent's body is already in built.bodies because parents precede children in the
            // enum; another order would dereference an empty reference.
            AddJoint(object, part, *built.bodies[BodyParts::Index(*parentPart)], human.joints[i]);
        }
        built.parts[i] = &object;
        built.bodies[i] = &body;
    }
    // Must follow the loop, as the skin takes its bones from the filled built.parts.
    AddBody(root, built, materials);
    return built;
}

void HumanRecipe::ReleaseArm(Engine::SceneObject& root, const Engine::SceneObject& hand) {
    // Parts are found by the names Build gave them, so renaming a part's object would make this do
    // nothing.
    const std::optional<BodyPart> part = BodyParts::Find(hand.Name());
    if (!part || !BodyParts::IsHand(*part)) {
        return;
    }
    const std::optional<BodyPart> lowerArm = BodyParts::Parent(*part);
    const std::optional<BodyPart> upperArm = lowerArm ? BodyParts::Parent(*lowerArm) : std::nullopt;
    for (const std::optional<BodyPart>& limb : {lowerArm, upperArm}) {
        // A limb whose object or body is gone is skipped, and the other is still let go.
        Engine::SceneObject* object = limb ? root.Find(std::string(BodyParts::Name(*limb))) : nullptr;
        if (Engine::Rigidbody* body = object ? object->GetComponent<Engine::Rigidbody>() : nullptr) {
            body->SetIsKinematic(false);
            body->WakeUp();
        }
    }
}
