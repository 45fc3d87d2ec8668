#pragma once

#include "game/BodyPart.h"
#include "game/LevelData.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"

#include <array>
#include <memory>

namespace Engine {
class Material;
class MeshRenderer;
class Rigidbody;
class SceneObject;
} // namespace Engine

/// Builds the human enemy: a ragdoll of one rigid body per BodyPart (capsules and boxes), each with
/// a solid collider, a slightly larger trigger collider for the mosquito's clinging, an EnemyPart with
/// its axis object at the part's far end, and (all but the hips) a CharacterJoint to its parent part
/// guarded by a RagdollJoint with the HP of the level data. The bodies are built kinematic: the human
/// holds the level's pose exactly (nothing slumps or drifts under the mosquito, and the picture after
/// the punch is the pose the level was made with); the punch lets the punching arm go (ReleaseArm), so
/// that it swings after its hand. What is seen is one skin over them all (HumanBodyMesh, on a "Body"
/// object), bent by the parts; a runtime whose renderer draws no meshes gets no skin.
///
/// Each part's object has its origin at its joint, +Y along the part towards its end and +Z to the
/// body's front in the T-pose; all parts are siblings under one "Human" object (the physics moves
/// each of them in world space).
class HumanRecipe {
public:
    /// The shared materials of one human. `skin` (arms, hands, shins) and `faceSkin` (head, neck)
    /// are the two skin materials the bite tints; they outlive the level instance, like any asset.
    struct Materials {
        std::shared_ptr<Engine::Material> skin;
        std::shared_ptr<Engine::Material> faceSkin;
        std::shared_ptr<Engine::Material> shirt;
        std::shared_ptr<Engine::Material> trousers;
        std::shared_ptr<Engine::Material> hair;
        std::shared_ptr<Engine::Material> eyes;
        std::shared_ptr<Engine::Material> mouth;

        static Materials Create(const LevelData::Human& human);
    };

    /// The shape of a part in its own frame.
    struct PartShape {
        /// From the joint to the far end, along +Y.
        float length;
        /// A box of `boxSize` (local X, Y, Z) when set, otherwise a capsule of `radius`.
        bool box;
        Engine::Vector3 boxSize;
        float radius;
        /// Mass in kg before EnemyPart's scaling.
        float mass;
    };

    /// A point on a part's skin, in the part's local space, with the outward unit normal there.
    struct SkinPoint {
        Engine::Vector3 position{0.f, 0.f, 0.f};
        Engine::Vector3 normal{0.f, 0.f, 1.f};
    };

    /// The objects made, indexed by BodyParts::Index.
    struct Built {
        Engine::Ref<Engine::SceneObject> root;
        std::array<Engine::Ref<Engine::SceneObject>, kBodyPartCount> parts;
        std::array<Engine::Ref<Engine::Rigidbody>, kBodyPartCount> bodies;
        /// The skin's renderer; empty where no skin is drawn.
        Engine::Ref<Engine::MeshRenderer> skin;
    };

    /// How much larger than the solid collider the clinging trigger is, in metres. Less than the
    /// mosquito's radius, so that the mosquito's centre never gets inside a trigger.
    static constexpr float kTriggerMargin = 0.03f;

    /// Collision layers of the parts: the solid colliders, and the clinging triggers. LevelRecipe
    /// lets the clinging triggers meet only what may cling to or mark the body (the mosquito, the bite
    /// spot), not the parts themselves nor the room, which would only cost overlap tests.
    static constexpr int kBodyLayer = 8;
    static constexpr int kClingLayer = 9;

    static const PartShape& Shape(BodyPart part);

    /// Whether the part is bare skin (worn in one of the two skin materials the bite tints) rather
    /// than clothed: the neck and head, the forearms, the hands and the shins.
    static bool IsBareSkin(BodyPart part);

    /// The point at `along` (0…1 from the joint to the end) and `around` (degrees about the part's
    /// axis, from its front towards its local +X) on the part's skin.
    static SkinPoint SurfacePoint(BodyPart part, float along, float around);

    /// The world pose each part takes in `human`'s pose (position at the joint).
    struct PartPose {
        Engine::Vector3 position{0.f, 0.f, 0.f};
        Engine::Quaternion rotation{1.f, 0.f, 0.f, 0.f};
    };
    static std::array<PartPose, kBodyPartCount> Pose(const LevelData::Human& human);
    /// The pose of `part` in the T-pose, in the body's own space (origin at the hips' centre, +Y up,
    /// +Z the body's front, +X its right): the space the body's skin mesh is made in.
    static PartPose RestPose(BodyPart part);

    /// Builds the human under `parent` (inactive until the level is activated).
    static Built Build(Engine::SceneObject& parent, const LevelData::Human& human,
                       const Materials& materials);

    /// Lets the arm of `hand` (a hand part's object of the human under `root`) go: its upper and lower
    /// arm become dynamic, hanging by their joints between the shoulder and the hand, which both stay
    /// held, so that a tween moves the hand exactly and the arm follows it. Nothing for another part.
    static void ReleaseArm(Engine::SceneObject& root, const Engine::SceneObject& hand);
};
