// What the GL renderer leaves out of a frame and what it still draws: instances outside the view,
// shadow casters outside the view, the faces of closed and open casters, and the level of detail of
// round meshes, judged by the pictures and the frame's counts.

#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/gles/GlesRenderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "GlesTestSupport.h"
#include "RenderScenes.h"

namespace {

using Engine::Vector3;
using Engine::Gles::PixelImage;
using GlesTest::GlesFixture;
using GlesTest::Luminance;

class GlesRendererCullingTest : public GlesFixture {
protected:
    Engine::Camera& AddCamera(const Vector3& position, const Vector3& lookAt) {
        auto& object = runtime->Create("Camera");
        object.SetTag("MainCamera");
        auto& camera = object.AddComponent<Engine::Camera>();
        camera.clearColor = Engine::Color::Black();
        camera.farClip = 1000.f;
        object.Transform().SetPosition(position);
        object.Transform().LookAt(lookAt);
        return camera;
    }

    Engine::Light& AddLight(const Vector3& direction) {
        auto& object = runtime->Create("Sun");
        object.Transform().SetForward(Engine::Math::Normalize(direction));
        return object.AddComponent<Engine::Light>();
    }

    Engine::SceneObject& Add(const char* name, Engine::PrimitiveType type, const Engine::Color& color,
                             Engine::Shader shader = Engine::Shader::Lit) {
        auto& object = runtime->Create(name);
        Engine::MeshRenderer::AddPrimitive(object, type, Engine::Material::Create(name, color, shader));
        return object;
    }

    static int RedPixels(const PixelImage& image) {
        int red = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const auto p = image.At(x, y);
                red += p.r > 100 && p.g < 50 && p.b < 50 ? 1 : 0;
            }
        }
        return red;
    }
};

TEST_F(GlesRendererCullingTest, InstancesAtTheEdgeOfTheViewAreDrawnAndThoseBeyondItAreNot) {
    // The camera at the origin looks along +Z with a 60° view on a 216 × 480 screen: at depth z the
    // view reaches x = ±0.2598 z. A unit cube spans depth 9.5…10.5, where the edge lies at
    // x = 2.468…2.728.
    auto& camera = AddCamera({0.f, 0.f, 0.f}, {0.f, 0.f, 1.f});
    camera.fieldOfView = 60.f;
    auto& cube = Add("Red", Engine::PrimitiveType::Cube, Engine::Color::Red(), Engine::Shader::Unlit);
    const struct {
        const char* name;
        Vector3 position;
        bool drawn;
    } cases[] = {
        {"ahead", {0.f, 0.f, 10.f}, true},
        {"a sliver inside the right edge", {2.918f, 0.f, 10.f}, true},
        {"just beyond the right edge", {3.3f, 0.f, 10.f}, false},
        {"a sliver inside the top edge", {0.f, 6.2f, 10.f}, true},
        {"just beyond the top edge", {0.f, 6.85f, 10.f}, false},
        {"across the near plane", {0.6f, 0.f, 0.3f}, true},
        {"behind the camera", {0.f, 0.f, -5.f}, false},
    };
    for (const auto& c : cases) {
        cube.Transform().SetPosition(c.position);
        Frame();
        const PixelImage image = renderer->ReadScenePixels();
        EXPECT_EQ(renderer->FrameStats().meshInstances, c.drawn ? 1 : 0) << c.name;
        if (c.drawn) {
            EXPECT_GT(RedPixels(image), 0) << c.name << " is in view but not seen";
        }
    }
}

TEST_F(GlesRendererCullingTest, ACasterOutOfViewStillThrowsItsShadowIntoView) {
    // The camera looks down at the middle of a large floor; a box hangs out of view beyond the top
    // of the picture, and the light shines past it onto the floor's middle.
    AddCamera({0.f, 8.f, -2.f}, {0.f, 0.f, 0.f});
    AddLight({0.f, -5.f, -8.f});
    auto& floor = Add("Floor", Engine::PrimitiveType::Plane, {0.8f, 0.8f, 0.8f, 1.f});
    floor.Transform().SetLocalScale({3.f, 1.f, 3.f});
    auto& box = Add("Box", Engine::PrimitiveType::Cube, {0.8f, 0.8f, 0.8f, 1.f});
    box.Transform().SetPosition({0.f, 5.f, 8.f});
    box.Transform().SetLocalScale({2.f, 2.f, 2.f});
    Frame();
    ASSERT_EQ(renderer->FrameStats().meshInstances, 1) << "the box must be out of view";
    const PixelImage image = renderer->ReadScenePixels();
    const Engine::Camera& camera = *Engine::Camera::Main(runtime->Runtime());
    const int shadowed = Luminance(ScenePixelAt(image, camera, {0.f, 0.f, 0.f}));
    const int lit = Luminance(ScenePixelAt(image, camera, {1.8f, 0.f, 0.f}));
    EXPECT_LT(shadowed * 4, lit * 3) << "shadowed " << shadowed << " lit " << lit;
    EXPECT_GT(renderer->FrameStats().shadowTriangles, 2) << "the box is drawn into the shadow map";
}

TEST_F(GlesRendererCullingTest, AClosedCasterShadowsWithItsSideTowardsTheLight) {
    // Inside a large closed box the camera sees the floor (the box's inner faces are its back faces).
    // The box's top, which faces the light, keeps the light off the floor; its bottom lies below.
    AddCamera({0.f, 2.f, -1.5f}, {0.f, 0.f, 0.f});
    AddLight({0.2f, -1.f, 0.1f});
    Add("Floor", Engine::PrimitiveType::Plane, {0.8f, 0.8f, 0.8f, 1.f});
    Frame();
    const PixelImage open = renderer->ReadScenePixels();
    const Engine::Camera& camera = *Engine::Camera::Main(runtime->Runtime());
    const int lit = Luminance(ScenePixelAt(open, camera, {0.f, 0.f, 0.f}));

    auto& box = Add("Box", Engine::PrimitiveType::Cube, {0.8f, 0.8f, 0.8f, 1.f});
    box.Transform().SetPosition({0.f, 1.5f, 0.f});
    box.Transform().SetLocalScale({8.f, 6.f, 8.f});
    Frame();
    const PixelImage inside = renderer->ReadScenePixels();
    const int shadowed = Luminance(ScenePixelAt(inside, camera, {0.f, 0.f, 0.f}));
    EXPECT_LT(shadowed * 4, lit * 3) << "shadowed " << shadowed << " lit " << lit;
}

TEST_F(GlesRendererCullingTest, AnOpenCasterShadowsWhicheverSideFacesTheLight) {
    // Seen from low down, under the sheet.
    AddCamera({0.f, 0.5f, -5.f}, {0.f, 0.f, 0.f});
    AddLight({0.05f, -1.f, 0.02f});
    Add("Floor", Engine::PrimitiveType::Plane, {0.8f, 0.8f, 0.8f, 1.f});
    auto& quad = Add("Sheet", Engine::PrimitiveType::Quad, {0.8f, 0.8f, 0.8f, 1.f});
    quad.Transform().SetPosition({0.f, 1.f, 0.f});
    quad.Transform().SetLocalScale({2.f, 2.f, 2.f});
    const Engine::Camera& camera = *Engine::Camera::Main(runtime->Runtime());
    // Lying flat, its front (−forward) towards the light, then towards the floor.
    for (const float pitch : {90.f, -90.f}) {
        quad.Transform().SetEulerAngles({pitch, 0.f, 0.f});
        ASSERT_NEAR(std::abs(quad.Transform().Forward().y), 1.f, 1e-4f);
        Frame();
        const PixelImage image = renderer->ReadScenePixels();
        const int shadowed = Luminance(ScenePixelAt(image, camera, {0.f, 0.f, 0.f}));
        const int lit = Luminance(ScenePixelAt(image, camera, {1.5f, 0.f, 2.f}));
        EXPECT_LT(shadowed * 4, lit * 3) << "pitch " << pitch << ": shadowed " << shadowed << " lit " << lit;
    }
}

TEST_F(GlesRendererCullingTest, FrameStatsCountTheTrianglesOfEachPass) {
    RenderScenes::BuildCubeOnPlane(runtime->Runtime());
    for (const int cascades : {1, 2}) {
        Engine::RenderProfile profile;
        profile.shadowCascadeCount = cascades;
        profile.shadowDistance = 40.f;
        runtime->Runtime().RenderProfiles().SetProfiles({profile});
        Frame();
        const auto& stats = renderer->FrameStats();
        const long long perPass = 12 + 2; // the cube and the plane
        EXPECT_EQ(stats.sceneTriangles, perPass) << cascades;
        EXPECT_EQ(stats.shadowTriangles, perPass * cascades) << cascades;
    }
}

// The unit cube skinned whole to one bone; its first `shadowIndexCount` indices, when given, stand
// for a coarser shadow surface.
std::shared_ptr<const Engine::Mesh> SkinnedCube(std::size_t shadowIndexCount = 0) {
    const auto cube = Engine::Mesh::Primitive(Engine::PrimitiveType::Cube);
    const std::size_t count = cube->VertexCount();
    Engine::MeshSkin skin;
    skin.bones.assign(count, {0, 0, 0, 0});
    skin.weights.assign(count, Engine::Vector4(1.f, 0.f, 0.f, 0.f));
    skin.slots.assign(count, 0);
    skin.inverseBind.push_back(Engine::Matrix4(1.f));
    const auto indices = cube->Indices().begin();
    skin.shadowIndices.assign(indices, indices + static_cast<std::ptrdiff_t>(shadowIndexCount));
    return Engine::Mesh::CreateSkinned("SkinnedCube", cube->Positions(), cube->Normals(), cube->Indices(),
                                       std::move(skin), true);
}

// A skinned mesh that brings a coarser shadow surface is drawn with its own triangles on screen and
// with the coarser ones into the shadow map.
TEST_F(GlesRendererCullingTest, ASkinnedMeshCastsItsShadowTrianglesAndShowsItsOwn) {
    RenderScenes::CubeOnPlane scene = RenderScenes::BuildCubeOnPlane(runtime->Runtime());
    // Two of the cube's triangles stand in for its shadow.
    const auto skinned = SkinnedCube(6);
    ASSERT_TRUE(skinned);
    auto* drawn = scene.cube->GetComponent<Engine::MeshRenderer>();
    ASSERT_NE(drawn, nullptr);
    drawn->mesh = skinned;
    drawn->bones = {scene.cube};
    Frame();
    const auto& stats = renderer->FrameStats();
    EXPECT_EQ(stats.sceneTriangles, 12 + 2) << "the cube and the plane";
    EXPECT_EQ(stats.shadowTriangles, 2 + 2) << "the cube's shadow triangles and the plane";
    EXPECT_GT(RedPixels(renderer->ReadScenePixels()), 100) << "the bent cube is drawn";
}

// A skinned body goes first among the opaque draws, wherever its object and material came in the
// scene's making, so that the props it hides fail the depth test before they are shaded.
TEST_F(GlesRendererCullingTest, ASkinnedMeshIsDrawnBeforeTheRigidMeshes) {
    const auto skinned = SkinnedCube();
    ASSERT_TRUE(skinned);
    constexpr int kRigid = 4;
    for (int body = 0; body <= kRigid; ++body) {
        MakeRuntime();
        AddCamera({0.f, 3.f, -8.f}, {0.f, 0.f, 0.f});
        AddLight({0.3f, -1.f, 0.5f});
        // The body is made `body` rigid cubes into the scene: its material among theirs in age.
        const Engine::Material* bodyMaterial = nullptr;
        for (int i = 0; i <= kRigid; ++i) {
            auto& object = Add(i == body ? "Body" : "Prop", Engine::PrimitiveType::Cube,
                               {0.2f * static_cast<float>(i), 0.5f, 0.8f, 1.f});
            object.Transform().SetPosition({0.f, 0.f, static_cast<float>(i - kRigid / 2) * 1.2f});
            if (i == body) {
                auto* drawn = object.GetComponent<Engine::MeshRenderer>();
                ASSERT_NE(drawn, nullptr);
                drawn->mesh = skinned;
                drawn->bones = {&object};
                bodyMaterial = drawn->SharedMaterial().get();
            }
        }
        Frame();
        const std::vector<const Engine::Material*> order = renderer->OpaqueDrawOrder();
        ASSERT_EQ(order.size(), static_cast<std::size_t>(kRigid + 1)) << "made " << body << " cubes in";
        EXPECT_EQ(order.front(), bodyMaterial) << "made " << body << " cubes in";
    }
}

/// How far the drawn outline of an unlit white sphere strays from its true circle: the largest
/// difference, in pixels, between the true radius and the distance from the centre to the last white
/// pixel along 90 directions.
float OutlineError(const PixelImage& image, float cx, float cy, float radius) {
    float worst = 0.f;
    for (int i = 0; i < 90; ++i) {
        const float angle = static_cast<float>(i) * 2.f * std::numbers::pi_v<float> / 90.f;
        const float dx = std::cos(angle);
        const float dy = std::sin(angle);
        float edge = 0.f;
        for (float r = 0.f; r < radius * 1.5f + 4.f; r += 0.25f) {
            const auto p = image.At(static_cast<int>(cx + dx * r), static_cast<int>(cy + dy * r));
            if (p.r > 128) {
                edge = r;
            }
        }
        worst = std::max(worst, std::abs(edge - radius));
    }
    return worst;
}

TEST_F(GlesRendererCullingTest, RoundMeshesFarAwayUseFewerTrianglesWithoutTheirOutlineStraying) {
    // A sphere of diameter 2 straight ahead, at distances where it covers from most of the screen's
    // width to a few pixels.
    auto& camera = AddCamera({0.f, 0.f, 0.f}, {0.f, 0.f, 1.f});
    camera.fieldOfView = 60.f;
    auto& ball = Add("White", Engine::PrimitiveType::Sphere, Engine::Color::White(), Engine::Shader::Unlit);
    ball.Transform().SetLocalScale({2.f, 2.f, 2.f});
    const auto finest =
        static_cast<long long>(Engine::Mesh::Primitive(Engine::PrimitiveType::Sphere)->TriangleCount());
    const float allowance = Engine::Gles::GlesRendererSettings{}.detailPixels;
    long long previous = finest;
    long long fewest = finest;
    for (const float distance : {5.f, 8.f, 12.f, 25.f, 50.f, 100.f}) {
        ball.Transform().SetPosition({0.f, 0.f, distance});
        Frame();
        const long long triangles = renderer->FrameStats().sceneTriangles;
        EXPECT_LE(triangles, previous) << "at " << distance;
        previous = triangles;
        fewest = std::min(fewest, triangles);
        // The true outline: a sphere of radius 1 at distance d fills an angle asin(1 / d) about the centre.
        const PixelImage image = renderer->ReadScenePixels();
        const float pixelsPerTan =
            static_cast<float>(image.height) * 0.5f / std::tan(std::numbers::pi_v<float> / 6.f);
        const float radius = pixelsPerTan * std::tan(std::asin(1.f / distance));
        const float error = OutlineError(image, static_cast<float>(image.width) * 0.5f,
                                         static_cast<float>(image.height) * 0.5f, radius);
        // The allowance, and a pixel for where the edge falls between pixel centres.
        EXPECT_LT(error, allowance + 1.f)
            << "at " << distance << " with " << triangles << " triangles, radius " << radius;
    }
    EXPECT_LT(fewest * 4, finest) << "a sphere a few pixels across still draws its finest level";
}

TEST_F(GlesRendererCullingTest, ShadowCastersUseTheDetailTheShadowMapsTexelsAskFor) {
    // A ball on a floor wide enough that the shadow map's texels are centimetres across.
    AddCamera({0.f, 3.f, -4.f}, {0.f, 0.f, 0.f});
    AddLight({0.3f, -1.f, 0.2f});
    auto& floor = Add("Floor", Engine::PrimitiveType::Plane, {0.8f, 0.8f, 0.8f, 1.f});
    floor.Transform().SetLocalScale({4.f, 1.f, 4.f});
    auto& ball = Add("Ball", Engine::PrimitiveType::Sphere, {0.8f, 0.1f, 0.1f, 1.f});
    ball.Transform().SetPosition({0.f, 1.f, 0.f});
    ball.Transform().SetLocalScale({0.5f, 0.5f, 0.5f});
    Frame();
    const auto finest =
        static_cast<long long>(Engine::Mesh::Primitive(Engine::PrimitiveType::Sphere)->TriangleCount());
    EXPECT_LT(renderer->FrameStats().shadowTriangles, 2 + finest / 2);
    // Its shadow still falls under it.
    const PixelImage image = renderer->ReadScenePixels();
    const Engine::Camera& camera = *Engine::Camera::Main(runtime->Runtime());
    const int shadowed = Luminance(ScenePixelAt(image, camera, {0.3f, 0.f, 0.2f}));
    const int lit = Luminance(ScenePixelAt(image, camera, {1.f, 0.f, -0.2f}));
    EXPECT_LT(shadowed * 4, lit * 3) << "shadowed " << shadowed << " lit " << lit;
}

TEST_F(GlesRendererCullingTest, ASecondCascadeIsDrawnOnlyWhenTheSceneReachesBeyondItsSplit) {
    // Two cascades over 200 m split at about 33 m in view depth; the cube on its plane lies within 14 m.
    Engine::RenderProfile profile;
    profile.shadowCascadeCount = 2;
    profile.shadowDistance = 256.f;
    runtime->Runtime().RenderProfiles().SetProfiles({profile});
    const auto scene = RenderScenes::BuildCubeOnPlane(runtime->Runtime());
    const auto shadowedAndLit = [&] {
        const PixelImage image = renderer->ReadScenePixels();
        return std::pair{Luminance(ScenePixelAt(image, *scene.camera, {0.85f, 0.f, 0.3f})),
                         Luminance(ScenePixelAt(image, *scene.camera, {-1.2f, 0.f, -1.5f}))};
    };
    Frame();
    EXPECT_EQ(renderer->FrameStats().cascades, 1);
    EXPECT_EQ(renderer->FrameStats().shadowDrawCalls, 2); // the plane and the cube, once
    const auto [shadowed, lit] = shadowedAndLit();
    EXPECT_LT(shadowed * 4, lit * 3) << "shadowed " << shadowed << " lit " << lit;

    // A tower far down the view gives the second cascade something to shade.
    auto& tower = runtime->Create("Tower");
    tower.Transform().SetPosition({0.f, 2.f, 60.f});
    tower.Transform().SetLocalScale({2.f, 4.f, 2.f});
    Engine::MeshRenderer::AddPrimitive(tower, Engine::PrimitiveType::Cube,
                                       Engine::Material::Create("Grey", {0.6f, 0.6f, 0.6f, 1.f}));
    Frame();
    EXPECT_EQ(renderer->FrameStats().cascades, 2);
    const auto [shadowedNear, litNear] = shadowedAndLit();
    EXPECT_LT(shadowedNear * 4, litNear * 3) << "shadowed " << shadowedNear << " lit " << litNear;
}

TEST_F(GlesRendererCullingTest, TheBarsBesideTheImageAreClearedEveryFrame) {
    RenderScenes::BuildCubeOnPlane(runtime->Runtime());
    // First the image fills the window; then the window is wider than the screen's shape, and the
    // strips beside the image must not keep the last frame.
    renderer->SetDrawableSize(screenWidth, screenHeight);
    Frame();
    renderer->SetDrawableSize(screenWidth + 100, screenHeight);
    Frame();
    const PixelImage window = renderer->ReadWindowPixels();
    const Engine::Gles::PresentRect rect = renderer->Presented();
    ASSERT_GT(rect.x, 10);
    for (int y = 0; y < window.height; y += 16) {
        for (const int x : {1, rect.x - 2, rect.x + rect.width + 1, window.width - 2}) {
            const auto p = window.At(x, y);
            ASSERT_EQ(p.r + p.g + p.b, 0) << "at " << x << ", " << y;
        }
    }
}

} // namespace
