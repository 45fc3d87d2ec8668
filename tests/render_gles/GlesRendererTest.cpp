#include "platform/render/gles/GlesRenderer.h"

#include "platform/render/Camera.h"
#include "platform/render/DebugLines.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"

#include <GLES3/gl31.h>

#include <set>
#include <string>

#include "GlesTestSupport.h"
#include "RenderScenes.h"

namespace {

using Engine::Gles::PixelImage;
using GlesTest::GlesFixture;
using GlesTest::Luminance;

class GlesRendererTest : public GlesFixture {};

TEST_F(GlesRendererTest, LitCubeIsRedAndItsShadowDarkensThePlane) {
    const auto scene = RenderScenes::BuildCubeOnPlane(runtime->Runtime());
    Frame();
    const PixelImage image = renderer->ReadScenePixels();
    ASSERT_EQ(image.width, screenWidth);

    const auto cube = ScenePixelAt(image, *scene.camera, {0.f, 0.5f, -0.5f}); // the face towards the camera
    EXPECT_GT(cube.r, 90);
    EXPECT_GT(cube.r, 2 * cube.g);
    EXPECT_GT(cube.r, 2 * cube.b);

    // The top face's shadow lands at x 0…1, z −0.25…0.75; (0.85, 0.3) is in it, beside the cube.
    const auto shadowed = ScenePixelAt(image, *scene.camera, {0.85f, 0.f, 0.3f});
    // Open floor on the other side of the cube from the shadow, as the reference brightness.
    const auto lit = ScenePixelAt(image, *scene.camera, {-1.2f, 0.f, -1.5f});
    // Integer form of "below three quarters": with the lit floor at 200, the shadowed spot must be
    // under 150.
    EXPECT_LT(Luminance(shadowed) * 4, Luminance(lit) * 3)
        << "shadowed " << Luminance(shadowed) << " lit " << Luminance(lit);

    // Without shadows from the light, the same spot is as bright as the open floor.
    scene.light->shadows = false;
    // The pixels come from the last drawn frame, so the light's change needs a new one before
    // reading.
    Frame();
    const PixelImage unshadowed = renderer->ReadScenePixels();
    const int spot = Luminance(ScenePixelAt(unshadowed, *scene.camera, {0.85f, 0.f, 0.3f}));
    EXPECT_GT(spot * 10, Luminance(ScenePixelAt(unshadowed, *scene.camera, {-1.2f, 0.f, -1.5f})) * 9);
}

TEST_F(GlesRendererTest, TargetFollowsSetResolutionWhileTheWindowKeepsItsSize) {
    RenderScenes::BuildCubeOnPlane(runtime->Runtime());
    Frame();
    EXPECT_EQ(renderer->FrameStats().targetWidth, screenWidth);
    EXPECT_EQ(renderer->FrameStats().targetHeight, screenHeight);

    // Exactly half of 216 × 480 in both directions. The shape is unchanged, so the image fills the
    // window without bars and the middle of one is the middle of the other.
    runtime->Runtime().Screen().SetResolution(108, 240, true);
    Frame();
    EXPECT_EQ(renderer->FrameStats().targetWidth, 108);
    EXPECT_EQ(renderer->FrameStats().targetHeight, 240);
    const PixelImage scene = renderer->ReadScenePixels();
    EXPECT_EQ(scene.width * scene.height, 108 * 240);
    GLint width = 0;
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, renderer->Target().ResolvedFramebuffer());
    glBindTexture(GL_TEXTURE_2D, renderer->Target().ColorTexture());
    // Asks GL for the size of the texture bound just above, so the check does not rest on the
    // renderer's own counts.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 108);

    const PixelImage window = renderer->ReadWindowPixels();
    EXPECT_EQ(window.width, screenWidth);
    EXPECT_EQ(window.height, screenHeight);
    // The smaller image is scaled up to fill the window: the cube is still red in the middle.
    const auto middle = window.At(screenWidth / 2, screenHeight / 2);
    EXPECT_GT(middle.r, 2 * middle.g);
}

// What one run asks of the render profile; an antiAliasing of 1 means a single sample, without
// multisampling.
struct ProfileCase {
    int shadowMapResolution;
    int antiAliasing;
    int cascades;
};

class GlesRendererProfileTest : public GlesFixture, public ::testing::WithParamInterface<ProfileCase> {};

TEST_P(GlesRendererProfileTest, MultisamplingAndShadowMapFollowTheActiveProfile) {
    const ProfileCase c = GetParam();
    Engine::RenderProfile profile;
    profile.shadowMapResolution = c.shadowMapResolution;
    profile.antiAliasing = c.antiAliasing;
    profile.shadowCascadeCount = c.cascades;
    // Keeps the cascade split close to the camera. The two-cascade case needs the scene to reach
    // past the split, because a second cascade with nothing to shade is not drawn.
    profile.shadowDistance = 40.f;
    // The tested profile goes second, behind a default one, so the renderer must follow the active
    // index and not simply take the first entry.
    runtime->Runtime().RenderProfiles().SetProfiles({Engine::RenderProfile{}, profile});
    runtime->Runtime().RenderProfiles().SetActive(1);
    RenderScenes::BuildCubeOnPlane(runtime->Runtime());
    Frame();

    GLint samples = -1;
    glBindFramebuffer(GL_FRAMEBUFFER, renderer->Target().DrawFramebuffer());
    glGetIntegerv(GL_SAMPLES, &samples);
    // A driver may round a sample count up to one it supports (llvmpipe offers 1 and 4).
    EXPECT_GE(std::max(samples, 1), c.antiAliasing);
    // GL reports 0 samples for a framebuffer without multisampling, which counts as 1 here. The
    // stats must give what the driver granted: a request for 2 that is rounded up to 4 has to read
    // 4.
    EXPECT_EQ(renderer->FrameStats().samples, std::max(samples, 1));

    GLint width = 0;
    GLint layers = 0;
    glBindTexture(GL_TEXTURE_2D_ARRAY, renderer->Shadows().Texture());
    glGetTexLevelParameteriv(GL_TEXTURE_2D_ARRAY, 0, GL_TEXTURE_WIDTH, &width);
    // For an array texture the depth is its number of layers, one for each cascade.
    glGetTexLevelParameteriv(GL_TEXTURE_2D_ARRAY, 0, GL_TEXTURE_DEPTH, &layers);
    EXPECT_EQ(width, c.shadowMapResolution);
    EXPECT_EQ(layers, c.cascades);
    EXPECT_EQ(renderer->FrameStats().cascades, c.cascades);
    // Each cascade draws the casters (plane and cube) once.
    EXPECT_EQ(renderer->FrameStats().shadowDrawCalls, 2 * c.cascades);
}

INSTANTIATE_TEST_SUITE_P(Profiles, GlesRendererProfileTest,
                         ::testing::Values(ProfileCase{1024, 1, 1}, ProfileCase{2048, 4, 2},
                                           ProfileCase{512, 2, 1}));

enum class Picture { Scene, Window };

/// Distinct grey levels along the edges of a white unlit cube on black, in the scene image or in the
/// window it is presented to.
int EdgeShades(GlesFixture& fixture, Testing::TestRuntime& runtime, Engine::Gles::GlesRenderer& renderer,
               int msaa, Picture picture = Picture::Scene) {
    (void)fixture;
    Engine::RenderProfile profile;
    profile.antiAliasing = msaa;
    runtime->RenderProfiles().SetProfiles({profile});
    Engine::Camera* camera = Engine::Camera::Main(runtime.Runtime());
    if (!camera) {
        auto& cameraObject = runtime.Create("Camera");
        camera = &cameraObject.AddComponent<Engine::Camera>();
        camera->clearColor = Engine::Color::Black();
        cameraObject.Transform().SetPosition({0.f, 0.f, -3.f});
        auto& cube = runtime.Create("Cube");
        cube.Transform().SetEulerAngles({0.f, 0.f, 20.f}); // slanted edges
        Engine::MeshRenderer::AddPrimitive(
            cube, Engine::PrimitiveType::Cube,
            Engine::Material::Create("White", Engine::Color::White(), Engine::Shader::Unlit));
    }
    runtime.Step(1.0 / 60.0);
    const PixelImage image =
        picture == Picture::Scene ? renderer.ReadScenePixels() : renderer.ReadWindowPixels();
    std::set<int> shades;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            shades.insert(image.At(x, y).r);
        }
    }
    return static_cast<int>(shades.size());
}

TEST_F(GlesRendererTest, FourSamplesGiveIntermediateEdgeColoursThatOneSampleDoesNot) {
    EXPECT_EQ(EdgeShades(*this, *runtime, *renderer, 1), 2); // black and white only
    // Four samples can cover a pixel by a quarter, a half or three quarters, giving up to five
    // shades with black and white. More than 3 asks for at least two of those in between.
    EXPECT_GT(EdgeShades(*this, *runtime, *renderer, 4), 3);
}

TEST_F(GlesRendererTest, OneSampleEdgesAreSmoothedOnTheWayToTheWindow) {
    // The scene image keeps its hard edge; the presented picture shows shades between black and white
    // along the slanted edges, while the cube's face and the background stay flat.
    EXPECT_EQ(EdgeShades(*this, *runtime, *renderer, 1, Picture::Scene), 2);
    EXPECT_GT(EdgeShades(*this, *runtime, *renderer, 1, Picture::Window), 3);
    const PixelImage window = renderer->ReadWindowPixels();
    const auto face = window.At(screenWidth / 2, screenHeight / 2);
    const auto corner = window.At(2, 2);
    EXPECT_EQ(face.r, 255);
    EXPECT_EQ(corner.r, 0);
    // Multisampled scenes are presented as they are: no second softening.
    const int multisampled = EdgeShades(*this, *runtime, *renderer, 4, Picture::Scene);
    EXPECT_EQ(EdgeShades(*this, *runtime, *renderer, 4, Picture::Window), multisampled);
    // Switched off, the one-sample scene reaches the window with its hard edge.
    renderer->SetEdgeSmoothing(false);
    EXPECT_EQ(EdgeShades(*this, *runtime, *renderer, 1, Picture::Window), 2);
}

TEST_F(GlesRendererTest, SharedMaterialsAndMeshesAreBatchedAndUploadedOnce) {
    auto& runtimeRef = runtime->Runtime();
    auto& cameraObject = runtime->Create("Camera");
    cameraObject.AddComponent<Engine::Camera>();
    // Far enough back to hold all the boxes in view; culled ones would be missing from
    // meshInstances.
    cameraObject.Transform().SetPosition({0.f, 5.f, -20.f});
    cameraObject.Transform().LookAt({0.f, 0.f, 0.f});
    const auto red = Engine::Material::Create("Red", Engine::Color::Red());
    const auto blue = Engine::Material::Create("Blue", Engine::Color::Blue());
    // Interleaved in creation order: sorting must still give one batch per material and mesh.
    for (int i = 0; i < 100; ++i) {
        auto& box = runtime->Create("Box");
        // Ten columns by ten rows: box 37 lands at x 2, z 3 and, being odd, is red.
        box.Transform().SetPosition({static_cast<float>(i % 10) - 5.f, 0.f, static_cast<float>(i / 10)});
        Engine::MeshRenderer::AddPrimitive(box, Engine::PrimitiveType::Cube, i % 2 ? red : blue);
    }
    Frame();
    // A second frame shows that the mesh is not uploaded again: one cube mesh serves both
    // materials and both frames.
    Frame();
    const auto& stats = renderer->FrameStats();
    EXPECT_EQ(stats.meshInstances, 100);
    EXPECT_EQ(stats.batches, 2);
    EXPECT_EQ(stats.sceneDrawCalls, 2);
    EXPECT_EQ(renderer->Meshes().Uploads(), 1u);
    (void)runtimeRef;
}

TEST_F(GlesRendererTest, ParticlesAndDiagnosticLinesAreDrawn) {
    const auto scene = RenderScenes::BuildCubeOnPlane(runtime->Runtime());
    // Hidden, the cube cannot cover the particle or add a fourth draw call to the count below.
    scene.cube->SetActive(false);
    Engine::DrawLine(runtime->Runtime(), {-3.f, 0.01f, -1.f}, {3.f, 0.01f, -1.f}, Engine::Color::Green(),
                     10.f);
    auto& effect = runtime->Create("Effect");
    effect.Transform().SetPosition({0.f, 1.f, 0.f});
    auto& particles = effect.AddComponent<Engine::ParticleSystem>();
    // No speed, no spread and a single burst leave one particle exactly at the effect's position,
    // where the pixel is sampled. Equal start and end colours make its age irrelevant.
    particles.settings.startSpeed = 0.f;
    particles.settings.shapeRadius = 0.f;
    particles.settings.startSize = 1.f;
    particles.settings.burstCount = 1;
    particles.settings.emissionRate = 0.f;
    particles.settings.startColor = {1.f, 1.f, 0.f, 1.f};
    particles.settings.endColor = {1.f, 1.f, 0.f, 1.f};
    particles.Play(); // again, with the burst set
    Frame();
    const PixelImage image = renderer->ReadScenePixels();
    const auto center = ScenePixelAt(image, *scene.camera, {0.f, 1.f, 0.f});
    EXPECT_GT(center.r, 200);
    EXPECT_GT(center.g, 200);
    EXPECT_LT(center.b, 80);
    // The line is one pixel thin: look a pixel above and below where it projects.
    const Engine::Vector3 onLine = scene.camera->WorldToScreenPoint(
        {-0.5f, 0.01f, -1.f}, {static_cast<float>(image.width), static_cast<float>(image.height)});
    int greenest = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        // Screen y counts up from the bottom and image rows down from the top: in a 480-pixel
        // image, y 200 is row 279, so rows 278 to 280 are read.
        const auto p =
            image.At(static_cast<int>(onLine.x), image.height - 1 - static_cast<int>(onLine.y) + dy);
        // Green beyond red, so a pixel with as much red as green, such as the yellow particle's,
        // scores zero.
        greenest = std::max(greenest, p.g - p.r);
    }
    EXPECT_GT(greenest, 100);
    EXPECT_EQ(renderer->FrameStats().sceneDrawCalls, 3); // floor, particles, lines
}

TEST_F(GlesRendererTest, ReleaseFreesTheGlObjectsAndLaterFramesDrawNothing) {
    RenderScenes::BuildCubeOnPlane(runtime->Runtime());
    Frame();
    // The name is taken before the release, so that GL can be asked about the same texture
    // afterwards.
    const GLuint texture = renderer->Shadows().Texture();
    ASSERT_TRUE(glIsTexture(texture));
    renderer->Release();
    EXPECT_FALSE(glIsTexture(texture));
    // The renderer is still a system of the runtime, so stepping reaches it even after its
    // release.
    Frame(); // must not touch freed objects
    EXPECT_TRUE(renderer->Released());
}

TEST(PresentRect, FitsTheScreenIntoTheWindowWithBars) {
    struct Case {
        int windowWidth, windowHeight, screenWidth, screenHeight;
        Engine::Gles::PresentRect expected;
    };
    // The screen's width is 0.45 of its height. A window 800 × 1200 allows 1200 · 0.45 = 540
    // across, leaving (800 − 540) / 2 = 130 on each side; 540 × 1600 allows 540 / 0.45 = 1200 in
    // height, leaving 200 above and below. A window without area must give an empty rectangle.
    const Case cases[] = {
        {540, 1200, 1080, 2400, {0, 0, 540, 1200}},   // same aspect
        {800, 1200, 1080, 2400, {130, 0, 540, 1200}}, // wider window: bars left and right
        {540, 1600, 1080, 2400, {0, 200, 540, 1200}}, // taller window: bars above and below
        {0, 0, 1080, 2400, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const auto rect =
            Engine::Gles::PresentRect::Fit(c.windowWidth, c.windowHeight, c.screenWidth, c.screenHeight);
        EXPECT_EQ(rect.x, c.expected.x);
        EXPECT_EQ(rect.y, c.expected.y);
        EXPECT_EQ(rect.width, c.expected.width);
        EXPECT_EQ(rect.height, c.expected.height);
    }
}

} // namespace
