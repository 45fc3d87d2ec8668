// A mesh bent by bones: the checks of a skinned mesh's data, and the skinning matrix palette a
// renderer takes from its MeshRenderer each frame.

#include "platform/core/SceneObject.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestRuntime.h"

namespace {

using Engine::Matrix4;
using Engine::MeshSkin;
using Engine::Vector3;
using Engine::Vector4;
namespace Math = Engine::Math;

/// A bar of five vertices up the Y axis from 0 to 2, bound to two bones: the lower at the origin,
/// the upper at y = 1 (its joint). The middle vertex follows both halves equally.
struct Bar {
    std::vector<Vector3> positions{
        {0.f, 0.f, 0.f}, {0.f, 0.5f, 0.f}, {0.f, 1.f, 0.f}, {0.f, 1.5f, 0.f}, {0.f, 2.f, 0.f}};
    MeshSkin skin;

    Bar() {
        // Each vertex has four bone places, and places with weight 0 still name a bone. Skinned
        // looks those up too, so they hold 0, a valid index, and not a marker such as -1.
        skin.bones = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
        skin.weights = {{1.f, 0.f, 0.f, 0.f},
                        {1.f, 0.f, 0.f, 0.f},
                        {0.5f, 0.5f, 0.f, 0.f},
                        {1.f, 0.f, 0.f, 0.f},
                        {1.f, 0.f, 0.f, 0.f}};
        skin.slots = {0, 0, 0, 1, 1};
        // Each matrix takes a rest position into its bone's own space. For the upper bone that
        // subtracts its height of 1, so the tip at y = 2 becomes (0, 1, 0) there, the point the
        // bend test hands to TransformPoint.
        skin.inverseBind = {Matrix4(1.f),
                            glm::inverse(Math::TRS({0.f, 1.f, 0.f}, Math::kIdentity, Vector3(1.f)))};
    }

    // Yields a null pointer when the data is refused, with the reason in error if one is given.
    // The two triangles have no area, since the vertices lie on one line, so the tests compare
    // vertex positions.
    std::shared_ptr<const Engine::Mesh> Make(std::string* error = nullptr) const {
        return Engine::Mesh::CreateSkinned("Bar", positions, {}, {0, 1, 2, 2, 3, 4}, skin, false, error);
    }
};

/// Where a renderer's linear blend puts a vertex of the mesh.
Vector3 Skinned(const Engine::Mesh& mesh, const std::vector<Matrix4>& palette, std::size_t v) {
    // The mesh must have a skin, as Skin() is null for a rigid one and is not checked here.
    const MeshSkin& skin = *mesh.Skin();
    Vector4 sum{0.f};
    for (int k = 0; k < 4; ++k) {
        sum += palette[skin.bones[v][static_cast<std::size_t>(k)]] * Vector4(mesh.Positions()[v], 1.f) *
               skin.weights[v][k];
    }
    // The weights of a vertex sum to 1 and the bones' matrices keep w at 1, so the blended w is 1
    // and can be dropped without a division.
    return Vector3(sum);
}

void ExpectNear(const Vector3& a, const Vector3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

TEST(SkinnedMesh, RefusesBonesAndWeightsThatDoNotAddUp) {
    struct Case {
        const char* name;
        void (*spoil)(MeshSkin&);
        const char* message;
    };
    // Each case spoils one thing in a valid bar, so the message shows which check refused it. The
    // limits sit right at the edge: with two bones the first bad index is 2, with five vertices it
    // is 5, and "has 17 bones" also fixes kMaxBones at 16.
    const std::vector<Case> cases = {
        {"weights short of 1",
         [](MeshSkin& s) {
             s.weights[2] = {0.5f, 0.4f, 0.f, 0.f};
         },
         "do not sum to 1"},
        {"a negative weight",
         [](MeshSkin& s) {
             // These weights do sum to 1, so a check of the sum alone would let them through; the
             // sign needs a check of its own.
             s.weights[2] = {1.5f, -0.5f, 0.f, 0.f};
         },
         "do not sum to 1"},
        {"a bone past the list", [](MeshSkin& s) { s.bones[4][0] = 2; }, "names bone 2"},
        {"a slot missing", [](MeshSkin& s) { s.slots.pop_back(); }, "do not match the positions"},
        {"no bones", [](MeshSkin& s) { s.inverseBind.clear(); }, "has 0 bones"},
        {"more bones than a draw holds", [](MeshSkin& s) { s.inverseBind.resize(MeshSkin::kMaxBones + 1); },
         "has 17 bones"},
        {"shadow triangles not in threes", [](MeshSkin& s) { s.shadowIndices = {0, 1, 2, 2}; },
         "not a multiple of 3"},
        {"a shadow triangle past the vertices", [](MeshSkin& s) { s.shadowIndices = {0, 1, 5}; },
         "shadow index 5 is out of range"},
    };
    for (const Case& c : cases) {
        Bar bar;
        c.spoil(bar.skin);
        std::string error;
        EXPECT_FALSE(bar.Make(&error)) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    }
    // The unspoiled bar must pass, or the refusals above would prove nothing.
    Bar good;
    const auto mesh = good.Make();
    ASSERT_TRUE(mesh);
    ASSERT_NE(mesh->Skin(), nullptr);
    EXPECT_EQ(Engine::Mesh::Primitive(Engine::PrimitiveType::Cube)->Skin(), nullptr);
}

class SkinPalette : public ::testing::Test {
protected:
    void SetUp() override {
        mesh = Bar().Make();
        ASSERT_TRUE(mesh);
        lower = &runtime.Create("Lower");
        upper = &runtime.Create("Upper");
        upper->Transform().SetPosition({0.f, 1.f, 0.f});
        renderer = &runtime.Create("Body").AddComponent<Engine::MeshRenderer>();
        renderer->mesh = mesh;
        renderer->SetSharedMaterial(Engine::Material::Create("Skin"));
        // The order must match inverseBind and the indices in skin.bones: 0 is the lower bone, 1
        // the upper.
        renderer->bones = {lower, upper};
    }

    Testing::TestRuntime runtime;
    std::shared_ptr<const Engine::Mesh> mesh;
    Engine::SceneObject* lower = nullptr;
    Engine::SceneObject* upper = nullptr;
    Engine::MeshRenderer* renderer = nullptr;
    std::vector<Matrix4> palette;
};

TEST_F(SkinPalette, BonesAtTheirBindPoseLeaveEveryVertexInPlace) {
    // The upper bone stands where it was bound, so moving a vertex down by 1 and back up by 1
    // cancels out.
    ASSERT_TRUE(renderer->SkinPalette(palette));
    ASSERT_EQ(palette.size(), 2u);
    for (std::size_t v = 0; v < mesh->VertexCount(); ++v) {
        ExpectNear(Skinned(*mesh, palette, v), mesh->Positions()[v], "at rest");
    }
}

TEST_F(SkinPalette, VerticesFollowTheirBonesAndTheJointBlendsBoth) {
    // The whole body moved 3 along X, the upper bone bent a quarter turn about Z at its joint.
    lower->Transform().SetPosition({3.f, 0.f, 0.f});
    // The upper bone is not made a child of the lower one, so moving the body means placing both
    // by hand.
    upper->Transform().SetPosition({3.f, 1.f, 0.f});
    upper->Transform().SetRotation(Math::AngleAxis(90.f, Math::kForward));
    ASSERT_TRUE(renderer->SkinPalette(palette));
    // The tip lies one unit to the side of the joint at height 1. Asking the transform for it
    // keeps the expected value right whichever way the turn goes.
    const Vector3 tip = upper->Transform().TransformPoint({0.f, 1.f, 0.f});
    ExpectNear(Skinned(*mesh, palette, 0), {3.f, 0.f, 0.f}, "root");
    ExpectNear(Skinned(*mesh, palette, 4), tip, "tip goes with the upper bone");
    ExpectNear(Skinned(*mesh, palette, 3), upper->Transform().TransformPoint({0.f, 0.5f, 0.f}), "upper half");
    // Both bones send this vertex to the same point: the lower adds 3 to x, the upper has it at
    // its own origin, now (3, 1, 0). The equal blend therefore changes nothing.
    ExpectNear(Skinned(*mesh, palette, 2), {3.f, 1.f, 0.f}, "the joint itself stays on both");
    // The renderer's box holds every bent vertex.
    const Engine::MeshBounds box = renderer->WorldBounds(palette);
    for (std::size_t v = 0; v < mesh->VertexCount(); ++v) {
        const Vector3 p = Skinned(*mesh, palette, v);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_GE(p[axis], box.Min()[axis] - 1e-5f) << "vertex " << v;
            EXPECT_LE(p[axis], box.Max()[axis] + 1e-5f) << "vertex " << v;
        }
    }
    // At rest the bar reaches y = 2, while bent no vertex is above 1. The limit of about 1.5
    // leaves room for a loose box but fails one taken from the rest pose.
    EXPECT_LT(box.Max().y, 1.f + 1e-4f + 0.5f) << "the box follows the bend instead of the rest pose";
}

TEST(SkinPaletteReach, ABonePulledApartFromItsChildIsDrawnStretchedToMeetIt) {
    Testing::TestRuntime runtime;
    Bar bar;
    // The lower bone reaches for bone 1, which lies 1 away at rest; -1 marks a bone that reaches
    // for none.
    bar.skin.reachChild = {1, -1};
    bar.skin.reachLength = {1.f, 0.f};
    const auto mesh = bar.Make();
    ASSERT_TRUE(mesh);
    auto& lower = runtime.Create("Lower");
    auto& upper = runtime.Create("Upper");
    auto& renderer = runtime.Create("Body").AddComponent<Engine::MeshRenderer>();
    renderer.mesh = mesh;
    renderer.SetSharedMaterial(Engine::Material::Create("Skin"));
    renderer.bones = {&lower, &upper};
    std::vector<Matrix4> palette;

    // Joined as made: nothing changes.
    upper.Transform().SetPosition({0.f, 1.f, 0.f});
    ASSERT_TRUE(renderer.SkinPalette(palette));
    ExpectNear(Skinned(*mesh, palette, 1), {0.f, 0.5f, 0.f}, "joined");
    // The upper bone dragged 1 to the side and 1 up from the lower bone's end: the lower half turns
    // towards it and stretches, so its middle lies half way to the upper joint.
    upper.Transform().SetPosition({1.f, 2.f, 0.f});
    ASSERT_TRUE(renderer.SkinPalette(palette));
    // From the lower bone at the origin to (1, 2, 0) is about 2.24, against a rest length of 1.
    // The vertex half way up the lower half lands half way along that line.
    ExpectNear(Skinned(*mesh, palette, 1), {0.5f, 1.f, 0.f}, "stretched middle");
    // Both halves of the blend must agree here. If the lower bone stayed as it was, it would give
    // (0, 1, 0), and the average would be (0.5, 1.5, 0).
    ExpectNear(Skinned(*mesh, palette, 2), {1.f, 2.f, 0.f}, "the joint meets the upper bone");
    // The upper bone has no child to reach, so it is moved but neither turned nor stretched: its
    // tip stays 1 above its joint.
    ExpectNear(Skinned(*mesh, palette, 4), {1.f, 3.f, 0.f}, "the upper bone as the physics put it");
}

TEST_F(SkinPalette, AMissingBoneStopsTheDrawInsteadOfBendingTowardsTheOrigin) {
    EXPECT_TRUE(renderer->IsDrawable());
    Engine::Destroy(*upper);
    runtime.Step(1.0 / 60.0);
    // The list still has two entries at this point, so it is the destroyed bone and not the count
    // that stops the draw.
    EXPECT_FALSE(renderer->IsDrawable());
    EXPECT_FALSE(renderer->SkinPalette(palette));
    EXPECT_TRUE(palette.empty());
    renderer->bones.clear();
    EXPECT_FALSE(renderer->IsDrawable());
}

} // namespace
