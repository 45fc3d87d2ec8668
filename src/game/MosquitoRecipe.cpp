/*
 * Assembles the mosquito from primitives and hands its Player the parts it drives. Build creates
 * the physics body and the Animator first, because the wings need a reference to the Animator,
 * then the model, the bite effect and the helper objects, and last the Player that is wired to
 * them. The small Add functions each build one piece under a given parent. Materials come in from
 * the caller, so several mosquitoes can share one set.
 */
#include "game/MosquitoRecipe.h"

#include "game/Player.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Animator.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/WingFlap.h"
#include "platform/ui/VirtualJoystick.h"

namespace {

using Engine::Vector3;
namespace Math = Engine::Math;

// The scale sits on the shape's own object, so anything parented to it would be stretched too.
// Moving parts therefore hang from a separate unscaled object, as the wing blades and the abdomen
// do.
Engine::SceneObject& AddShape(Engine::SceneObject& parent, std::string name, Engine::PrimitiveType type,
                              const Vector3& position, const Vector3& euler, const Vector3& scale,
                              std::shared_ptr<Engine::Material> material) {
    Engine::SceneObject& object = parent.CreateChild(std::move(name));
    object.Transform().SetLocalPosition(position);
    object.Transform().SetLocalEulerAngles(euler);
    object.Transform().SetLocalScale(scale);
    Engine::MeshRenderer::AddPrimitive(object, type, std::move(material));
    return object;
}

void AddLegs(Engine::SceneObject& model, const std::shared_ptr<Engine::Material>& material) {
    static constexpr float kRows[] = {0.018f, 0.f, -0.018f};
    static constexpr const char* kNames[] = {"Front", "Middle", "Hind"};
    for (int side = 0; side < 2; ++side) {
        const float x = side == 0 ? -1.f : 1.f;
        for (int row = 0; row < 3; ++row) {
            std::string name = std::string(side == 0 ? "LeftLeg" : "RightLeg") + kNames[row];
            // The sign in x mirrors the two sides. On the right, x = 1 turns the cylinder by +35
            // degrees about z, which tips its upper end towards the body and its foot outwards; on
            // the left, -35 degrees does the opposite.
            AddShape(model, std::move(name), Engine::PrimitiveType::Cylinder, {x * 0.03f, -0.03f, kRows[row]},
                     {0.f, 0.f, x * 35.f}, {0.004f, 0.03f, 0.004f}, material);
        }
    }
}

// The hinge carries the flapping and the blade hangs from it. The blade is moved out by 0.04, half
// its x scale of 0.08, so that it swings from its root and not about its middle.
void AddWing(Engine::SceneObject& model, Engine::Animator& animator, bool left,
             const std::shared_ptr<Engine::Material>& material) {
    const float x = left ? -1.f : 1.f;
    Engine::SceneObject& hinge = model.CreateChild(left ? "LeftWing" : "RightWing");
    hinge.Transform().SetLocalPosition({x * 0.012f, 0.025f, 0.f});
    AddShape(hinge, "Blade", Engine::PrimitiveType::Sphere, {x * 0.04f, 0.f, -0.01f}, {0.f, x * 10.f, 0.f},
             {0.08f, 0.004f, 0.028f}, material);
    auto& flap = hinge.AddComponent<Engine::WingFlap>();
    flap.animator = &animator;
    // Must match the name of the flying state that Build adds to the Animator.
    flap.flapStates = {"Fly"};
    // Mirrored hinges, so that both wings go up together.
    flap.axis = {0.f, 0.f, -x};
    flap.amplitude = 35.f;
    flap.frequency = 12.f;
}

Engine::ParticleSystem& AddParticles(Engine::SceneObject& parent, std::string name,
                                     const Engine::ParticleSettings& settings) {
    Engine::SceneObject& object = parent.CreateChild(std::move(name));
    auto& particles = object.AddComponent<Engine::ParticleSystem>();
    particles.settings = settings;
    // The effect must stay quiet in flight; the Player starts it once the mosquito has landed on
    // the bite position.
    particles.playOnAwake = false;
    return particles;
}

void AddBiteEffect(Engine::SceneObject& biteEffect) {
    Engine::ParticleSettings drops;
    drops.duration = 1.f;
    drops.startLifetime = 0.6f;
    drops.startSpeed = 0.15f;
    drops.startSize = 0.012f;
    drops.startColor = {0.75f, 0.05f, 0.08f, 1.f};
    drops.endColor = {0.5f, 0.f, 0.f, 0.f};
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
    sparkles.emissionRate = 8.f;
    sparkles.shapeRadius = 0.02f;
    sparkles.endSizeFactor = 0.3f;
    sparkles.maxParticles = 12;
    AddParticles(biteEffect, "Sparkles", sparkles);
}

} // namespace

MosquitoRecipe::Materials MosquitoRecipe::Materials::Create() {
    Materials materials;
    materials.body = Engine::Material::Create("MosquitoBody", {0.18f, 0.17f, 0.16f, 1.f});
    // Belly and wing have an alpha below 1 and so take the transparent shader; the body is opaque
    // and does without it.
    materials.belly =
        Engine::Material::Create("MosquitoBelly", {0.55f, 0.12f, 0.12f, 0.9f}, Engine::Shader::Transparent);
    materials.wing =
        Engine::Material::Create("MosquitoWing", {0.85f, 0.9f, 1.f, 0.35f}, Engine::Shader::Transparent);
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
    // Without drag the body keeps exactly the velocity the Player gave it until the next frame
    // sets a new one.
    body.SetDrag(0.f);
    body.SetAngularDrag(0.f);
    body.SetSleepThreshold(0.f); // its velocity is set every frame: it must never fall asleep
    // Contacts must not spin the body, since the Player writes the rotation straight to the
    // transform.
    body.SetConstraints(Engine::RigidbodyConstraints::FreezeRotation);
    auto& sphere = root.AddComponent<Engine::SphereCollider>();
    // LevelRecipe lifts the bite position off the skin by this same radius, so both have to use
    // the one constant.
    sphere.SetRadius(kRadius);

    auto& animator = root.AddComponent<Engine::Animator>();
    animator.AddState("Fly");
    animator.AddState("Bite");
    animator.AddState("Suck");
    animator.AddTransition("Fly", "Bite", "Bite");
    // The one second equals the Player's approach time, so that "Suck" takes over about when the
    // mosquito reaches the skin.
    animator.AddTransitionAfter("Bite", "Suck", 1.f);

    Engine::SceneObject& model = root.CreateChild("Model");
    AddShape(model, "Thorax", Engine::PrimitiveType::Sphere, {0.f, 0.f, 0.f}, {0.f, 0.f, 0.f},
             {0.04f, 0.04f, 0.05f}, materials.body);
    AddShape(model, "Head", Engine::PrimitiveType::Sphere, {0.f, 0.005f, 0.035f}, {0.f, 0.f, 0.f},
             Vector3(0.03f), materials.body);
    // The cylinder is long in y. Turning it 100 degrees about x lays it forward and tips it 10
    // degrees below the horizontal.
    AddShape(model, "Proboscis", Engine::PrimitiveType::Cylinder, {0.f, -0.008f, 0.07f}, {100.f, 0.f, 0.f},
             {0.006f, 0.025f, 0.006f}, materials.body);
    // An unscaled pivot at the rear of the thorax. The Player scales this object, so the abdomen
    // swells and moves back from the pivot while the rest of the model keeps its size.
    Engine::SceneObject& hip = model.CreateChild("HipRig");
    hip.Transform().SetLocalPosition({0.f, 0.f, -0.025f});
    AddShape(hip, "Abdomen", Engine::PrimitiveType::Capsule, {0.f, 0.f, -0.035f}, {80.f, 0.f, 0.f},
             {0.03f, 0.035f, 0.03f}, materials.belly);
    AddLegs(model, materials.body);
    AddWing(model, animator, true, materials.wing);
    AddWing(model, animator, false, materials.wing);

    Engine::SceneObject& biteEffect = root.CreateChild("BiteEffect");
    biteEffect.Transform().SetLocalPosition({0.f, -0.015f, 0.1f});
    AddBiteEffect(biteEffect);

    // The helpers the Player moves in world space live beside the mosquito, not under it.
    Engine::SceneObject& debugCube = parent.CreateChild("PositionDebugCube");
    debugCube.Transform().SetLocalScale(Vector3(0.01f));
    // The cube follows the contact point but stays undrawn until its renderer is enabled.
    Engine::MeshRenderer::AddPrimitive(debugCube, Engine::PrimitiveType::Cube, materials.marker)
        .SetEnabled(false);
    Engine::SceneObject& directionTarget = parent.CreateChild("DirectionTarget");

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
