#include "game/CameraGuardRecipe.h"

#include "game/LevelData.h"
#include "game/SurroundingsRecipe.h"
#include "platform/core/SceneObject.h"
#include "platform/render/CameraWallGuard.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/TestRuntime.h"

namespace {

using Engine::Vector3;

LevelData::Prop Piece(const char* name, Vector3 position, Vector3 size, bool solid = true) {
    LevelData::Prop prop;
    prop.name = name;
    prop.position = position;
    prop.size = size;
    prop.solid = solid;
    return prop;
}

// A room of a wall in front of the target, a cup and a rug that does not collide: only the wall is a
// piece the cameras keep in front of.
TEST(CameraGuardRecipe, TheRoomGuardHoldsTheLargerSolidPiecesOnly) {
    Testing::TestRuntime runtime;
    auto& root = runtime.Create("Level");
    const std::vector<LevelData::Prop> props = {
        Piece("Wall", {0.f, 1.5f, 2.f}, {4.f, 3.f, 0.1f}),
        Piece("Cup", {0.3f, 1.f, 1.f}, {0.08f, 0.1f, 0.08f}),
        Piece("Rug", {0.f, 0.01f, 0.f}, {2.f, 0.02f, 3.f}, false),
    };
    SurroundingsRecipe::Assets assets = SurroundingsRecipe::CreateAssets(props);
    SurroundingsRecipe::Build(root, props, assets, {});

    const Engine::CameraWallGuard& guard = CameraGuardRecipe::BuildRoomGuard(root);
    EXPECT_EQ(guard.ObstacleCount(), 1u);
    EXPECT_NEAR(guard.ClearDistance({0.f, 1.f, 0.f}, {0.f, 1.f, 4.f}), 1.95f - guard.margin, 1e-4f)
        << "the wall, where it stands";
    EXPECT_NEAR(guard.ClearDistance({0.3f, 1.f, 0.f}, {0.3f, 1.f, 1.5f}), 1.5f, 1e-4f) << "past the cup";
}

// A piece with rounded edges is drawn by a child of its own; the guard holds it all the same, also
// while the level is still being built, inactive, as a template builds it.
TEST(CameraGuardRecipe, ARoundedPieceIsHeldLikeASharpOne) {
    Testing::TestRuntime runtime;
    auto& root = runtime.Create("Level");
    root.SetActive(false);
    std::vector<LevelData::Prop> props = {Piece("Fridge", {0.f, 1.f, 2.f}, {0.8f, 2.f, 0.8f})};
    props[0].round = 0.04f;
    SurroundingsRecipe::Assets assets = SurroundingsRecipe::CreateAssets(props);
    SurroundingsRecipe::Build(root, props, assets, {});

    const Engine::CameraWallGuard& guard = CameraGuardRecipe::BuildRoomGuard(root);
    EXPECT_EQ(guard.ObstacleCount(), 1u);
    EXPECT_NEAR(guard.ClearDistance({0.f, 1.f, 0.f}, {0.f, 1.f, 4.f}), 1.6f - guard.margin, 1e-4f);
}

TEST(CameraGuardRecipe, ALevelWithoutSurroundingsHasAnEmptyGuard) {
    Testing::TestRuntime runtime;
    auto& root = runtime.Create("Level");
    EXPECT_EQ(CameraGuardRecipe::BuildRoomGuard(root).ObstacleCount(), 0u);
}

} // namespace
