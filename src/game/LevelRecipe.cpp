/*
 * Turns level data into a template in two stages. Make creates the materials and surroundings
 * once, keeps them with the data and settings in one shared LevelAssets, and returns a template
 * whose callback runs BuildLevel on each new root. BuildLevel builds the room, the human and the
 * mosquito first, because the cameras, the bite spot and the puncher hang on them or point at
 * them. The links between those later pieces are filled in once both ends exist.
 */
#include "game/LevelRecipe.h"

#include "game/Autopilot.h"
#include "game/BiteSpot.h"
#include "game/CameraGuardRecipe.h"
#include "game/HumanRecipe.h"
#include "game/Level.h"
#include "game/MosquitoRecipe.h"
#include "game/Player.h"
#include "game/Puncher.h"
#include "game/SurroundingsRecipe.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/CameraWallGuard.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/VirtualCamera.h"
#include "platform/ui/VirtualJoystick.h"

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
    SurroundingsRecipe::Assets surroundings;
};

// How long the flying camera takes to swing round behind a turning mosquito (its heading damping):
// smooth enough not to jolt on every stick movement, quick enough that a turn shows at once.
constexpr float kFlyingCameraTurnSeconds = 0.35f;

// Sets only what the cameras have in common. What the camera follows or looks at, its place and
// its wall guard are left for the caller to set on the returned component.
Engine::VirtualCamera& AddCamera(Engine::SceneObject& root, std::string name, int priority,
                                 float fieldOfView) {
    Engine::SceneObject& object = root.CreateChild(std::move(name));
    auto& camera = object.AddComponent<Engine::VirtualCamera>();
    camera.priority = priority;
    camera.fieldOfView = fieldOfView;
    return camera;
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
    // Six hearts a second, each living 1.2 seconds, keep about seven alive at once, so with the
    // burst of one the count stays well under the cap of 16.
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
    // World up has no part left in the skin's plane when the normal is vertical, so forward takes
    // its place. A normal of (1, 0, 0) gives a forward of (0, 1, 0); a normal of (0, 1, 0) falls
    // through to (0, 0, 1).
    if (forward == Math::kZero) {
        forward = Math::Normalize(Math::ProjectOnPlane(Math::kForward, normal));
    }
    return Math::LookRotation(forward, normal);
}

// The spot is a child of the body part, so it moves with the ragdoll. Its cameras and puncher are
// not set here; BuildLevel adds them once they exist.
BiteSpot& AddBiteSpot(Engine::SceneObject& partObject, const LevelData::BiteSpot& data) {
    const HumanRecipe::SkinPoint skin = HumanRecipe::SurfacePoint(data.part, data.along, data.around);
    Engine::SceneObject& object = partObject.CreateChild("BiteSpot");
    object.Transform().SetLocalPosition(skin.position);
    object.Transform().SetLocalRotation(SpotRotation(skin.normal));
    auto& trigger = object.AddComponent<Engine::SphereCollider>();
    trigger.SetRadius(data.radius);
    trigger.SetIsTrigger(true);

    Engine::SceneObject& heartEffect = object.CreateChild("HeartEffect");
    // Measured in the spot's own frame, where +Y is the skin's normal, so the hearts start 0.08
    // off the skin whichever way the part faces.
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
    // The targets hang under the level's root and not under the hand, so they stay in place while
    // the hand travels along them. Their order is that of the data's path.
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
    // These pairs belong to the runtime's physics world, not to one level, so each build sets the
    // same three again.
    Engine::PhysicsWorld& physics = Engine::PhysicsWorld::Of(runtime);
    physics.IgnoreLayerCollision(HumanRecipe::kClingLayer, HumanRecipe::kClingLayer);
    physics.IgnoreLayerCollision(HumanRecipe::kClingLayer, HumanRecipe::kBodyLayer);
    physics.IgnoreLayerCollision(HumanRecipe::kClingLayer, SurroundingsRecipe::kLayer);
}

void BuildLevel(Engine::SceneObject& root, LevelAssets& assets) {
    const LevelData& data = assets.data;
    IgnoreClingingOverlaps(root.Runtime());
    // The Level must sit on the root itself: Main looks for it there after instantiating the
    // template and throws if it is missing.
    auto& level = root.AddComponent<Level>();
    level.levelName = data.name;
    SurroundingsRecipe::Build(root, data.surroundings, assets.surroundings, data.light);
    const HumanRecipe::Built human = HumanRecipe::Build(root, data.human, assets.human);
    Player& player = MosquitoRecipe::Build(root, data.mosquito, assets.mosquito, assets.settings.joystick);
    player.enemyMaterials = {assets.human.skin, assets.human.faceSkin};
    level._player = &player;
    Engine::CameraWallGuard& wallGuard = CameraGuardRecipe::BuildRoomGuard(root);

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

    // The data must name a part that the human build has made, since its entry is dereferenced
    // here.
    Engine::SceneObject& spotPart = *human.parts[BodyParts::Index(data.biteSpot.part)];
    BiteSpot& spot = AddBiteSpot(spotPart, data.biteSpot);
    player.biteSpot = &spot;
    if (Engine::MeshRenderer* skin = human.skin.Get()) {
        skin->tintOrigin = &spot.SceneObject(); // the bite's tint spreads from the bitten place
    }

    Engine::VirtualCamera& bite =
        AddCamera(root, "BiteCamera", data.biteCamera.priority, data.biteCamera.fieldOfView);
    bite.SceneObject().Transform().SetLocalPosition(data.biteCamera.position);
    // Comes after the data's position is set and the spot is on its part, because it may move the
    // camera round the spot from there.
    CameraGuardRecipe::PlaceBiteCamera(bite, spot.SceneObject(), wallGuard, human);
    bite.lookAt = &spot.SceneObject();
    bite.wallGuard = &wallGuard;

    Engine::VirtualCamera& finished =
        AddCamera(root, "FinishedCamera", data.finishedCamera.priority, data.finishedCamera.fieldOfView);
    finished.SceneObject().Transform().SetLocalPosition(data.finishedCamera.position);
    finished.lookAt = human.parts[BodyParts::Index(data.finishedCamera.lookAt)];
    finished.wallGuard = &wallGuard;
    finished.SceneObject().SetActive(false);

    // Parts and bodies share one index, so the same number gives the hand's object and its
    // rigidbody.
    const std::size_t hand = BodyParts::Index(data.puncher.hand);
    Puncher& puncher = AddPuncher(root, *human.parts[hand], *human.bodies[hand], data.puncher);
    puncher.finishedCamera = &finished.SceneObject();
    puncher.level = &level;
    // The mosquito's own object and not a copy of its position, so the end of the path moves with
    // it.
    puncher.pathEnd = &player.SceneObject();
    puncher.ragdoll = human.root;

    // The bite camera needs a placed spot and the spot needs the bite camera, so the spot's links
    // are closed last.
    spot.flyingCamera = &flying;
    spot.biteCamera = &bite;
    spot.puncher = &puncher;

    if (assets.settings.autopilot) {
        auto& autopilot = root.CreateChild("Autopilot").AddComponent<Autopilot>();
        autopilot.player = &player;
        autopilot.biteSpot = &spot;
        // The same joystick that the mosquito was built with, so the autopilot's steering reaches
        // the player the way a finger's would.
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
    assets->surroundings = SurroundingsRecipe::CreateAssets(data.surroundings);
    // Moved only after the materials and surroundings are made, since those calls still read from
    // data.
    assets->data = std::move(data);
    assets->settings = std::move(settings);
    // The level's name wins, and the file stands in when it is empty. Read from assets, as data
    // has been moved from by now.
    std::string name = assets->data.name.empty() ? assets->data.file : assets->data.name;
    // The callback holds its own shared pointer, so the assets live as long as the template or a
    // copy of it can still build a level.
    return Engine::ObjectTemplate(std::move(name),
                                  [assets](Engine::SceneObject& root) { BuildLevel(root, *assets); });
}
