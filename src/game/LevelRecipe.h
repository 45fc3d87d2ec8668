#pragma once

#include "game/LevelData.h"
#include "platform/core/ObjectTemplate.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"

namespace Engine {
class SceneObject;
class VirtualJoystick;
} // namespace Engine

/// What the game scene hands every level it builds.
struct LevelRecipeSettings {
    /// The scene's on-screen joystick that the level's Player reads.
    Engine::Ref<Engine::VirtualJoystick> joystick;
    /// Adds an Autopilot that steers the joystick towards the bite spot.
    bool autopilot = false;
    /// Game seconds the autopilot is given to finish the level before it fails it; 0 or less: no limit.
    float levelTimeLimit = 60.f;
};

/// Turns a LevelData into a Level template. Each instance holds: the Level (its `_player` set), the
/// surroundings and the light, the human ragdoll (HumanRecipe), the mosquito (MosquitoRecipe) with the
/// human's two skin materials as its `enemyMaterials`, the bite spot on its part (trigger sphere,
/// looping heart effect, the bite position on the skin), the Puncher on the named hand with its path
/// targets, the three virtual cameras (flying: follows the mosquito; bite: looks at the spot from the
/// side its skin faces, moved round it where the room or the body would be in the way; finishing:
/// inactive until the punch), a CameraWallGuard of the room's larger solid pieces that all three keep
/// in front of, and, when asked, the Autopilot.
class LevelRecipe {
public:
    /// Where the flying camera looks, in the mosquito's heading: a little past it, so that it flies
    /// low in the view and what it flies towards stays in sight above it.
    static constexpr Engine::Vector3 kFlyingCameraLookAhead{0.f, 0.f, 0.6f};

    /// The template, named after the level's file. The materials are made once here and shared by
    /// every instance, as a level asset's would be: the bite's tint stays until ColorReset.
    static Engine::ObjectTemplate Make(LevelData data, LevelRecipeSettings settings);
};
