#pragma once

#include "game/LevelData.h"
#include "platform/core/Ref.h"

#include <memory>

namespace Engine {
class Material;
class SceneObject;
class VirtualJoystick;
} // namespace Engine

class Player;

/// Builds the mosquito the player steers: a Player on a rigid body without gravity (rotation frozen:
/// the Player turns it) with a solid sphere collider, an Animator ("Fly" → trigger "Bite" → "Bite"
/// → after 1 s "Suck"), a model (MosquitoBodyMesh: thorax, head with eyes, proboscis and antennae, six
/// jointed legs; two translucent wings that flap while flying; the hip, `hipRig`, whose abdomen swells
/// as it is scaled), the bite effect with its particle systems, and the two helper
/// objects the Player moves (`positionDebugCube`, `directionTarget`). The Player's `biteSpot` and
/// `enemyMaterials` are the level's and are set by LevelRecipe.
class MosquitoRecipe {
public:
    /// Radius of the mosquito's sphere collider, metres.
    static constexpr float kRadius = 0.05f;

    /// The mosquito's own shared materials.
    struct Materials {
        std::shared_ptr<Engine::Material> body;
        std::shared_ptr<Engine::Material> belly;
        std::shared_ptr<Engine::Material> eye;
        std::shared_ptr<Engine::Material> wing;
        std::shared_ptr<Engine::Material> marker;

        static Materials Create();
    };

    /// Builds the mosquito and its helper objects under `parent`; returns its Player.
    static Player& Build(Engine::SceneObject& parent, const LevelData::Mosquito& data,
                         const Materials& materials, Engine::Ref<Engine::VirtualJoystick> joystick);
};
