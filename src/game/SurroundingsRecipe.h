#pragma once

#include "game/LevelData.h"

#include <memory>
#include <vector>

namespace Engine {
class Material;
class SceneObject;
} // namespace Engine

/// Builds the room of a level: each prop a primitive mesh of its world size and colour, solid props
/// with a static collider of the same shape (a cylinder collides as a box, a plane as a thin box under
/// its surface), a marked prop with its Goal or DeathTrigger marker, and the level's directional light.
class SurroundingsRecipe {
public:
    /// The collision layer of the props' colliders.
    static constexpr int kLayer = 10;

    /// One shared material per prop, in the order of `props`.
    static std::vector<std::shared_ptr<Engine::Material>>
    CreateMaterials(const std::vector<LevelData::Prop>& props);

    /// Builds "Surroundings" (the props) and "Light" under `parent`. `materials` comes from
    /// CreateMaterials for the same props.
    static void Build(Engine::SceneObject& parent, const std::vector<LevelData::Prop>& props,
                      const std::vector<std::shared_ptr<Engine::Material>>& materials,
                      const LevelData::Light& light);
};
