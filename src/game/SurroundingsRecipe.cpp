#include "game/SurroundingsRecipe.h"

#include "game/DeathTrigger.h"
#include "game/Goal.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Renderer.h"

#include <cassert>

namespace {

using Engine::PrimitiveType;
using Engine::Vector3;

// The primitive meshes' unit sizes (see Engine::PrimitiveType), turned into the scale that gives a
// prop its world size.
Vector3 ScaleFor(PrimitiveType shape, const Vector3& size) {
    switch (shape) {
    case PrimitiveType::Capsule:
    case PrimitiveType::Cylinder:
        // These meshes are 2 units tall, so a prop 3 high gets a y scale of 1.5.
        return {size.x, size.y * 0.5f, size.z};
    case PrimitiveType::Plane:
        // The plane mesh is 10 by 10 units, so a side of 20 becomes a scale of 2.
        return {size.x * 0.1f, 0.1f, size.z * 0.1f}; // flat: the height only gives the collider its depth
    default:
        return size;
    }
}

Engine::Collider& AddCollider(Engine::SceneObject& object, PrimitiveType shape) {
    switch (shape) {
    case PrimitiveType::Sphere: {
        auto& sphere = object.AddComponent<Engine::SphereCollider>();
        sphere.SetRadius(0.5f);
        return sphere;
    }
    case PrimitiveType::Capsule: {
        auto& capsule = object.AddComponent<Engine::CapsuleCollider>();
        capsule.SetRadius(0.5f);
        capsule.SetHeight(2.f);
        return capsule;
    }
    case PrimitiveType::Cylinder: {
        auto& box = object.AddComponent<Engine::BoxCollider>();
        // In mesh units, like the scale rule: a cylinder of size (2, 3, 2) is scaled by (2, 1.5,
        // 2), which makes this box 2 by 3 by 2. Its corners reach beyond the round side.
        box.SetSize({1.f, 2.f, 1.f});
        return box;
    }
    case PrimitiveType::Plane: {
        // 0.1 deep under the surface (with the plane's scale), so that nothing tunnels through a floor.
        auto& box = object.AddComponent<Engine::BoxCollider>();
        box.SetSize({10.f, 1.f, 10.f});
        // Lowering the centre by half the height puts the box's top level with the surface; after
        // the 0.1 scale it spans from 0 down to -0.1.
        box.SetCenter({0.f, -0.5f, 0.f});
        return box;
    }
    case PrimitiveType::Cube:
    case PrimitiveType::Quad:
        break;
    }
    // Cubes and quads keep the box collider's default size and centre.
    return object.AddComponent<Engine::BoxCollider>();
}

// The marker component a prop's data names, if any.
void AddMarker(Engine::SceneObject& object, LevelData::Prop::Marker marker) {
    switch (marker) {
    case LevelData::Prop::Marker::Goal:
        object.AddComponent<Goal>();
        break;
    case LevelData::Prop::Marker::DeathTrigger:
        object.AddComponent<DeathTrigger>();
        break;
    case LevelData::Prop::Marker::None:
        break;
    }
}

bool DrawsMeshes(const Engine::SceneObject& object) {
    const auto* renderer = object.Runtime().GetSystem<Engine::Renderer>();
    return !renderer || renderer->DrawsMeshes();
}

// The meshes of the props that need their own, made once for all instances of the level; props of the
// same size and rounding share one, which the renderer then draws as one batch.
void MakeMeshes(const std::vector<LevelData::Prop>& props, SurroundingsRecipe::Assets& assets) {
    assets.meshes.resize(props.size());
    for (std::size_t i = 0; i < props.size(); ++i) {
        const LevelData::Prop& prop = props[i];
        if (prop.shape != PrimitiveType::Cube || prop.round <= 0.f) {
            continue;
        }
        for (std::size_t earlier = 0; earlier < i && !assets.meshes[i]; ++earlier) {
            if (assets.meshes[earlier] && props[earlier].size == prop.size &&
                props[earlier].round == prop.round) {
                assets.meshes[i] = assets.meshes[earlier];
            }
        }
        if (!assets.meshes[i]) {
            assets.meshes[i] = Engine::Mesh::RoundedBox(prop.size, prop.round);
        }
    }
}

// The rounded mesh under the prop's scaled object, scaled back to the world's unit size.
Engine::MeshRenderer& AddRounded(Engine::SceneObject& object, const Vector3& size,
                                 std::shared_ptr<const Engine::Mesh> mesh,
                                 std::shared_ptr<Engine::Material> material) {
    Engine::SceneObject& rounded = object.CreateChild("Rounded");
    rounded.Transform().SetLocalScale(Vector3(1.f) / size);
    auto& renderer = rounded.AddComponent<Engine::MeshRenderer>();
    renderer.mesh = std::move(mesh);
    renderer.SetSharedMaterial(std::move(material));
    return renderer;
}

} // namespace

SurroundingsRecipe::Assets SurroundingsRecipe::CreateAssets(const std::vector<LevelData::Prop>& props) {
    // Props of one colour share a material (named after the first of them): the renderer draws the
    // props that share a mesh and a material in one batch.
    Assets assets;
    assets.materials.reserve(props.size());
    for (std::size_t i = 0; i < props.size(); ++i) {
        const LevelData::Prop& prop = props[i];
        std::shared_ptr<Engine::Material> material;
        for (std::size_t earlier = 0; earlier < i && !material; ++earlier) {
            if (props[earlier].color == prop.color) {
                material = assets.materials[earlier];
            }
        }
        if (!material) {
            const Engine::Shader shader =
                prop.color.a < 1.f ? Engine::Shader::Transparent : Engine::Shader::Lit;
            material = Engine::Material::Create(prop.name, prop.color, shader);
        }
        assets.materials.push_back(std::move(material));
    }
    return assets;
}

void SurroundingsRecipe::Build(Engine::SceneObject& parent, const std::vector<LevelData::Prop>& props,
                               Assets& assets, const LevelData::Light& light) {
    assert(assets.materials.size() == props.size());
    const bool drawn = DrawsMeshes(parent);
    if (drawn && assets.meshes.empty()) {
        MakeMeshes(props, assets);
    }
    Engine::SceneObject& room = parent.CreateChild("Surroundings");
    for (std::size_t i = 0; i < props.size(); ++i) {
        const LevelData::Prop& prop = props[i];
        Engine::SceneObject& object = room.CreateChild(prop.name);
        object.Transform().SetLocalPosition(prop.position);
        object.Transform().SetLocalEulerAngles(prop.rotation);
        object.Transform().SetLocalScale(ScaleFor(prop.shape, prop.size));
        Engine::MeshRenderer& renderer =
            drawn && assets.meshes[i]
                ? AddRounded(object, prop.size, assets.meshes[i], assets.materials[i])
                : Engine::MeshRenderer::AddPrimitive(object, prop.shape, assets.materials[i]);
        renderer.castShadows = prop.shadows;
        AddMarker(object, prop.marker);
        if (prop.solid) {
            AddCollider(object, prop.shape).SetLayer(kLayer);
        }
    }

    Engine::SceneObject& lightObject = parent.CreateChild("Light");
    lightObject.Transform().SetLocalEulerAngles(light.rotation);
    auto& sun = lightObject.AddComponent<Engine::Light>();
    sun.color = light.color;
    sun.intensity = light.intensity;
    sun.ambientColor = light.ambient;
}
