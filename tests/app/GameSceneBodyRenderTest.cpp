// The human's skin as a player sees it at the punch, drawn by the GL ES renderer offscreen: the
// punching arm is one piece from shoulder to fist, however far the ragdoll's parts are pulled apart.

#include "app/GameScene.h"
#include "game/BodyPart.h"
#include "game/HumanRecipe.h"
#include "game/Level.h"
#include "game/Main.h"
#include "game/Puncher.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderScene.h"
#include "platform/render/gles/GlesRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "GameScenePictureFixture.h"
#include "render_gles/GlesTestSupport.h"
#include "support/TestRuntime.h"

namespace {

using Engine::Vector3;
using Engine::Gles::PixelImage;

class GameSceneBodyRenderTest : public ::testing::Test, protected GameScenePictures::Fixture {
protected:
    void SetUp() override {
        if (!GlesTest::OffscreenContext::Get().Ready()) {
            GTEST_SKIP() << "no OpenGL ES 3 context can be created here: "
                         << GlesTest::OffscreenContext::Get().Reason();
        }
        OpenRenderer(PictureSettings());
        App::GameSceneSettings scene;
        scene.autopilot = true;
        BuildScene(scene);
        renderer->SetDiagnosticLines(false);
    }

    Engine::MeshRenderer* Body() {
        for (Engine::MeshRenderer* r : Engine::RenderScene::Of(runtime->Runtime()).MeshRenderers()) {
            if (r->mesh && r->mesh->Skin()) {
                return r;
            }
        }
        return nullptr;
    }

    /// Where a world point lands in the scene image (x right, y down); false behind the camera.
    bool OnScreen(const Vector3& world, const PixelImage& image, int& x, int& y) const {
        const Engine::Camera* camera = Engine::Camera::Main(runtime->Runtime());
        const Vector3 p = camera->WorldToScreenPoint(
            world, {static_cast<float>(image.width), static_cast<float>(image.height)});
        x = static_cast<int>(p.x);
        y = image.height - 1 - static_cast<int>(p.y);
        return p.z > 0.f && x >= 0 && y >= 0 && x < image.width && y < image.height;
    }

    /// The pixels where the bare skin of the forearms, hands and shins shows: those that change when
    /// that skin's material is drawn green instead (the torso behind an arm never counts as arm).
    std::vector<bool> SkinMask(Engine::MeshRenderer& body, PixelImage& drawn) {
        renderer->Render();
        drawn = renderer->ReadScenePixels();
        Engine::Material& skin = *body.materials.front();
        const Engine::Color was = skin.Color();
        skin.SetColor({0.f, 1.f, 0.f, 1.f});
        renderer->Render();
        const PixelImage green = renderer->ReadScenePixels();
        skin.SetColor(was);
        std::vector<bool> mask(static_cast<std::size_t>(drawn.width * drawn.height));
        for (int y = 0; y < drawn.height; ++y) {
            for (int x = 0; x < drawn.width; ++x) {
                const auto a = drawn.At(x, y);
                const auto b = green.At(x, y);
                const int difference = std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
                mask[static_cast<std::size_t>(y * drawn.width + x)] = difference > 24;
            }
        }
        return mask;
    }

    /// Whether skin covers the pixel or one within two pixels of it: a joint bent hard rounds its
    /// inner corner off the straight line between the joints, by less than a gap would open.
    static bool NearSkin(const std::vector<bool>& mask, const PixelImage& image, int x, int y) {
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
                const int px = x + dx;
                const int py = y + dy;
                if (px >= 0 && py >= 0 && px < image.width && py < image.height &&
                    mask[static_cast<std::size_t>(py * image.width + px)]) {
                    return true;
                }
            }
        }
        return false;
    }

    void Save(const PixelImage& image, const std::string& name) {
        const std::filesystem::path folder = std::filesystem::path(MOSQUITO_TEST_PROGRAM_DIR) / "pictures";
        std::filesystem::create_directories(folder);
        (void)image.WritePng((folder / (name + ".png")).string());
    }
};

TEST_F(GameSceneBodyRenderTest, ThePunchingArmIsOnePieceFromShoulderToFist) {
    ASSERT_TRUE(StepUntil([&] {
        const Level* level = game.main->CurrentLevel();
        return level && level->IsCompleted();
    })) << "the level never reached its punch";
    Engine::MeshRenderer* body = Body();
    ASSERT_NE(body, nullptr) << "the human has no skin mesh";
    const Puncher* puncher = runtime->Scene().FindObjectOfType<Puncher>();
    ASSERT_NE(puncher, nullptr);
    const std::optional<BodyPart> hand = BodyParts::Find(puncher->SceneObject().Name());
    ASSERT_TRUE(hand);
    const BodyPart lowerArm = *BodyParts::Parent(*hand);
    const BodyPart upperArm = *BodyParts::Parent(lowerArm);
    // Half a second into the swing: the hand is dragged along its path far ahead of the forearm,
    // whose joint gives way by tens of centimetres.
    runtime->StepFrames(30);

    // The arm's chain of joints: bare skin must run from just below the sleeve through the wrist to
    // the fist, wherever the physics has dragged the parts.
    const auto middle = [&](BodyPart part) {
        return body->bones[BodyParts::Index(part)]->Transform().TransformPoint(
            {0.f, HumanRecipe::Shape(part).length * 0.5f, 0.f});
    };
    const Vector3 elbow = body->bones[BodyParts::Index(lowerArm)]->Transform().Position();
    const Vector3 wrist = body->bones[BodyParts::Index(*hand)]->Transform().Position();
    const std::vector<Vector3> path{elbow + (wrist - elbow) * 0.2f, wrist, middle(*hand)};
    // Seen square to the bend of the arm, from the side away from the chest, so the whole arm shows
    // along its length rather than end-on towards the finishing camera.
    Vector3 side = Engine::Math::Cross(middle(upperArm) - elbow, wrist - elbow);
    if (Engine::Math::Magnitude(side) < 1e-4f) {
        side = Engine::Math::Cross(wrist - elbow, Engine::Math::kUp);
    }
    side = Engine::Math::Normalize(side);
    const Vector3 chest = middle(BodyPart::Chest);
    if (Engine::Math::Dot(side, elbow - chest) < 0.f) {
        side = -side;
    }
    Engine::Camera* camera = Engine::Camera::Main(runtime->Runtime());
    ASSERT_NE(camera, nullptr);
    const Vector3 centre = (middle(upperArm) + path.back()) * 0.5f;
    camera->Transform().SetPosition(centre + side * 1.8f);
    camera->Transform().SetRotation(Engine::Math::LookRotation(-side));

    PixelImage drawn;
    const std::vector<bool> mask = SkinMask(*body, drawn);
    Save(drawn, "punch-arm");
    // From the middle of the upper arm through the elbow to the middle of the fist, every step on
    // screen lands on skin: no background shows between the parts.
    PixelImage marked = drawn; // the path drawn in red over the picture, for a person to check
    int checked = 0;
    int gaps = 0;
    std::string where;
    for (std::size_t leg = 0; leg + 1 < path.size(); ++leg) {
        for (int step = 0; step <= 20; ++step) {
            const Vector3 p = path[leg] + (path[leg + 1] - path[leg]) * (static_cast<float>(step) / 20.f);
            int x = 0;
            int y = 0;
            if (!OnScreen(p, drawn, x, y)) {
                continue;
            }
            ++checked;
            marked.rgba[static_cast<std::size_t>((y * drawn.width + x) * 4)] = 255;
            if (!NearSkin(mask, drawn, x, y)) {
                ++gaps;
                where += " (" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        }
    }
    Save(marked, "punch-arm-path");
    ASSERT_GT(checked, 30) << "the punching arm is out of view";
    EXPECT_EQ(gaps, 0) << gaps << " of " << checked << " points along the arm show no skin, at" << where;
}

} // namespace
