/*
 * Builds materials and counts their changes.
 */
#include "platform/render/Material.h"

#include <utility>

namespace Engine {

Material::Material(std::string materialName, Engine::Color mainColor, Engine::Shader kind)
    : name(std::move(materialName))
    , color(mainColor)
    , shader(kind) {}

std::shared_ptr<Material> Material::Create(std::string name, Engine::Color color, Engine::Shader shader) {
    return std::make_shared<Material>(std::move(name), color, shader);
}

void Material::SetColor(const Engine::Color& value) {
    color = value;
    // Counts every call, even one that sets the same colour; construction leaves the version at 0.
    ++version;
}

} // namespace Engine
