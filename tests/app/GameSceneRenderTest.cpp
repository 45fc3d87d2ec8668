// The real game scene drawn by the GL ES renderer offscreen: the first level played by the autopilot,
// pictured where the bite starts, where it ends and after the level is complete.

#include "app/GameScene.h"
#include "game/CommonUIManager.h"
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

#include <filesystem>
#include <functional>
#include <map>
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
        if (!GlesTest::OffscreenContext::Get().Ready()) {
            GTEST_SKIP() << "no OpenGL ES 3 context can be created here: "
                         << GlesTest::OffscreenContext::Get().Reason();
        }
        OpenRenderer(PictureSettings());
        App::GameSceneSettings scene;
        scene.autopilot = true;
        BuildScene(scene);
    }

    Player* FindPlayer() { return runtime->Scene().FindObjectOfType<Player>(); }

    /// The skin parts whose centres are on screen, each with whether the scene pixel there matches
    /// `match` (a centre may be hidden behind scenery, so a part can fail to match while in view).
    template <class Match>
    std::map<const Engine::MeshRenderer*, bool> SkinParts(const PixelImage& image, Match match) {
        const Engine::Camera* camera = Engine::Camera::Main(runtime->Runtime());
        std::map<const Engine::MeshRenderer*, bool> parts;
        for (const Engine::MeshRenderer* part : Engine::RenderScene::Of(runtime->Runtime()).MeshRenderers()) {
            const std::string& name = part->SharedMaterial()->Name();
            if (!part->IsDrawable() || (name != "Skin" && name != "FaceSkin")) {
                continue;
            }
            const Engine::Vector3 centre =
                Engine::Vector3(part->WorldMatrix() * Engine::Vector4(part->mesh->Bounds().center, 1.f));
            const Engine::Vector3 p = camera->WorldToScreenPoint(
                centre, {static_cast<float>(image.width), static_cast<float>(image.height)});
            const int x = static_cast<int>(p.x);
            const int y = image.height - 1 - static_cast<int>(p.y);
            if (p.z <= 0.f || x < 0 || y < 0 || x >= image.width || y >= image.height) {
                continue;
            }
            parts[part] = match(image.At(x, y));
        }
        return parts;
    }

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
    const auto atStart = SkinParts(start, skinColoured);
    const auto warm =
        std::count_if(atStart.begin(), atStart.end(), [](const auto& part) { return part.second; });
    ASSERT_GT(atStart.size(), 0u) << "no skin part in view at the bite";
    EXPECT_GT(warm * 2, static_cast<long>(atStart.size()))
        << warm << " of " << atStart.size() << " skin parts are skin-coloured";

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
    // Judged where skin showed at the start: those centres are not hidden behind scenery.
    const auto atEnd = SkinParts(end, blue);
    long shown = 0;
    long blueParts = 0;
    for (const auto& [part, wasWarm] : atStart) {
        if (wasWarm && atEnd.contains(part)) {
            ++shown;
            blueParts += atEnd.at(part) ? 1 : 0;
        }
    }
    ASSERT_GT(shown, 0);
    EXPECT_GT(blueParts * 2, shown) << blueParts << " of " << shown
                                    << " skin parts that showed skin are blue";
}

TEST_F(GameSceneRenderTest, TheBannerShowsAfterTheLevelIsComplete) {
    // The banner's green ribbon across the middle of the upper half.
    const auto ribbonPixels = [&] {
        const PixelImage image = renderer->ReadWindowPixels();
        int green = 0;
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
    ASSERT_TRUE(StepUntil([&] {
        const auto* banner = game.main->commonUIManager->LevelComplete();
        return banner && banner->main && banner->main->Enabled() &&
               banner->main->Transform().LocalScale().x > 0.95f;
    })) << "the level never completed";
    const PixelImage image = renderer->ReadWindowPixels();
    Save(image, "level-complete");
    EXPECT_GT(ribbonPixels(), (kWidth / 2) * (kHeight * 6 / 100) / 2) << "the ribbon covers the middle";
}

} // namespace
