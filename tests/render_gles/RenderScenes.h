/*
 * Fills a Runtime that the caller owns with a ready scene, built in code rather than loaded. Both
 * builders create a camera tagged MainCamera, a light and primitive meshes, and the caller then
 * renders frames itself. The small scene hands back pointers to its parts so that a caller can
 * move or inspect them, while the large one returns nothing and grows with a count. Object and
 * material names carry no uniqueness: several objects may have the same one.
 */
#pragma once

// Scenes shared by the GL renderer's tests and its benchmark.

#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"

#include <memory>

namespace RenderScenes {

// Plain pointers that own nothing. The objects live in the scene of the Runtime passed to the
// builder, so the struct must not be used after that Runtime, or the object concerned, is gone.
struct CubeOnPlane {
    Engine::Camera* camera = nullptr;
    Engine::Light* light = nullptr;
    Engine::SceneObject* cube = nullptr;
    Engine::SceneObject* plane = nullptr;
    /// The direction the light travels.
    Engine::Vector3 lightDirection{0.f, -1.f, 0.f};
};

/// A lit red unit cube standing on a grey 10 × 10 plane, seen from above and in front, with a
/// directional light from above that throws the cube's shadow towards +X.
inline CubeOnPlane BuildCubeOnPlane(Engine::Runtime& runtime) {
    CubeOnPlane scene;
    auto& cameraObject = runtime.Scene().CreateObject("Main Camera");
    cameraObject.SetTag("MainCamera");
    scene.camera = &cameraObject.AddComponent<Engine::Camera>();
    scene.camera->clearColor = {0.1f, 0.1f, 0.15f, 1.f};
    // The position is set before LookAt, because the turn towards the origin depends on where the
    // camera stands. From (0, 4, -6) the origin is about 7.2 units away.
    cameraObject.Transform().SetPosition({0.f, 4.f, -6.f});
    cameraObject.Transform().LookAt({0.f, 0.f, 0.f});

    auto& lightObject = runtime.Scene().CreateObject("Sun");
    scene.light = &lightObject.AddComponent<Engine::Light>();
    // Kept in the result as well as given to the light, so that callers can work out where a
    // shadow falls. For each unit of height the light moves 0.5 along X and 0.25 along Z, so the
    // cube's top edge at x = 0.5, y = 1 casts its shadow at x = 1 on the floor.
    scene.lightDirection = Engine::Math::Normalize(Engine::Vector3{1.f, -2.f, 0.5f});
    lightObject.Transform().SetForward(scene.lightDirection);

    auto& plane = runtime.Scene().CreateObject("Floor");
    Engine::MeshRenderer::AddPrimitive(plane, Engine::PrimitiveType::Plane,
                                       Engine::Material::Create("Floor", {0.7f, 0.7f, 0.7f, 1.f}));
    scene.plane = &plane;

    auto& cube = runtime.Scene().CreateObject("Cube");
    // Half the cube's height, so its underside rests at y = 0, level with the plane, and the
    // shadow starts at the cube's foot.
    cube.Transform().SetPosition({0.f, 0.5f, 0.f});
    Engine::MeshRenderer::AddPrimitive(cube, Engine::PrimitiveType::Cube,
                                       Engine::Material::Create("Red", {0.9f, 0.1f, 0.1f, 1.f}));
    scene.cube = &cube;
    return scene;
}

/// Roughly what a level shows: a room (floor, walls, furniture), a human figure of capsules and spheres,
/// a mosquito with translucent wings, a particle effect; `props` extra boxes scattered around. Materials
/// are shared as a level's would be.
inline void BuildLevelLike(Engine::Runtime& runtime, int props) {
    using Engine::MeshRenderer;
    using Engine::PrimitiveType;
    auto& cameraObject = runtime.Scene().CreateObject("Main Camera");
    cameraObject.SetTag("MainCamera");
    auto& camera = cameraObject.AddComponent<Engine::Camera>();
    camera.fieldOfView = 50.f;
    // The camera stands between the side walls, which run from z = -5 to 5, and looks towards the
    // back wall. There is no wall behind it.
    cameraObject.Transform().SetPosition({0.f, 2.2f, -4.f});
    cameraObject.Transform().LookAt({0.f, 1.f, 0.f});
    auto& sun = runtime.Scene().CreateObject("Sun");
    sun.AddComponent<Engine::Light>();
    sun.Transform().SetForward(Engine::Math::Normalize(Engine::Vector3{0.4f, -1.f, 0.3f}));

    const auto wall = Engine::Material::Create("Wall", {0.85f, 0.8f, 0.72f, 1.f});
    const auto wood = Engine::Material::Create("Wood", {0.55f, 0.36f, 0.2f, 1.f});
    const auto skin = Engine::Material::Create("Skin", {0.96f, 0.76f, 0.62f, 1.f});
    const auto shirt = Engine::Material::Create("Shirt", {0.2f, 0.4f, 0.8f, 1.f});
    const auto trousers = Engine::Material::Create("Trousers", {0.15f, 0.15f, 0.2f, 1.f});
    const auto body = Engine::Material::Create("Mosquito", {0.15f, 0.12f, 0.1f, 1.f});
    // The one material created with the Transparent shader. Its alpha of 0.35 lets what is behind
    // the wings show through, and both wings share it.
    const auto wing =
        Engine::Material::Create("Wing", {0.85f, 0.9f, 1.f, 0.35f}, Engine::Shader::Transparent);

    // Sets position and scale only, so objects keep their default rotation. The material is passed
    // as a shared pointer, which lets many objects refer to one material instead of each making
    // its own.
    const auto place = [&](const char* name, PrimitiveType type,
                           const std::shared_ptr<Engine::Material>& material, Engine::Vector3 position,
                           Engine::Vector3 scale) {
        auto& object = runtime.Scene().CreateObject(name);
        object.Transform().SetPosition(position);
        object.Transform().SetLocalScale(scale);
        MeshRenderer::AddPrimitive(object, type, material);
        return &object;
    };
    place("Floor", PrimitiveType::Plane, wood, {0.f, 0.f, 0.f}, {1.f, 1.f, 1.f});
    // The walls are 4 high with their centre at y = 2, so they span 0 to 4 and stand on the floor.
    // Their centres at 5 units put them along the edges of the 10 × 10 plane.
    place("Back wall", PrimitiveType::Cube, wall, {0.f, 2.f, 5.f}, {10.f, 4.f, 0.2f});
    place("Left wall", PrimitiveType::Cube, wall, {-5.f, 2.f, 0.f}, {0.2f, 4.f, 10.f});
    place("Right wall", PrimitiveType::Cube, wall, {5.f, 2.f, 0.f}, {0.2f, 4.f, 10.f});
    // Half a unit high and centred at 0.25, so its top is at y = 0.5, below the figure's parts.
    place("Bed", PrimitiveType::Cube, wood, {0.f, 0.25f, 1.5f}, {2.f, 0.5f, 3.f});
    // The human, lying on the bed: torso, head, limbs.
    place("Torso", PrimitiveType::Capsule, shirt, {0.f, 0.8f, 1.2f}, {0.5f, 0.45f, 0.3f});
    place("Head", PrimitiveType::Sphere, skin, {0.f, 0.8f, 0.5f}, {0.35f, 0.35f, 0.35f});
    // Mirrors the limbs about x = 0: the arms land at x = -0.4 and 0.4, the legs at -0.15 and
    // 0.15.
    for (const float side : {-1.f, 1.f}) {
        place("Arm", PrimitiveType::Capsule, skin, {side * 0.4f, 0.75f, 1.2f}, {0.12f, 0.35f, 0.12f});
        place("Leg", PrimitiveType::Capsule, trousers, {side * 0.15f, 0.7f, 2.2f}, {0.16f, 0.5f, 0.16f});
    }
    // The mosquito: body, head and two wings.
    place("Mosquito", PrimitiveType::Capsule, body, {0.3f, 1.4f, 0.8f}, {0.05f, 0.08f, 0.05f});
    place("Mosquito head", PrimitiveType::Sphere, body, {0.3f, 1.48f, 0.8f}, {0.05f, 0.05f, 0.05f});
    place("Wing L", PrimitiveType::Quad, wing, {0.24f, 1.45f, 0.8f}, {0.12f, 0.04f, 1.f});
    place("Wing R", PrimitiveType::Quad, wing, {0.36f, 1.45f, 0.8f}, {0.12f, 0.04f, 1.f});
    // Props fill an 8 × 8 grid one unit apart, X first. Index 10 gives column 2 and row 1, so x =
    // -2 and z = -2. From index 64 on the positions repeat, so further props overlap earlier ones.
    // A count of zero or less adds none.
    for (int i = 0; i < props; ++i) {
        const float x = -4.f + static_cast<float>(i % 8);
        const float z = -3.f + static_cast<float>((i / 8) % 8);
        // Shape and material follow different cycles, so the mix repeats every six props: index 0
        // is a cylinder in wall material, index 3 a cylinder in wood, index 1 a cube in wood.
        place("Prop", i % 3 == 0 ? PrimitiveType::Cylinder : PrimitiveType::Cube, i % 2 ? wood : wall,
              {x, 0.25f, z}, {0.4f, 0.5f, 0.4f});
    }
    auto& hearts = runtime.Scene().CreateObject("Hearts");
    hearts.Transform().SetPosition({0.f, 1.2f, 0.5f});
    auto& particles = hearts.AddComponent<Engine::ParticleSystem>();
    particles.settings.startColor = {1.f, 0.3f, 0.4f, 1.f};
    // Same colour as the start but with zero alpha, so particles fade out without changing hue.
    particles.settings.endColor = {1.f, 0.3f, 0.4f, 0.f};
    particles.settings.startSize = 0.08f;
    particles.settings.startSpeed = 0.3f;
    particles.settings.startLifetime = 1.f;
    particles.settings.emissionRate = 30.f;
    particles.settings.shapeRadius = 0.1f;
}

} // namespace RenderScenes
