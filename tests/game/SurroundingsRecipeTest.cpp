/*
 * Checks how a list of props becomes scene objects with a box collider and a drawing, which is the
 * shared cube for sharp edges or a separate mesh on a child named Rounded for round ones. The
 * tests pass the same list to CreateAssets and then to Build, which puts a Surroundings object
 * under the level and fills assets.meshes as it goes. Materials and meshes are looked up by the
 * prop's index in the list, so the order of the props matters to the expectations.
 */
#include "game/SurroundingsRecipe.h"

#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/NullRenderer.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "support/TestRuntime.h"

namespace {

using Engine::Vector3;
namespace Math = Engine::Math;

// A rounded mattress and the same box with sharp edges, side by side.
std::vector<LevelData::Prop> Props() {
    // Fields left out here, such as color and shadows, keep their defaults, and the shadow test
    // needs the default to be true. Three unequal sizes reveal a swapped axis, and the yaw keeps
    // the world matrix from being a mere scale and shift.
    LevelData::Prop mattress{.name = "Mattress",
                             .position = {0.f, 0.25f, 0.f},
                             .rotation = {0.f, 30.f, 0.f},
                             .size = {1.f, 0.5f, 2.f},
                             .round = 0.06f};
    // A whole copy, so that only name, x and round differ and any other difference between the two
    // built objects comes from the rounding.
    LevelData::Prop box = mattress;
    box.name = "Box";
    box.position.x = 2.f;
    box.round = 0.f;
    return {mattress, box};
}

struct Room {
    Engine::SceneObject* mattress = nullptr;
    Engine::SceneObject* box = nullptr;
};

// Takes assets by mutable reference because meshes made here must still be there for the next
// call. The search starts at this call's own level, so two rooms in one runtime don't get mixed
// up. A prop that isn't found comes back as a null pointer.
Room Build(Testing::TestRuntime& runtime, SurroundingsRecipe::Assets& assets) {
    Engine::SceneObject& level = runtime.Create("Level");
    SurroundingsRecipe::Build(level, Props(), assets, LevelData::Light{});
    Engine::SceneObject* room = level.Find("Surroundings");
    return {room->Find("Mattress"), room->Find("Box")};
}

// The scale a world matrix gives along each of its axes.
Vector3 WorldScale(const Engine::Matrix4& m) {
    // The length of a column is the scale even under rotation: at 30 degrees of yaw the x column
    // has parts of size 0.866 and 0.5, whose length is 1.
    return {Math::Magnitude(Vector3(m[0])), Math::Magnitude(Vector3(m[1])), Math::Magnitude(Vector3(m[2]))};
}

TEST(SurroundingsRecipe, ARoundedBoxIsDrawnByItsOwnMeshAtWorldSizeAndCollidesAsThePlainBox) {
    Testing::TestRuntime runtime;
    SurroundingsRecipe::Assets assets = SurroundingsRecipe::CreateAssets(Props());
    const Room room = Build(runtime, assets);
    ASSERT_TRUE(room.mattress && room.box);

    // The collider is the one the same box with sharp edges has.
    const auto* rounded = room.mattress->GetComponent<Engine::BoxCollider>();
    const auto* sharp = room.box->GetComponent<Engine::BoxCollider>();
    ASSERT_TRUE(rounded && sharp);
    EXPECT_EQ(rounded->Size(), sharp->Size());
    EXPECT_EQ(rounded->Center(), sharp->Center());
    // A collider's size in the world also depends on its object's scale, so equal Size() values
    // alone would not prove equal boxes.
    EXPECT_EQ(room.mattress->Transform().LocalScale(), room.box->Transform().LocalScale());
    EXPECT_EQ(room.mattress->Transform().LocalRotation(), room.box->Transform().LocalRotation());

    // The look: a closed rounded mesh of the prop's size, drawn unscaled where the prop stands.
    EXPECT_EQ(room.mattress->GetComponent<Engine::MeshRenderer>(), nullptr);
    Engine::SceneObject* look = room.mattress->Find("Rounded");
    ASSERT_NE(look, nullptr);
    const auto* renderer = look->GetComponent<Engine::MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    ASSERT_TRUE(renderer->mesh);
    EXPECT_TRUE(renderer->mesh->Closed());
    const Vector3 size = renderer->mesh->Bounds().Size();
    EXPECT_NEAR(size.x, 1.f, 1e-5f);
    EXPECT_NEAR(size.y, 0.5f, 1e-5f);
    EXPECT_NEAR(size.z, 2.f, 1e-5f);
    // The mesh already measures 1 × 0.5 × 2. If the prop's size were applied again as a scale, y
    // would give 0.5 and z 2 here.
    const Vector3 scale = WorldScale(renderer->WorldMatrix());
    EXPECT_NEAR(scale.x, 1.f, 1e-5f);
    EXPECT_NEAR(scale.y, 1.f, 1e-5f);
    EXPECT_NEAR(scale.z, 1.f, 1e-5f);
    EXPECT_NEAR(Math::Distance(Vector3(renderer->WorldMatrix()[3]), Vector3(0.f, 0.25f, 0.f)), 0.f, 1e-5f);
    EXPECT_EQ(renderer->SharedMaterial(), assets.materials[0]);

    // The sharp box keeps the shared cube.
    const auto* plain = room.box->GetComponent<Engine::MeshRenderer>();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->mesh, Engine::Mesh::Primitive(Engine::PrimitiveType::Cube));
    EXPECT_EQ(room.box->Find("Rounded"), nullptr);
}

TEST(SurroundingsRecipe, InstancesOfALevelShareTheRoundedMeshMadeForTheFirst) {
    Testing::TestRuntime runtime;
    SurroundingsRecipe::Assets assets = SurroundingsRecipe::CreateAssets(Props());
    EXPECT_TRUE(assets.meshes.empty()) << "made only when first drawn";
    const Room first = Build(runtime, assets);
    const Room second = Build(runtime, assets);
    const auto* a = first.mattress->Find("Rounded")->GetComponent<Engine::MeshRenderer>();
    const auto* b = second.mattress->Find("Rounded")->GetComponent<Engine::MeshRenderer>();
    // Two missing meshes would also compare equal, so the first must exist before the comparison
    // means anything.
    ASSERT_TRUE(a->mesh);
    EXPECT_EQ(a->mesh, b->mesh);
}

TEST(SurroundingsRecipe, PropsOfOneColourShareAMaterialAndRoundedBoxesOfOneShapeAMesh) {
    std::vector<LevelData::Prop> props = Props();
    // The list becomes 0 Mattress, 1 Box, 2 Mattress2, 3 Mattress3. Pushing a vector's own element
    // is allowed even when the vector has to grow.
    props.push_back(props[0]); // a second mattress, elsewhere
    props.back().name = "Mattress2";
    props.back().position.x = -2.f;
    props.push_back(props[0]); // a red one, rounder
    props.back().name = "Mattress3";
    props.back().color = {1.f, 0.f, 0.f, 1.f};
    props.back().round = 0.1f;
    SurroundingsRecipe::Assets assets = SurroundingsRecipe::CreateAssets(props);
    Testing::TestRuntime runtime;
    SurroundingsRecipe::Build(runtime.Create("Level"), props, assets, LevelData::Light{});
    // Both lists hold one entry per prop, with sharing shown by equal pointers. Box copied the
    // mattress's colour and so shares its material, while its mesh entry stays null.
    ASSERT_EQ(assets.materials.size(), 4u);
    ASSERT_EQ(assets.meshes.size(), 4u);
    EXPECT_EQ(assets.materials[0], assets.materials[1]);
    EXPECT_EQ(assets.materials[0], assets.materials[2]);
    EXPECT_NE(assets.materials[0], assets.materials[3]);
    EXPECT_EQ(assets.materials[3]->Color(), props[3].color);
    EXPECT_EQ(assets.meshes[0], assets.meshes[2]);
    EXPECT_NE(assets.meshes[0], assets.meshes[3]);
    EXPECT_EQ(assets.meshes[1], nullptr) << "the sharp box draws the shared cube";
}

TEST(SurroundingsRecipe, APropThatThrowsNoShadowIsDrawnWithoutOneRoundedOrNot) {
    std::vector<LevelData::Prop> props = Props();
    props[1].shadows = false;
    props.push_back(props[0]);
    props.back().name = "FlatMattress";
    props.back().shadows = false;
    SurroundingsRecipe::Assets assets = SurroundingsRecipe::CreateAssets(props);
    Testing::TestRuntime runtime;
    Engine::SceneObject& level = runtime.Create("Level");
    SurroundingsRecipe::Build(level, props, assets, LevelData::Light{});
    Engine::SceneObject* room = level.Find("Surroundings");
    ASSERT_NE(room, nullptr);
    // An object or renderer that is missing gives nullopt, which equals neither true nor false, so
    // it fails the expectations below instead of passing as "no shadow".
    const auto shadows = [&](const char* name, bool rounded) {
        Engine::SceneObject* object = room->Find(name);
        if (object && rounded) {
            object = object->Find("Rounded");
        }
        const auto* renderer = object ? object->GetComponent<Engine::MeshRenderer>() : nullptr;
        return renderer ? std::optional<bool>(renderer->castShadows) : std::nullopt;
    };
    EXPECT_EQ(shadows("Mattress", true), true);
    EXPECT_EQ(shadows("Box", false), false);
    EXPECT_EQ(shadows("FlatMattress", true), false);
}

TEST(SurroundingsRecipe, ARendererThatDrawsNothingGetsThePlainBoxAndNoMeshIsMade) {
    Testing::TestRuntime runtime;
    // Has to come before Build. CreateAssets is given only the props, so the choice to do without
    // rounded meshes can fall only while the room is built.
    runtime->AddSystem<Engine::NullRenderer>(runtime.Runtime());
    SurroundingsRecipe::Assets assets = SurroundingsRecipe::CreateAssets(Props());
    const Room room = Build(runtime, assets);
    EXPECT_TRUE(assets.meshes.empty());
    EXPECT_EQ(room.mattress->Find("Rounded"), nullptr);
    const auto* renderer = room.mattress->GetComponent<Engine::MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->mesh, Engine::Mesh::Primitive(Engine::PrimitiveType::Cube));
    EXPECT_NE(room.mattress->GetComponent<Engine::BoxCollider>(), nullptr);
}

} // namespace
