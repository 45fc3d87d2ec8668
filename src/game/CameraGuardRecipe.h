#pragma once

#include "game/HumanRecipe.h"

namespace Engine {
class CameraWallGuard;
class SceneObject;
class VirtualCamera;
} // namespace Engine

/// What a level's cameras keep clear of: the room's larger solid pieces, which every camera stays in
/// front of in play, and, when the level is built, the body as well, which the bite camera is placed to
/// look past.
class CameraGuardRecipe {
public:
    /// Pieces of the room smaller than this on every side, in metres (a cup, a lamp's stem), may pass
    /// between a camera and the mosquito: pushing the view in for each would only make it jump.
    static constexpr float kSmallestPiece = 0.5f;

    /// A CameraWallGuard on a new child of `root` holding the solid pieces of root's "Surroundings"
    /// (colliders that are not triggers, with a mesh drawn) of kSmallestPiece or more, as they stand
    /// now; empty when root has no surroundings. Owned by root's tree.
    static Engine::CameraWallGuard& BuildRoomGuard(Engine::SceneObject& root);

    /// Moves the bite camera from the level's place to one that sees `spot` (its up is the skin's
    /// outward normal) from the side the skin faces with neither the room nor the body in the way (see
    /// BiteCameraPlacement). The body is taken as it stands now; in play the camera keeps in front of
    /// the room's pieces alone.
    static void PlaceBiteCamera(Engine::VirtualCamera& bite, const Engine::SceneObject& spot,
                                const Engine::CameraWallGuard& room, const HumanRecipe::Built& human);
};
