#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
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

    /// A grey floor seen from above under the same key light, and over it `shape` scaled to `size`.
    void BuildFloorScene(Engine::PrimitiveType shape, const Engine::Vector3& size,
                         const Engine::Vector3& rotation) {
        BuildFloor();
        auto& caster = runtime->Runtime().Scene().CreateObject("Caster");
        caster.Transform().SetPosition({0.f, 0.25f, 0.f});
        caster.Transform().SetLocalEulerAngles(rotation);
        caster.Transform().SetLocalScale(size);
        Engine::MeshRenderer::AddPrimitive(caster, shape,
                                           Engine::Material::Create("Dark", {0.2f, 0.2f, 0.2f, 1.f}));
    }

    /// The floor scene's camera, light and floor, with nothing over the floor yet.
    void BuildFloor() {
        auto& cameraObject = runtime->Runtime().Scene().CreateObject("Main Camera");
        cameraObject.SetTag("MainCamera");
        auto& camera = cameraObject.AddComponent<Engine::Camera>();
        camera.clearColor = {0.1f, 0.1f, 0.15f, 1.f};
        cameraObject.Transform().SetPosition({0.f, 1.5f, -0.8f});
        cameraObject.Transform().LookAt({0.f, 0.f, 0.f});

        auto& lightObject = runtime->Runtime().Scene().CreateObject("Sun");
        light = &lightObject.AddComponent<Engine::Light>();
        lightObject.Transform().SetForward(Engine::Math::Normalize(Engine::Vector3{0.3f, -1.f, 0.4f}));

        auto& floor = runtime->Runtime().Scene().CreateObject("Floor");
        Engine::MeshRenderer::AddPrimitive(floor, Engine::PrimitiveType::Plane,
                                           Engine::Material::Create("Floor", {0.7f, 0.7f, 0.7f, 1.f}));
    }

    /// Pixels that the shadow map darkens by more than 8 %: the frame with shadows against the same
    /// frame without.
    int ShadowedPixels() {
        light->shadows = false;
        Frame();
        const PixelImage open = renderer->ReadScenePixels();
        light->shadows = true;
        Frame();
        EXPECT_GT(renderer->FrameStats().cascades, 0) << "the light must throw shadows for this test";
        const PixelImage shadowed = renderer->ReadScenePixels();
        int darker = 0;
        for (int y = 0; y < open.height; ++y) {
            for (int x = 0; x < open.width; ++x) {
                if (Luminance(shadowed.At(x, y)) * 100 < Luminance(open.At(x, y)) * 92) {
                    ++darker;
                }
            }
        }
        return darker;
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

// A rod a millimetre across is thinner than a shadow texel: drawn into the shadow map it covers a
// scattered few texels, which throw a dotted shadow that crawls as it moves (a mosquito's legs).
TEST_F(GlesShadowFilterTest, AThreadThinnerThanAShadowTexelCastsNoDottedShadow) {
    BuildFloorScene(Engine::PrimitiveType::Cylinder, {0.001f, 0.3f, 0.001f}, {0.f, 0.f, 90.f});
    EXPECT_EQ(ShadowedPixels(), 0);
}

// A square sheet made from arrays, its front face turned down, away from the light, over the
// floor of the floor scene. Marked closed, only its front faces could ever be seen, so the shadow
// pass skips its back face, the one the light sees, and it casts nothing; an open one casts from
// both sides.
TEST_F(GlesShadowFilterTest, OnlyAnOpenMeshCastsFromItsBackFaces) {
    BuildFloor();
    auto& sheet = runtime->Runtime().Scene().CreateObject("Sheet");
    sheet.Transform().SetPosition({0.f, 0.25f, 0.f});
    auto& drawn = sheet.AddComponent<Engine::MeshRenderer>();
    drawn.SetSharedMaterial(Engine::Material::Create("Dark", {0.2f, 0.2f, 0.2f, 1.f}));
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed" : "open");
        drawn.mesh = Engine::Mesh::Create("DownwardSheet",
                                          {{-0.15f, 0.f, -0.15f}, {0.15f, 0.f, -0.15f}, {-0.15f, 0.f, 0.15f},
                                           {0.15f, 0.f, 0.15f}},
                                          {}, {}, {0, 1, 2, 1, 3, 2}, nullptr, closed);
        ASSERT_TRUE(drawn.mesh);
        EXPECT_EQ(drawn.mesh->Closed(), closed);
        if (closed) {
            EXPECT_EQ(ShadowedPixels(), 0);
        } else {
            EXPECT_GT(ShadowedPixels(), 500);
        }
    }
}

// Thin in one direction only, a sheet still throws its whole shadow.
TEST_F(GlesShadowFilterTest, ASheetThinnerThanAShadowTexelStillCasts) {
    BuildFloorScene(Engine::PrimitiveType::Cube, {0.3f, 0.001f, 0.3f}, {0.f, 0.f, 0.f});
    EXPECT_GT(ShadowedPixels(), 500);
}

} // namespace
