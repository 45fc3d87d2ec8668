#include "game/MosquitoRecipe.h"

#include "game/LevelData.h"
#include "game/MosquitoBodyMesh.h"
#include "game/Player.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Renderer.h"
#include "platform/render/WingFlap.h"

#include <gtest/gtest.h>

#include <map>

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

// What the player sees: the shared meshes, each on its own object, the abdomen on the hip the bite
// scales, each wing blade on a flapping hinge.
TEST(MosquitoRecipe, DrawsTheSharedInsectWithItsAbdomenOnTheHip) {
    Testing::TestRuntime runtime;
    Engine::SceneObject& level = runtime.Create("Level");
    const Player& player =
        MosquitoRecipe::Build(level, LevelData::Mosquito{}, MosquitoRecipe::Materials::Create(), {});
    const auto meshes = MosquitoBodyMesh::Shared();
    ASSERT_NE(meshes, nullptr);

    const auto drawn = player.SceneObject().GetComponentsInChildren<Engine::MeshRenderer>();
    std::map<const Engine::Mesh*, int> uses;
    for (const Engine::MeshRenderer* renderer : drawn) {
        ++uses[renderer->mesh.get()];
    }
    EXPECT_EQ(uses[meshes->body.get()], 1);
    EXPECT_EQ(uses[meshes->eyes.get()], 1);
    EXPECT_EQ(uses[meshes->abdomen.get()], 1);
    EXPECT_EQ(uses[meshes->wing.get()], 2);
    EXPECT_EQ(drawn.size(), 5u);

    ASSERT_TRUE(player.hipRig);
    const auto* abdomen = player.hipRig->GetComponentInChildren<Engine::MeshRenderer>();
    ASSERT_NE(abdomen, nullptr);
    EXPECT_EQ(abdomen->mesh, meshes->abdomen);
    for (const Engine::WingFlap* flap : player.SceneObject().GetComponentsInChildren<Engine::WingFlap>()) {
        const auto* blade = flap->SceneObject().GetComponentInChildren<Engine::MeshRenderer>();
        ASSERT_NE(blade, nullptr);
        EXPECT_EQ(blade->mesh, meshes->wing);
    }
}

// A renderer that draws nothing (headless runs) gets a mosquito of the same objects without meshes.
TEST(MosquitoRecipe, AHeadlessMosquitoHasItsPartsButNoMeshes) {
    Testing::TestRuntime runtime;
    ASSERT_FALSE(Engine::Renderer::Of(runtime.Runtime()).DrawsMeshes());
    Engine::SceneObject& level = runtime.Create("Level");
    const Player& player =
        MosquitoRecipe::Build(level, LevelData::Mosquito{}, MosquitoRecipe::Materials::Create(), {});
    EXPECT_TRUE(player.SceneObject().GetComponentsInChildren<Engine::MeshRenderer>().empty());
    EXPECT_TRUE(player.hipRig);
    EXPECT_EQ(player.SceneObject().GetComponentsInChildren<Engine::WingFlap>().size(), 2u);
}

} // namespace
