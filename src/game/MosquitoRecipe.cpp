/*
 * Assembles the mosquito's object tree and hands its pieces to a Player. Build starts with the
 * physics and the Animator, because both wings take the Animator's address, then adds the model,
 * the bite effect and two helper objects, and wires the Player last, when everything it refers to
 * exists. The meshes are fetched once per build and passed down to the pieces. Without them the
 * same tree is built with bare objects in the model, so the Player gets the same hip and effects
 * either way.
 */
#include "game/MosquitoRecipe.h"

#include "game/MosquitoBodyMesh.h"
#include "game/Player.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Animator.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Renderer.h"
#include "platform/render/WingFlap.h"
#include "platform/ui/VirtualJoystick.h"

namespace {

using Engine::Vector3;
namespace Math = Engine::Math;

/// An object of the model at `position`, drawn with `mesh` when there is one (a renderer that draws
/// nothing gets no meshes, and the object is only a place in the model).
Engine::SceneObject& AddPiece(Engine::SceneObject& parent, std::string name, const Vector3& position,
                              std::shared_ptr<const Engine::Mesh> mesh,
                              std::shared_ptr<Engine::Material> material) {
    // When `mesh` is null the material goes unused as well and the object gets no MeshRenderer, so
    // a caller that wants to adjust the renderer must look it up and allow for null, as Build does
    // for the eyes.
    Engine::SceneObject& object = parent.CreateChild(std::move(name));
    object.Transform().SetLocalPosition(position);
    if (mesh) {
        auto& renderer = object.AddComponent<Engine::MeshRenderer>();
        renderer.mesh = std::move(mesh);
        renderer.SetSharedMaterial(std::move(material));
    }
    return object;
}

// Each wing is two objects: the hinge carries the WingFlap, and the blade below it carries the
// fixed half turn of the left side, so the two rotations stay on separate transforms. `x` mirrors
// the hinge: the left one sits at X = −0.009, the right one at +0.009. `meshes` may be null.
void AddWing(Engine::SceneObject& model, Engine::Animator& animator, bool left,
             const MosquitoBodyMesh::Meshes* meshes, const std::shared_ptr<Engine::Material>& material) {
    const float x = left ? -1.f : 1.f;
    Engine::SceneObject& hinge = model.CreateChild(left ? "LeftWing" : "RightWing");
    hinge.Transform().SetLocalPosition(
        {x * MosquitoBodyMesh::kWingHingeX, MosquitoBodyMesh::kWingHingeY, 0.f});
    Engine::SceneObject& blade =
        AddPiece(hinge, "Blade", Math::kZero, meshes ? meshes->wing : nullptr, material);
    // The blade is made for the right side; half a turn about the body's long axis mirrors the flat
    // sheet onto the left.
    if (left) {
        blade.Transform().SetLocalEulerAngles({0.f, 0.f, 180.f});
    }
    // The left axis is +Z and the right one −Z. A turn by the same positive angle then lowers both
    // blades, the right one reaching out along +X and the left one along −X.
    auto& flap = hinge.AddComponent<Engine::WingFlap>();
    flap.animator = &animator;
    // Has to match a state name that Build adds to the Animator; "Bite" and "Suck" are left out,
    // so the wings beat only in flight.
    flap.flapStates = {"Fly"};
    // Mirrored hinges, so that both wings go up together.
    flap.axis = {0.f, 0.f, -x};
    flap.amplitude = 35.f;
    flap.frequency = 12.f;
}

/// The shared meshes when the scene's renderer draws meshes; null for one that draws nothing (headless
/// runs, where making them would only cost time) and when they could not be made (logged).
std::shared_ptr<const MosquitoBodyMesh::Meshes> DrawnMeshes(Engine::SceneObject& root) {
    // Only a renderer that exists and declines meshes skips the work; a runtime with no Renderer
    // system at all goes on to make them.
    if (const auto* renderer = root.Runtime().GetSystem<Engine::Renderer>();
        renderer && !renderer->DrawsMeshes()) {
        return nullptr;
    }
    std::string error;
    std::shared_ptr<const MosquitoBodyMesh::Meshes> meshes = MosquitoBodyMesh::Shared(&error);
    // A failed build is not fatal: the null is returned after logging, and the mosquito is
    // assembled without its drawn model but can still fly and bite.
    if (!meshes) {
        root.Runtime().Log().Error("the mosquito's meshes could not be made: " + error);
    }
    return meshes;
}

Engine::ParticleSystem& AddParticles(Engine::SceneObject& parent, std::string name,
                                     const Engine::ParticleSettings& settings) {
    Engine::SceneObject& object = parent.CreateChild(std::move(name));
    auto& particles = object.AddComponent<Engine::ParticleSystem>();
    particles.settings = settings;
    // The effect waits for Player::StartSucking, which plays the particle systems that
    // Player::Awake collected under the bite effect.
    particles.playOnAwake = false;
    return particles;
}

// Both systems are children of `biteEffect`, because the Player finds them by searching below that
// object. Their end colours have alpha 0, so particles fade out instead of vanishing abruptly.
void AddBiteEffect(Engine::SceneObject& biteEffect) {
    Engine::ParticleSettings drops;
    drops.duration = 1.f;
    drops.startLifetime = 0.6f;
    drops.startSpeed = 0.15f;
    drops.startSize = 0.012f;
    drops.startColor = {0.75f, 0.05f, 0.08f, 1.f};
    drops.endColor = {0.5f, 0.f, 0.f, 0.f};
    // 20 drops a second living 0.6 s make about 12 alive at once, half of the cap of 24; raising
    // the rate or the lifetime needs the cap checked too.
    drops.emissionRate = 20.f;
    drops.gravityModifier = 0.3f;
    drops.shapeRadius = 0.01f;
    drops.maxParticles = 24;
    AddParticles(biteEffect, "Drops", drops);

    Engine::ParticleSettings sparkles;
    sparkles.duration = 1.f;
    sparkles.startLifetime = 0.5f;
    sparkles.startSpeed = 0.25f;
    sparkles.startSize = 0.02f;
    sparkles.startColor = {1.f, 0.9f, 0.95f, 1.f};
    sparkles.endColor = {1.f, 0.4f, 0.6f, 0.f};
    // 8 a second for 0.5 s keeps about 4 sparkles alive, below the cap of 12.
    sparkles.emissionRate = 8.f;
    sparkles.shapeRadius = 0.02f;
    sparkles.endSizeFactor = 0.3f;
    sparkles.maxParticles = 12;
    AddParticles(biteEffect, "Sparkles", sparkles);
}

} // namespace

// The belly and wing colours have alpha below 1 (0.9 and 0.4) and so need the transparent shader;
// the body and eyes are opaque. Each call makes a new set, which the caller may pass to several
// builds.
MosquitoRecipe::Materials MosquitoRecipe::Materials::Create() {
    Materials materials;
    materials.body = Engine::Material::Create("MosquitoBody", {0.18f, 0.17f, 0.16f, 1.f});
    materials.eye = Engine::Material::Create("MosquitoEye", {0.09f, 0.05f, 0.06f, 1.f});
    materials.belly =
        Engine::Material::Create("MosquitoBelly", {0.55f, 0.12f, 0.12f, 0.9f}, Engine::Shader::Transparent);
    materials.wing =
        Engine::Material::Create("MosquitoWing", {0.62f, 0.66f, 0.76f, 0.4f}, Engine::Shader::Transparent);
    materials.marker = Engine::Material::Create("DebugMarker", {1.f, 0.9f, 0.1f, 1.f}, Engine::Shader::Unlit);
    return materials;
}

Player& MosquitoRecipe::Build(Engine::SceneObject& parent, const LevelData::Mosquito& data,
                              const Materials& materials, Engine::Ref<Engine::VirtualJoystick> joystick) {
    Engine::SceneObject& root = parent.CreateChild("Mosquito");
    root.Transform().SetPosition(data.position);
    root.Transform().SetRotation(Math::Euler(data.rotation));

    auto& body = root.AddComponent<Engine::Rigidbody>();
    body.SetMass(0.1f);
    body.SetUseGravity(false);
    body.SetDrag(0.f);
    body.SetAngularDrag(0.f);
    body.SetSleepThreshold(0.f); // its velocity is set every frame: it must never fall asleep
    // Contacts must not spin the body, since the Player writes the rotation to the transform
    // itself. When a bite begins, the Player replaces this with FreezeAll.
    body.SetConstraints(Engine::RigidbodyConstraints::FreezeRotation);
    auto& sphere = root.AddComponent<Engine::SphereCollider>();
    sphere.SetRadius(kRadius);

    auto& animator = root.AddComponent<Engine::Animator>();
    animator.AddState("Fly");
    animator.AddState("Bite");
    animator.AddState("Suck");
    animator.AddTransition("Fly", "Bite", "Bite");
    // The 1 s equals the Player's approach time (`kApproachSeconds`), so "Suck" begins about when
    // the mosquito arrives on the spot; change the two together.
    animator.AddTransitionAfter("Bite", "Suck", 1.f);

    Engine::SceneObject& model = root.CreateChild("Model");
    // This local owner keeps the set alive while AddWing reads it through a raw pointer; each
    // renderer then holds its own share of its mesh.
    const std::shared_ptr<const MosquitoBodyMesh::Meshes> meshes = DrawnMeshes(root);
    AddPiece(model, "Body", Math::kZero, meshes ? meshes->body : nullptr, materials.body);
    Engine::SceneObject& eyes =
        AddPiece(model, "Eyes", Math::kZero, meshes ? meshes->eyes : nullptr, materials.eye);
    // The eyes lie within the head's own shadow.
    if (auto* drawn = eyes.GetComponent<Engine::MeshRenderer>()) {
        drawn->castShadows = false;
    }
    // The Player's sucking sequence scales this object. With the abdomen as its child at the local
    // origin, the swelling grows from the hip and leaves the thorax and wings at their size.
    Engine::SceneObject& hip = model.CreateChild("HipRig");
    hip.Transform().SetLocalPosition({0.f, 0.f, MosquitoBodyMesh::kHipZ});
    AddPiece(hip, "Abdomen", Math::kZero, meshes ? meshes->abdomen : nullptr, materials.belly);
    AddWing(model, animator, true, meshes.get(), materials.wing);
    AddWing(model, animator, false, meshes.get(), materials.wing);

    Engine::SceneObject& biteEffect = root.CreateChild("BiteEffect");
    // The drops come from where the proboscis pierces the skin.
    biteEffect.Transform().SetLocalPosition(
        {0.f, MosquitoBodyMesh::kProboscisTipY, MosquitoBodyMesh::kProboscisTipZ});
    AddBiteEffect(biteEffect);

    // The helpers the Player moves in world space live beside the mosquito, not under it.
    Engine::SceneObject& debugCube = parent.CreateChild("PositionDebugCube");
    debugCube.Transform().SetLocalScale(Vector3(0.01f));
    // Disabling the renderer hides the cube but leaves its object active, so the Player can go on
    // moving it.
    Engine::MeshRenderer::AddPrimitive(debugCube, Engine::PrimitiveType::Cube, materials.marker)
        .SetEnabled(false);
    Engine::SceneObject& directionTarget = parent.CreateChild("DirectionTarget");

    // `biteSpot` and `enemyMaterials` are still unset on return. Until two skin materials are
    // given, the Player's sucking sequence does not run, and without the spot its end cannot call
    // Dead().
    auto& player = root.AddComponent<Player>();
    player.joystick = joystick;
    player.rb = &body;
    player.sphereCollider = &sphere;
    player.moveSpeed = data.moveSpeed;
    player.rotationSpeed = data.rotationSpeed;
    player.altitudeSpeed = data.altitudeSpeed;
    player.directionTarget = &directionTarget;
    player.hipRig = &hip;
    player.positionDebugCube = &debugCube;
    player.mosquitoAnimator = &animator;
    player.biteEffect = &biteEffect;
    return player;
}
