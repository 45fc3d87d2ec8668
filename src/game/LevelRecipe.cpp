#include "game/LevelRecipe.h"

#include "game/Autopilot.h"
#include "game/BiteCameraPlacement.h"
#include "game/BiteSpot.h"
#include "game/HumanRecipe.h"
#include "game/Level.h"
#include "game/MosquitoRecipe.h"
#include "game/Player.h"
#include "game/Puncher.h"
#include "game/SurroundingsRecipe.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/CameraWallGuard.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/VirtualCamera.h"
#include "platform/ui/VirtualJoystick.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using Engine::Vector3;
namespace Math = Engine::Math;

// Everything a level's instances share: the data and the materials made once for the template.
struct LevelAssets {
    LevelData data;
    LevelRecipeSettings settings;
    HumanRecipe::Materials human;
    MosquitoRecipe::Materials mosquito;
    std::vector<std::shared_ptr<Engine::Material>> surroundings;
};

// How long the flying camera takes to swing round behind a turning mosquito (its heading damping):
// smooth enough not to jolt on every stick movement, quick enough that a turn shows at once.
constexpr float kFlyingCameraTurnSeconds = 0.35f;

Engine::VirtualCamera& AddCamera(Engine::SceneObject& root, std::string name, int priority,
                                 float fieldOfView) {
    Engine::SceneObject& object = root.CreateChild(std::move(name));
    auto& camera = object.AddComponent<Engine::VirtualCamera>();
    camera.priority = priority;
    camera.fieldOfView = fieldOfView;
    return camera;
}

// Pieces of the room smaller than this on every side (a cup, a lamp's stem) may pass between a camera
// and the mosquito: pushing the view in for each would only make it jump.
constexpr float kSmallestWallGuardPiece = 0.5f;

// The room's solid pieces, for the cameras to stay in front of.
Engine::CameraWallGuard& AddWallGuard(Engine::SceneObject& root) {
    auto& guard = root.CreateChild("CameraWallGuard").AddComponent<Engine::CameraWallGuard>();
    Engine::SceneObject* room = root.Find("Surroundings");
    if (!room) {
        return guard;
    }
    for (const Engine::Collider* collider : room->GetComponentsInChildren<Engine::Collider>(true)) {
        const Engine::MeshRenderer* renderer = collider->GetComponent<Engine::MeshRenderer>();
        if (collider->IsTrigger() || !renderer || !renderer->mesh) {
            continue;
        }
        const Vector3 size = renderer->WorldBounds({}).Size();
        if (std::max({size.x, size.y, size.z}) >= kSmallestWallGuardPiece) {
            guard.AddProp(collider->SceneObject());
        }
    }
    return guard;
}

// The body's solid parts as they stand when the level is built, for the bite camera to look past: a
// capsule as a row of balls along its axis.
void AddBody(Engine::CameraWallGuard& guard, const HumanRecipe::Built& human) {
    for (const auto& part : human.parts) {
        if (!part) {
            continue;
        }
        for (const Engine::Collider* collider : part->GetComponents<Engine::Collider>()) {
            if (collider->IsTrigger()) {
                continue;
            }
            if (const auto* capsule = dynamic_cast<const Engine::CapsuleCollider*>(collider)) {
                const float radius = capsule->WorldRadius();
                const float half = capsule->WorldSegmentLength() * 0.5f;
                const int balls = 1 + static_cast<int>(std::ceil(2.f * half / radius));
                for (int i = 0; i <= balls; ++i) {
                    const float along =
                        -half + 2.f * half * static_cast<float>(i) / static_cast<float>(balls);
                    guard.AddSphere(capsule->WorldCenter() + capsule->WorldAxis() * along, radius);
                }
            } else if (const auto* sphere = dynamic_cast<const Engine::SphereCollider*>(collider)) {
                guard.AddSphere(sphere->WorldCenter(), sphere->WorldRadius());
            } else if (const auto* box = dynamic_cast<const Engine::BoxCollider*>(collider)) {
                guard.AddBox(box->WorldCenter(), part->Transform().Rotation(), box->WorldHalfExtents());
            }
        }
    }
}

// The bite camera's place: the level's, moved round the spot where that would see the skin from behind
// or through the room or the body. The body's pieces are asked only here, as the body stands now; in
// play the camera keeps in front of the room's pieces alone.
void PlaceBiteCamera(Engine::VirtualCamera& bite, const BiteSpot& spot, const Engine::CameraWallGuard& room,
                     const HumanRecipe::Built& human) {
    Engine::SceneObject& bodyObject = bite.SceneObject().CreateChild("BodyInTheWay");
    auto& body = bodyObject.AddComponent<Engine::CameraWallGuard>();
    body.margin = 0.03f; // a clear line of sight is enough: the body does not meet the near plane
    body.minimumDistance = 0.f;
    AddBody(body, human);
    const auto clearWay = [&](const Vector3& from, const Vector3& to) {
        return std::min(room.ClearDistance(from, to), body.ClearDistance(from, to));
    };
    const Engine::Transform& spotPose = spot.SceneObject().Transform();
    Engine::Transform& camera = bite.SceneObject().Transform();
    camera.SetPosition(
        BiteCameraPlacement::Position(spotPose.Position(), spotPose.Up(), camera.Position(), clearWay));
}

void AddHeartEffect(Engine::SceneObject& heartEffect) {
    Engine::ParticleSettings hearts;
    hearts.duration = 1.f;
    hearts.looping = true;
    hearts.startLifetime = 1.2f;
    hearts.startSpeed = 0.08f;
    hearts.startSize = 0.04f;
    hearts.startColor = {1.f, 0.35f, 0.55f, 1.f};
    hearts.endColor = {1.f, 0.6f, 0.75f, 0.f};
    hearts.emissionRate = 6.f;
    hearts.burstCount = 1;
    hearts.gravityModifier = -0.02f;
    hearts.shapeRadius = 0.03f;
    hearts.endSizeFactor = 1.5f;
    hearts.maxParticles = 16;
    hearts.shape = Engine::ParticleShape::Heart;
    auto& particles = heartEffect.CreateChild("Hearts").AddComponent<Engine::ParticleSystem>();
    particles.settings = hearts;
}

// The spot's frame on the part: up out of the skin, forward along the part.
Engine::Quaternion SpotRotation(const Vector3& normal) {
    Vector3 forward = Math::Normalize(Math::ProjectOnPlane(Math::kUp, normal));
    if (forward == Math::kZero) {
        forward = Math::Normalize(Math::ProjectOnPlane(Math::kForward, normal));
    }
    return Math::LookRotation(forward, normal);
}

BiteSpot& AddBiteSpot(Engine::SceneObject& partObject, const LevelData::BiteSpot& data) {
    const HumanRecipe::SkinPoint skin = HumanRecipe::SurfacePoint(data.part, data.along, data.around);
    Engine::SceneObject& object = partObject.CreateChild("BiteSpot");
    object.Transform().SetLocalPosition(skin.position);
    object.Transform().SetLocalRotation(SpotRotation(skin.normal));
    auto& trigger = object.AddComponent<Engine::SphereCollider>();
    trigger.SetRadius(data.radius);
    trigger.SetIsTrigger(true);

    Engine::SceneObject& heartEffect = object.CreateChild("HeartEffect");
    heartEffect.Transform().SetLocalPosition({0.f, 0.08f, 0.f});
    AddHeartEffect(heartEffect);
    // The mosquito sits on the skin: its sphere just touches it.
    Engine::SceneObject& bitePosition = object.CreateChild("BitePosition");
    bitePosition.Transform().SetLocalPosition({0.f, MosquitoRecipe::kRadius, 0.f});

    auto& spot = object.AddComponent<BiteSpot>();
    spot.bitePosition = &bitePosition;
    spot.heartEffect = &heartEffect;
    return spot;
}

Puncher& AddPuncher(Engine::SceneObject& root, Engine::SceneObject& hand, Engine::Rigidbody& handBody,
                    const LevelData::Puncher& data) {
    auto& puncher = hand.AddComponent<Puncher>();
    puncher.puncherRb = &handBody;
    Engine::SceneObject& path = root.CreateChild("PunchPath");
    for (std::size_t i = 0; i < data.path.size(); ++i) {
        Engine::SceneObject& target = path.CreateChild("Target" + std::to_string(i + 1));
        target.Transform().SetLocalPosition(data.path[i]);
        puncher.doPathTargets.emplace_back(&target);
    }
    return puncher;
}

// The clinging triggers are there for the mosquito (and the bite spot): against the body's own parts
// and the room they would only be measured every step.
void IgnoreClingingOverlaps(Engine::Runtime& runtime) {
    Engine::PhysicsWorld& physics = Engine::PhysicsWorld::Of(runtime);
    physics.IgnoreLayerCollision(HumanRecipe::kClingLayer, HumanRecipe::kClingLayer);
    physics.IgnoreLayerCollision(HumanRecipe::kClingLayer, HumanRecipe::kBodyLayer);
    physics.IgnoreLayerCollision(HumanRecipe::kClingLayer, SurroundingsRecipe::kLayer);
}

void BuildLevel(Engine::SceneObject& root, const LevelAssets& assets) {
    const LevelData& data = assets.data;
    IgnoreClingingOverlaps(root.Runtime());
    auto& level = root.AddComponent<Level>();
    level.levelName = data.name;
    SurroundingsRecipe::Build(root, data.surroundings, assets.surroundings, data.light);
    const HumanRecipe::Built human = HumanRecipe::Build(root, data.human, assets.human);
    Player& player = MosquitoRecipe::Build(root, data.mosquito, assets.mosquito, assets.settings.joystick);
    player.enemyMaterials = {assets.human.skin, assets.human.faceSkin};
    level._player = &player;
    Engine::CameraWallGuard& wallGuard = AddWallGuard(root);

    Engine::VirtualCamera& flying =
        AddCamera(root, "FlyingCamera", data.flyingCamera.priority, data.flyingCamera.fieldOfView);
    flying.follow = &player.SceneObject();
    flying.lookAt = &player.SceneObject();
    // Behind the mosquito, turning with it: the stick's left and right are the screen's.
    flying.followOffset = data.flyingCamera.offset;
    flying.lookAtOffset = LevelRecipe::kFlyingCameraLookAhead;
    flying.followSpace = Engine::VirtualCamera::FollowSpace::Heading;
    flying.headingDamping = kFlyingCameraTurnSeconds;
    // A level opens on the mosquito, not on a swing from the last level's finishing view.
    flying.cutOnFirstChoice = true;
    flying.wallGuard = &wallGuard;

    Engine::SceneObject& spotPart = *human.parts[BodyParts::Index(data.biteSpot.part)];
    BiteSpot& spot = AddBiteSpot(spotPart, data.biteSpot);
    player.biteSpot = &spot;
    if (Engine::MeshRenderer* skin = human.skin.Get()) {
        skin->tintOrigin = &spot.SceneObject(); // the bite's tint spreads from the bitten place
    }

    Engine::VirtualCamera& bite =
        AddCamera(root, "BiteCamera", data.biteCamera.priority, data.biteCamera.fieldOfView);
    bite.SceneObject().Transform().SetLocalPosition(data.biteCamera.position);
    PlaceBiteCamera(bite, spot, wallGuard, human);
    bite.lookAt = &spot.SceneObject();
    bite.wallGuard = &wallGuard;

    Engine::VirtualCamera& finished =
        AddCamera(root, "FinishedCamera", data.finishedCamera.priority, data.finishedCamera.fieldOfView);
    finished.SceneObject().Transform().SetLocalPosition(data.finishedCamera.position);
    finished.lookAt = human.parts[BodyParts::Index(data.finishedCamera.lookAt)];
    finished.wallGuard = &wallGuard;
    finished.SceneObject().SetActive(false);

    const std::size_t hand = BodyParts::Index(data.puncher.hand);
    Puncher& puncher = AddPuncher(root, *human.parts[hand], *human.bodies[hand], data.puncher);
    puncher.finishedCamera = &finished.SceneObject();
    puncher.level = &level;
    puncher.pathEnd = &player.SceneObject();
    puncher.ragdoll = human.root;

    spot.flyingCamera = &flying;
    spot.biteCamera = &bite;
    spot.puncher = &puncher;

    if (assets.settings.autopilot) {
        auto& autopilot = root.CreateChild("Autopilot").AddComponent<Autopilot>();
        autopilot.player = &player;
        autopilot.biteSpot = &spot;
        autopilot.joystick = assets.settings.joystick;
        autopilot.level = &level;
        autopilot.timeLimit = assets.settings.levelTimeLimit;
    }
}

} // namespace

Engine::ObjectTemplate LevelRecipe::Make(LevelData data, LevelRecipeSettings settings) {
    auto assets = std::make_shared<LevelAssets>();
    assets->human = HumanRecipe::Materials::Create(data.human);
    assets->mosquito = MosquitoRecipe::Materials::Create();
    assets->surroundings = SurroundingsRecipe::CreateMaterials(data.surroundings);
    assets->data = std::move(data);
    assets->settings = std::move(settings);
    std::string name = assets->data.name.empty() ? assets->data.file : assets->data.name;
    return Engine::ObjectTemplate(std::move(name),
                                  [assets](Engine::SceneObject& root) { BuildLevel(root, *assets); });
}
