// Every shipped level played by the autopilot: the camera never stands inside or behind a piece of
// the room, as seen from what it looks at. Checked against the physics colliders of the room, which
// the cameras themselves never ask: a second, independent account of where the walls are.

#include "app/GameScene.h"
#include "game/CameraGuardRecipe.h"
#include "game/Level.h"
#include "game/Main.h"
#include "game/SurroundingsRecipe.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/render/CameraBrain.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/VirtualCamera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "support/TestRuntime.h"

namespace {

using Engine::Vector3;
namespace Math = Engine::Math;

// The room's pieces that the cameras keep in front of: the solid ones of some size.
bool IsLargeRoomPiece(const Engine::Collider& collider) {
    // A box with rounded edges is drawn by a child of its own.
    const auto* renderer = collider.GetComponentInChildren<Engine::MeshRenderer>(true);
    if (collider.Layer() != SurroundingsRecipe::kLayer || collider.IsTrigger() || !renderer) {
        return false;
    }
    const Vector3 size = renderer->WorldBounds({}).Size();
    return std::max({size.x, size.y, size.z}) >= CameraGuardRecipe::kSmallestPiece;
}

// A target pressed against a piece leaves the camera no room in front of it: the cameras come no
// nearer their target than this, and a piece within it is not counted as in the way.
constexpr float kNearestCamera = 0.25f;

// The large room piece first met on the way from `target` to `eye`, or null when the way is clear.
// Pieces that hold the target are not met (a ray from inside a collider does not hit it).
const Engine::Collider* PieceInTheWay(Engine::PhysicsWorld& physics, const Vector3& target,
                                      const Vector3& eye) {
    const Vector3 way = eye - target;
    const float distance = Math::Magnitude(way);
    const Vector3 direction = way / distance;
    float from = 0.f;
    for (int hop = 0; hop < 16 && from < distance; ++hop) {
        const auto hit = physics.Raycast(target + direction * from, direction, distance - from);
        if (!hit) {
            return nullptr;
        }
        const float at = from + hit->distance;
        if (at >= kNearestCamera && IsLargeRoomPiece(*hit->collider)) {
            return hit->collider;
        }
        from = at + 0.01f; // past the body part, the mosquito or the piece the target is pressed to
    }
    return nullptr;
}

TEST(GameSceneCameraWalls, NoLevelShowsItsViewFromInsideOrBehindAWall) {
    Engine::RuntimeSettings settings;
    settings.resourceDirectory = MOSQUITO_ASSETS_DIR "/Resources";
    Testing::TestRuntime runtime(settings);
    App::RegisterGameTemplates(runtime.Runtime());
    const App::GameScene game = App::BuildGameScene(runtime.Runtime(), {.autopilot = true});
    const std::size_t levels = game.main->levelList.size();
    ASSERT_GE(levels, 20u);
    const Engine::CameraBrain* brain = game.camera->GetComponent<Engine::CameraBrain>();
    ASSERT_NE(brain, nullptr);
    auto& physics = Engine::PhysicsWorld::Of(runtime.Runtime());

    std::size_t passes = 0;
    game.main->onPassFinished = [&](const char*, const Level&) { ++passes; };
    // Where a piece came between: the longest run of frames, by level, camera and piece, that the view
    // went through it. The push-in is smooth, so a piece whose edge swings into the way may show for a
    // few frames while the camera moves in; it must not stay.
    std::map<std::string, int> longestRun;
    std::string runWhere;
    int run = 0;
    int checked = 0;
    for (int frame = 0; frame < 60 * 90 * static_cast<int>(levels) && passes < levels; ++frame) {
        runtime.Step();
        const Engine::VirtualCamera* chosen = brain->ActiveVirtualCamera();
        const Engine::Collider* piece = nullptr;
        if (chosen && chosen->lookAt.Get() && !brain->IsBlending()) {
            ++checked;
            piece = PieceInTheWay(physics, chosen->lookAt.Get()->Transform().Position(),
                                  game.camera->Transform().Position());
        }
        if (!piece) {
            run = 0;
            continue;
        }
        const Level* level = chosen->SceneObject().GetComponentInParent<Level>();
        const std::string where = (level ? level->levelName : "?") + " / " + chosen->SceneObject().Name() +
                                  " / " + piece->SceneObject().Name();
        run = where == runWhere ? run + 1 : 1;
        runWhere = where;
        longestRun[where] = std::max(longestRun[where], run);
    }
    ASSERT_EQ(passes, levels) << "every level was played";
    EXPECT_GT(checked, 1000);
    constexpr int kMostFrames = 3; // a twentieth of a second at 60 fps
    for (const auto& [where, frames] : longestRun) {
        EXPECT_LE(frames, kMostFrames) << where << ": seen through the piece " << frames << " frames on end";
    }
}

} // namespace
