#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"

#include "GlesTestSupport.h"

namespace {

using Engine::Gles::PixelImage;
using GlesTest::GlesFixture;
using GlesTest::Luminance;

/// A white sphere of radius 1 seen square from the side, lit by ambient light alone (the key light
/// off), so that each pixel shows the ambient that reaches its normal.
class GlesLightingTest : public GlesFixture {
protected:
    void SetUp() override {
        GlesFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        auto& cameraObject = runtime->Runtime().Scene().CreateObject("Main Camera");
        cameraObject.SetTag("MainCamera");
        camera = &cameraObject.AddComponent<Engine::Camera>();
        camera->clearColor = Engine::Color::Black();
        cameraObject.Transform().SetPosition({0.f, 0.f, -4.f});
        cameraObject.Transform().LookAt({0.f, 0.f, 0.f});

        auto& lightObject = runtime->Runtime().Scene().CreateObject("Sun");
        light = &lightObject.AddComponent<Engine::Light>();
        light->intensity = 0.f;
        light->shadows = false;
        lightObject.Transform().SetForward({0.f, -1.f, 0.f});

        auto& sphere = runtime->Runtime().Scene().CreateObject("Sphere");
        sphere.Transform().SetLocalScale({2.f, 2.f, 2.f});
        Engine::MeshRenderer::AddPrimitive(sphere, Engine::PrimitiveType::Sphere,
                                           Engine::Material::Create("White", Engine::Color::White()));
    }

    /// The sphere's pixels where its normal points mostly up, and mostly down (towards the camera a
    /// little, so that both are in view).
    PixelImage::Pixel Top(const PixelImage& image) const {
        return ScenePixelAt(image, *camera, {0.f, 0.85f, -0.5f});
    }
    PixelImage::Pixel Bottom(const PixelImage& image) const {
        return ScenePixelAt(image, *camera, {0.f, -0.85f, -0.5f});
    }

    Engine::Camera* camera = nullptr;
    Engine::Light* light = nullptr;
};

TEST_F(GlesLightingTest, AFaceTurnedDownIsDarkerThanOneTurnedUp) {
    Frame();
    const PixelImage image = renderer->ReadScenePixels();
    const auto top = Top(image);
    const auto bottom = Bottom(image);
    EXPECT_GT(Luminance(bottom), 10) << "the ground's bounce still lights the underside";
    EXPECT_GT(Luminance(top), Luminance(bottom) + 15);
}

TEST_F(GlesLightingTest, FacesTakeTheSkyFromAboveAndTheGroundFromBelow) {
    light->ambientColor = {0.f, 0.f, 1.f, 1.f};
    light->groundColor = {1.f, 0.f, 0.f, 1.f};
    Frame();
    const PixelImage image = renderer->ReadScenePixels();
    const auto top = Top(image);
    const auto bottom = Bottom(image);
    EXPECT_GT(top.b, 3 * top.r) << "from above: the sky's blue";
    EXPECT_GT(bottom.r, 3 * bottom.b) << "from below: the ground's red";
    // Square to the camera (normal level with the horizon) the two meet halfway.
    const auto middle = ScenePixelAt(image, *camera, {0.f, 0.f, -1.f});
    EXPECT_NEAR(middle.r, middle.b, 12);
    EXPECT_GT(middle.r, 100);
}

} // namespace
