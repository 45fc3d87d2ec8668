// The real game scene drawn by the GL ES renderer offscreen: the first level played by the autopilot,
// pictured where the bite starts, where it ends and after the level is complete.

#include "app/GameScene.h"
#include "game/BodyPart.h"
#include "game/CommonUIManager.h"
#include "game/HumanRecipe.h"
#include "game/LevelComplete.h"
#include "game/Main.h"
#include "game/Player.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderScene.h"
#include "platform/render/gles/GlesRenderer.h"
#include "platform/ui/Image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "GameScenePictureFixture.h"
#include "render_gles/GlesTestSupport.h"
#include "support/TestRuntime.h"

namespace {

using Engine::Gles::PixelImage;

using GameScenePictures::kHeight;
using GameScenePictures::kWidth;

class GameSceneRenderTest : public ::testing::Test, protected GameScenePictures::Fixture {
protected:
    void SetUp() override {
        // A skip inside SetUp makes gtest leave out the test body, so no test here runs with a
        // null runtime or renderer for want of a context.
        if (!GlesTest::OffscreenContext::Get().Ready()) {
            GTEST_SKIP() << "no OpenGL ES 3 context can be created here: "
                         << GlesTest::OffscreenContext::Get().Reason();
        }
        OpenRenderer(PictureSettings());
        App::GameSceneSettings scene;
        // Nobody touches the stick in these tests, so the bite and the completed level both have
        // to come from the autopilot.
        scene.autopilot = true;
        BuildScene(scene);
    }

    // Searches the scene anew on each call and can give null, which the wait for the bite allows
    // for.
    Player* FindPlayer() { return runtime->Scene().FindObjectOfType<Player>(); }

    /// The pixels of `image` that show the human's skin, judged by `match`: how many of them match,
    /// and how many there are. Skin pixels are those that turn green when the same frame is drawn with
    /// the skin materials green, so that whatever covers the skin (the mosquito, a line) is left out.
    template <class Match> std::pair<int, int> SkinParts(const PixelImage& image, Match match) {
        Player* player = FindPlayer();
        if (!player) {
            return {0, 0};
        }
        std::vector<Engine::Color> kept;
        for (const auto& material : player->enemyMaterials) {
            kept.push_back(material->Color());
            material->SetColor({0.f, 1.f, 0.f, 1.f});
        }
        renderer->Render();
        const PixelImage green = renderer->ReadScenePixels();
        for (std::size_t i = 0; i < kept.size(); ++i) {
            player->enemyMaterials[i]->SetColor(kept[i]);
        }
        int matching = 0;
        int seen = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const auto g = green.At(x, y);
                if (g.g > g.r + 40 && g.g > g.b + 40) {
                    ++seen;
                    matching += match(image.At(x, y)) ? 1 : 0;
                }
            }
        }
        return {matching, seen};
    }

    /// The scene pixel on the shirt's side towards the camera, at the middle of the chest; false when
    /// it is out of view.
    bool ShirtPixel(const PixelImage& image, PixelImage::Pixel& pixel) {
        const Engine::Camera* camera = Engine::Camera::Main(runtime->Runtime());
        for (const Engine::MeshRenderer* body : Engine::RenderScene::Of(runtime->Runtime()).MeshRenderers()) {
            if (!body->IsDrawable() || !body->mesh->Skin()) {
                continue;
            }
            const Engine::Transform& chest = body->bones[BodyParts::Index(BodyPart::Chest)]->Transform();
            const HumanRecipe::PartShape& shape = HumanRecipe::Shape(BodyPart::Chest);
            const Engine::Vector3 centre = chest.TransformPoint({0.f, shape.length * 0.5f, 0.f});
            const Engine::Vector3 toCamera = Engine::Math::Normalize(camera->Transform().Position() - centre);
            const Engine::Vector3 surface = centre + toCamera * (shape.boxSize.z * 0.5f);
            const Engine::Vector3 p = camera->WorldToScreenPoint(
                surface, {static_cast<float>(image.width), static_cast<float>(image.height)});
            const int x = static_cast<int>(p.x);
            const int y = image.height - 1 - static_cast<int>(p.y);
            if (p.z <= 0.f || x < 0 || y < 0 || x >= image.width || y >= image.height) {
                return false;
            }
            pixel = image.At(x, y);
            return true;
        }
        return false;
    }

    // The tests save before they judge the picture, so a failed colour check leaves it to look at.
    // The result of writing is dropped: a picture that cannot be written fails no test.
    void Save(const PixelImage& image, const std::string& name) {
        const std::filesystem::path folder = std::filesystem::path(MOSQUITO_TEST_PROGRAM_DIR) / "pictures";
        std::filesystem::create_directories(folder);
        (void)image.WritePng((folder / (name + ".png")).string());
    }
};

TEST_F(GameSceneRenderTest, SkinIsSkinColouredAtTheBitesStartAndBlueAtItsEnd) {
    ASSERT_TRUE(StepUntil([&] {
        const Player* player = FindPlayer();
        return player && player->isBiting;
    })) << "the autopilot never bit";
    runtime->Step(1.0 / 60.0);
    const PixelImage start = renderer->ReadScenePixels();
    Save(start, "bite-start");
    const auto skinColoured = [](PixelImage::Pixel p) { return p.r > p.b + 30 && p.r > 90; };
    const auto [warm, seenAtStart] = SkinParts(start, skinColoured);
    PixelImage::Pixel shirtAtStart{};
    const bool shirtSeen = ShirtPixel(start, shirtAtStart);
    ASSERT_GT(seenAtStart, 200) << "hardly any skin in view at the bite";
    EXPECT_GT(warm * 2, seenAtStart) << warm << " of " << seenAtStart << " skin pixels are skin-coloured";

    // The bite ends when the skin's tint has reached its last step (red and green gone).
    Player* player = FindPlayer();
    ASSERT_NE(player, nullptr);
    ASSERT_FALSE(player->enemyMaterials.empty());
    const auto skin = player->enemyMaterials.front();
    ASSERT_TRUE(StepUntil([&] { return skin->Color().r < 0.05f; }, 1200)) << "the skin never turned blue";
    runtime->Step(1.0 / 60.0);
    const PixelImage end = renderer->ReadScenePixels();
    Save(end, "bite-end");
    const auto blue = [](PixelImage::Pixel p) { return p.b > p.r + 60 && p.b > p.g + 60; };
    const auto [blueParts, seenAtEnd] = SkinParts(end, blue);
    // The bite tints the skin, never the clothes: the shirt keeps its colour.
    PixelImage::Pixel shirtAtEnd{};
    if (shirtSeen && ShirtPixel(end, shirtAtEnd)) {
        const int change = std::abs(shirtAtEnd.r - shirtAtStart.r) + std::abs(shirtAtEnd.g - shirtAtStart.g) +
                           std::abs(shirtAtEnd.b - shirtAtStart.b);
        EXPECT_LT(change, 60) << "the shirt went from " << int(shirtAtStart.r) << "," << int(shirtAtStart.g)
                              << "," << int(shirtAtStart.b) << " to " << int(shirtAtEnd.r) << ","
                              << int(shirtAtEnd.g) << "," << int(shirtAtEnd.b);
    } else {
        ADD_FAILURE() << "the shirt is out of view at the bite";
    }
    ASSERT_GT(seenAtEnd, 200);
    EXPECT_GT(blueParts * 2, seenAtEnd) << blueParts << " of " << seenAtEnd << " skin pixels are blue";
}

TEST_F(GameSceneRenderTest, TheBitesTintSpreadsFromTheBittenPlace) {
    Player* player = nullptr;
    ASSERT_TRUE(StepUntil([&] {
        player = FindPlayer();
        return player && player->isBiting;
    })) << "the autopilot never bit";
    const auto skin = player->enemyMaterials.front();
    // Early in the bite, while the tint has spread half a metre or so.
    ASSERT_TRUE(StepUntil([&] { return skin->Color().r < 0.8f; }, 1200));
    runtime->Step(1.0 / 60.0);
    const PixelImage image = renderer->ReadScenePixels();
    Save(image, "bite-spreading");
    // The same frame with the skin untinted: where the tint has arrived, the two differ.
    const Engine::Color tint = skin->Color();
    for (const auto& material : player->enemyMaterials) {
        material->SetColor(Engine::Color::White());
    }
    renderer->Render();
    const PixelImage untinted = renderer->ReadScenePixels();
    for (const auto& material : player->enemyMaterials) {
        material->SetColor(tint);
    }
    const Engine::Camera* camera = Engine::Camera::Main(runtime->Runtime());
    const Engine::MeshRenderer* body = nullptr;
    for (const Engine::MeshRenderer* r : Engine::RenderScene::Of(runtime->Runtime()).MeshRenderers()) {
        body = r->mesh && r->mesh->Skin() ? r : body;
    }
    ASSERT_NE(body, nullptr);
    ASSERT_TRUE(body->tintOrigin) << "the skin's tint has no origin";
    const Engine::Vector3 origin = body->tintOrigin->Transform().Position();
    // Every skin part in view, with its distance from the bite and how far the tint has changed it.
    int near = 0, far = 0;
    int nearChange = 0, farChange = 0;
    // Points on the bare parts: the middles of the forearms, hands and shins, and the face's nose,
    // cheeks and chin.
    std::vector<Engine::Vector3> points;
    for (const BodyPart part : {BodyPart::LeftLowerArm, BodyPart::RightLowerArm, BodyPart::LeftHand,
                                BodyPart::RightHand, BodyPart::LeftShin, BodyPart::RightShin}) {
        points.push_back(body->bones[BodyParts::Index(part)]->Transform().TransformPoint(
            {0.f, HumanRecipe::Shape(part).length * 0.5f, 0.f}));
    }
    const Engine::Transform& head = body->bones[BodyParts::Index(BodyPart::Head)]->Transform();
    for (const Engine::Vector3& local :
         {Engine::Vector3(0.f, 0.12f, 0.13f), Engine::Vector3(0.06f, 0.09f, 0.09f),
          Engine::Vector3(-0.06f, 0.09f, 0.09f), Engine::Vector3(0.f, 0.04f, 0.1f)}) {
        points.push_back(head.TransformPoint(local));
    }
    for (const Engine::Vector3& point : points) {
        const Engine::Vector3 p = camera->WorldToScreenPoint(
            point, {static_cast<float>(image.width), static_cast<float>(image.height)});
        const int x = static_cast<int>(p.x);
        const int y = image.height - 1 - static_cast<int>(p.y);
        if (p.z <= 0.f || x < 0 || y < 0 || x >= image.width || y >= image.height) {
            continue;
        }
        const auto a = image.At(x, y);
        const auto b = untinted.At(x, y);
        if (b.r < b.b + 30) {
            continue; // something else covers the skin there
        }
        const int change = std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
        const float distance = Engine::Math::Magnitude(point - origin);
        if (distance < 0.2f) {
            ++near;
            nearChange = std::max(nearChange, change);
        } else if (distance > 0.5f) {
            ++far;
            farChange = std::max(farChange, change);
        }
    }
    ASSERT_GT(near, 0) << "no skin near the bite in view";
    ASSERT_GT(far, 0) << "no skin far from the bite in view";
    EXPECT_GT(nearChange, 40) << "the tint has not reached the skin beside the bite";
    EXPECT_LT(farChange, 10) << "the tint shows on skin far from the bite already";
}

TEST_F(GameSceneRenderTest, TheBannerShowsAfterTheLevelIsComplete) {
    // The banner's green ribbon across the middle of the upper half.
    const auto ribbonPixels = [&] {
        const PixelImage image = renderer->ReadWindowPixels();
        int green = 0;
        // At height 480 the strip is rows 144 to 171, and with columns 54 to 161 it holds 28 × 108
        // = 3024 pixels.
        const int y0 = static_cast<int>(kHeight * 0.30f);
        const int y1 = static_cast<int>(kHeight * 0.36f);
        for (int y = y0; y < y1; ++y) {
            for (int x = kWidth / 4; x < kWidth * 3 / 4; ++x) {
                const auto p = image.At(x, y);
                green += p.g > p.r + 60 && p.g > p.b + 40 ? 1 : 0;
            }
        }
        return green;
    };
    runtime->StepFrames(30);
    EXPECT_LT(ribbonPixels(), 20) << "no banner while the level plays";
    // An enabled banner is not enough: the wait goes on until its scale passes 0.95, since a
    // smaller one would cover less of the counted strip.
    ASSERT_TRUE(StepUntil([&] {
        const auto* banner = game.main->commonUIManager->LevelComplete();
        return banner && banner->main && banner->main->Enabled() &&
               banner->main->Transform().LocalScale().x > 0.95f;
    })) << "the level never completed";
    const PixelImage image = renderer->ReadWindowPixels();
    Save(image, "level-complete");
    // The bound is half of the strip: 108 × 28 / 2 = 1512 pixels.
    EXPECT_GT(ribbonPixels(), (kWidth / 2) * (kHeight * 6 / 100) / 2) << "the ribbon covers the middle";
}

} // namespace
