#include "game/MosquitoRecipe.h"

#include "game/LevelData.h"
#include "game/Player.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

#include <gtest/gtest.h>

#include "support/TestRuntime.h"

namespace {

// The mosquito's body gets its settings and its collider while it is made; the Bullet body is
// built from all of them once, before the first step.
TEST(MosquitoRecipe, BuildingTheMosquitoBuildsItsBodyOnce) {
    Testing::TestRuntime runtime;
    Engine::SceneObject& level = runtime.Create("Level");
    const Player& player =
        MosquitoRecipe::Build(level, LevelData::Mosquito{}, MosquitoRecipe::Materials::Create(), {});
    runtime.StepFrames(3, 1.0 / 60.0);

    const Engine::PhysicsWorld& physics = Engine::PhysicsWorld::Of(runtime.Runtime());
    EXPECT_EQ(physics.BodyCount(), 1u);
    EXPECT_EQ(physics.BodyBuildCount(), 1u);
    const auto* body = player.GetComponent<Engine::Rigidbody>();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->IsInWorld());
    EXPECT_FALSE(body->UseGravity());
}

} // namespace
