#pragma once

#include "game/LevelData.h"

#include <memory>
#include <vector>

namespace Engine {
class Material;
class Mesh;
class SceneObject;
} // namespace Engine

/// Builds the room of a level: each prop a primitive mesh of its world size and colour, solid props
/// with a static collider of the same shape (a cylinder collides as a box, a plane as a thin box under
/// its surface), a marked prop with its Goal or DeathTrigger marker, and the level's directional light;
/// a prop whose data says so throws no shadow.
/// A box with rounded edges is drawn by a child "Rounded" that carries its own mesh at the prop's world
/// size (a scaled mesh would stretch the rounding), while the prop's object keeps the collider it
/// would have as a plain box; a renderer that draws nothing (headless runs) gets the plain box.
class SurroundingsRecipe {
public:
    /// The collision layer of the props' colliders.
    static constexpr int kLayer = 10;

    /// What every instance of a level's room shares, made once per level.
    struct Assets {
        /// The material of each prop, in the order of the props; props of one colour share one.
        std::vector<std::shared_ptr<Engine::Material>> materials;
        /// Per prop, the mesh made for it (a rounded box, shared by props of the same size and
        /// rounding) or null where a shared primitive serves.
        /// Empty until the props are first built for a renderer that draws meshes.
        std::vector<std::shared_ptr<const Engine::Mesh>> meshes;
    };

    /// The materials of `props`; the meshes follow on the first Build that needs them.
    static Assets CreateAssets(const std::vector<LevelData::Prop>& props);

    /// Builds "Surroundings" (the props) and "Light" under `parent`. `assets` comes from CreateAssets
    /// for the same props and keeps the meshes made here for the next instance.
    static void Build(Engine::SceneObject& parent, const std::vector<LevelData::Prop>& props, Assets& assets,
                      const LevelData::Light& light);
};
