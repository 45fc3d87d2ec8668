#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"

#include <algorithm>

#include "GlesTestSupport.h"

namespace {

using Engine::Gles::PixelImage;
using GlesTest::GlesFixture;
using GlesTest::Luminance;

class GlesShadowFilterTest : public GlesFixture {
protected:
    /// A red sphere of radius 1 resting on a grey floor, its lit side towards the camera, under a
    /// key light that comes in from above at a slant, as the levels' key light does.
    void BuildSphereScene() {
        auto& cameraObject = runtime->Runtime().Scene().CreateObject("Main Camera");
        cameraObject.SetTag("MainCamera");
        auto& camera = cameraObject.AddComponent<Engine::Camera>();
        camera.clearColor = {0.1f, 0.1f, 0.15f, 1.f};
        cameraObject.Transform().SetPosition({-1.5f, 2.5f, -3.5f});
        cameraObject.Transform().LookAt({0.f, 1.f, 0.f});

        auto& lightObject = runtime->Runtime().Scene().CreateObject("Sun");
        light = &lightObject.AddComponent<Engine::Light>();
        lightObject.Transform().SetForward(Engine::Math::Normalize(Engine::Vector3{0.6f, -1.f, 0.8f}));

        auto& floor = runtime->Runtime().Scene().CreateObject("Floor");
        Engine::MeshRenderer::AddPrimitive(floor, Engine::PrimitiveType::Plane,
                                           Engine::Material::Create("Floor", {0.7f, 0.7f, 0.7f, 1.f}));
        auto& sphere = runtime->Runtime().Scene().CreateObject("Sphere");
        sphere.Transform().SetPosition({0.f, 1.f, 0.f});
        sphere.Transform().SetLocalScale({2.f, 2.f, 2.f});
        Engine::MeshRenderer::AddPrimitive(sphere, Engine::PrimitiveType::Sphere,
                                           Engine::Material::Create("Red", {0.9f, 0.1f, 0.1f, 1.f}));
    }

    Engine::Light* light = nullptr;
};

TEST_F(GlesShadowFilterTest, TheLitSideOfASphereHasNoDarkSpeckles) {
    BuildSphereScene();
    light->shadows = false;
    Frame();
    const PixelImage open = renderer->ReadScenePixels();
    light->shadows = true;
    Frame();
    ASSERT_GT(renderer->FrameStats().cascades, 0) << "the light must throw shadows for this test";
    const PixelImage shadowed = renderer->ReadScenePixels();

    // The sphere's well-lit pixels, found in the picture without shadows: red, and at least half as
    // bright as its brightest red. Nothing stands between them and the light, so the shadow map must
    // leave each one as it was; acne shows as scattered pixels that lose their direct light.
    int brightest = 0;
    for (int y = 0; y < open.height; ++y) {
        for (int x = 0; x < open.width; ++x) {
            const auto p = open.At(x, y);
            if (p.r > 2 * p.g && p.r > 2 * p.b) {
                brightest = std::max(brightest, static_cast<int>(p.r));
            }
        }
    }
    ASSERT_GT(brightest, 120);
    int litPixels = 0;
    int speckles = 0;
    for (int y = 0; y < open.height; ++y) {
        for (int x = 0; x < open.width; ++x) {
            const auto before = open.At(x, y);
            if (!(before.r > 2 * before.g && before.r > 2 * before.b && before.r * 2 > brightest)) {
                continue;
            }
            ++litPixels;
            if (Luminance(shadowed.At(x, y)) * 100 < Luminance(before) * 92) {
                ++speckles;
            }
        }
    }
    EXPECT_GT(litPixels, 2000);
    EXPECT_EQ(speckles, 0) << "of " << litPixels << " lit pixels";
}

} // namespace
