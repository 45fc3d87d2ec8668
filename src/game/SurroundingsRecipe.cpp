#include "game/SurroundingsRecipe.h"

#include "game/DeathTrigger.h"
#include "game/Goal.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"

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
        return {size.x, size.y * 0.5f, size.z};
    case PrimitiveType::Plane:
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
        box.SetSize({1.f, 2.f, 1.f});
        return box;
    }
    case PrimitiveType::Plane: {
        // 0.1 deep under the surface (with the plane's scale), so that nothing tunnels through a floor.
        auto& box = object.AddComponent<Engine::BoxCollider>();
        box.SetSize({10.f, 1.f, 10.f});
        box.SetCenter({0.f, -0.5f, 0.f});
        return box;
    }
    case PrimitiveType::Cube:
    case PrimitiveType::Quad:
        break;
    }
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

} // namespace

std::vector<std::shared_ptr<Engine::Material>>
SurroundingsRecipe::CreateMaterials(const std::vector<LevelData::Prop>& props) {
    std::vector<std::shared_ptr<Engine::Material>> materials;
    materials.reserve(props.size());
    for (const LevelData::Prop& prop : props) {
        const Engine::Shader shader = prop.color.a < 1.f ? Engine::Shader::Transparent : Engine::Shader::Lit;
        materials.push_back(Engine::Material::Create(prop.name, prop.color, shader));
    }
    return materials;
}

void SurroundingsRecipe::Build(Engine::SceneObject& parent, const std::vector<LevelData::Prop>& props,
                               const std::vector<std::shared_ptr<Engine::Material>>& materials,
                               const LevelData::Light& light) {
    assert(materials.size() == props.size());
    Engine::SceneObject& room = parent.CreateChild("Surroundings");
    for (std::size_t i = 0; i < props.size(); ++i) {
        const LevelData::Prop& prop = props[i];
        Engine::SceneObject& object = room.CreateChild(prop.name);
        object.Transform().SetLocalPosition(prop.position);
        object.Transform().SetLocalEulerAngles(prop.rotation);
        object.Transform().SetLocalScale(ScaleFor(prop.shape, prop.size));
        Engine::MeshRenderer::AddPrimitive(object, prop.shape, materials[i]);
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
