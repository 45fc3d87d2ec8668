// The game's cameras as a player sees them, drawn by the GL ES renderer offscreen: a mosquito flying
// along a wall is seen in front of the wall, and every level's bite close-up shows the mosquito on
// skin, with the limb or face around it in the frame.

#include "app/GameScene.h"
#include "game/LevelRecipe.h"
#include "game/Main.h"
#include "game/Player.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/gles/GlesRenderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameScenePictureFixture.h"
#include "render_gles/GlesTestSupport.h"
#include "support/TestRuntime.h"

namespace {

using Engine::Gles::PixelImage;

class GameSceneCameraRenderTest : public ::testing::Test, protected GameScenePictures::Fixture {
protected:
    void SetUp() override {
        if (!GlesTest::OffscreenContext::Get().Ready()) {
            GTEST_SKIP() << "no OpenGL ES 3 context can be created here: "
                         << GlesTest::OffscreenContext::Get().Reason();
        }
        OpenRenderer(PictureSettings());
    }

    Player* FindPlayer() { return runtime->Scene().FindObjectOfType<Player>(); }

    /// The share of the picture that shows the mosquito: the pixels that come out green when its
    /// materials are drawn green and blue when they are drawn blue (the frame drawn again each time,
    /// then as it was), so that green or blue things of the room do not count.
    float MosquitoShare() {
        Player* player = FindPlayer();
        if (!player) {
            return 0.f;
        }
        std::vector<std::pair<std::shared_ptr<Engine::Material>, Engine::Color>> kept;
        for (auto* meshRenderer : player->SceneObject().GetComponentsInChildren<Engine::MeshRenderer>()) {
            for (const auto& material : meshRenderer->materials) {
                kept.emplace_back(material, material->Color());
            }
        }
        const auto drawnWith = [&](float g, float b) {
            for (const auto& [material, colour] : kept) {
                material->SetColor({0.f, g, b, colour.a});
            }
            renderer->Render();
            return renderer->ReadScenePixels();
        };
        const PixelImage green = drawnWith(1.f, 0.f);
        const PixelImage blue = drawnWith(0.f, 1.f);
        for (const auto& [material, colour] : kept) {
            material->SetColor(colour);
        }
        renderer->Render();
        int found = 0;
        for (int y = 0; y < green.height; ++y) {
            for (int x = 0; x < green.width; ++x) {
                const auto g = green.At(x, y);
                const auto b = blue.At(x, y);
                found += g.g > g.b + 40 && b.b > b.g + 40 ? 1 : 0;
            }
        }
        return static_cast<float>(found) / static_cast<float>(green.width * green.height);
    }

    LevelData ShippedLevel(const std::string& name) {
        for (LevelData& level : GameScenePictures::ShippedLevels()) {
            if (level.name == name) {
                return level;
            }
        }
        ADD_FAILURE() << "no shipped level " << name;
        return {};
    }
};

// Bath Time's mosquito set down half a metre from the room's back wall, facing into the room: the
// flying camera's place, a metre behind it, lies outside the room.
TEST_F(GameSceneCameraRenderTest, AMosquitoFlyingAlongAWallIsSeenInFrontOfTheWall) {
    BuildScene({});
    LevelData level = ShippedLevel("Bath Time");
    level.mosquito.position.z = 5.2f;
    game.main->levelList = {LevelRecipe::Make(level, {.joystick = game.joystick})};
    runtime->StepFrames(10);

    const PixelImage start = renderer->ReadScenePixels();
    Save(start, "camera-along-the-wall");
    const float mosquito = MosquitoShare();
    EXPECT_GT(mosquito, 0.005f) << "the mosquito covers " << mosquito * 100.f << " % of the view";
}

class GameSceneCameraBiteRenderTest : public GameSceneCameraRenderTest,
                                      public ::testing::WithParamInterface<std::string> {};

// Half-way through the first sucking loop, with the bite camera's blend over.
TEST_P(GameSceneCameraBiteRenderTest, TheBiteCloseUpShowsTheMosquitoOnRecognisableSkin) {
    BuildScene({.autopilot = true});
    ASSERT_TRUE(PlayOnly({GetParam()}));
    ASSERT_TRUE(StepUntil([&] {
        const Player* player = FindPlayer();
        return player && player->isBiting;
    })) << "the autopilot never bit";
    runtime->StepSeconds(1.5);
    const PixelImage bite = renderer->ReadScenePixels();
    Save(bite, "camera-bite-" + GameScenePictures::TestName(GetParam()));

    // On skin: the limb or face around the spot fills a good part of the view. In full and framed with
    // it: the mosquito is plainly there, yet no macro shot of it alone on a hand.
    const float skin = SkinShare(bite);
    const float mosquito = MosquitoShare();
    EXPECT_GT(skin, 0.03f) << "skin covers " << skin * 100.f << " % of the view";
    EXPECT_GT(mosquito, 0.004f) << "the mosquito covers " << mosquito * 100.f << " % of the view";
    EXPECT_LT(mosquito, 0.04f) << "the mosquito covers " << mosquito * 100.f << " % of the view";
}

INSTANTIATE_TEST_SUITE_P(GameSceneLevels, GameSceneCameraBiteRenderTest,
                         testing::ValuesIn(GameScenePictures::ShippedLevelNames()),
                         [](const testing::TestParamInfo<std::string>& param) {
                             return GameScenePictures::TestName(param.param);
                         });

} // namespace
