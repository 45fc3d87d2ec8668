// Every shipped level played by the autopilot and drawn by the GL ES renderer offscreen: a frame of
// its bite (the mosquito on the skin, the bite camera looking on, nothing of the room in front of the
// mosquito or tinting it) and its banner frame (the finishing camera behind the level-complete
// banner) show the human in its room, not an empty view.

#include "app/GameScene.h"
#include "game/CommonUIManager.h"
#include "game/Level.h"
#include "game/LevelComplete.h"
#include "game/Main.h"
#include "game/Player.h"
#include "platform/core/SceneObject.h"
#include "platform/render/gles/GlesRenderer.h"
#include "platform/ui/Image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameScenePictureFixture.h"
#include "render_gles/GlesTestSupport.h"
#include "support/TestRuntime.h"

namespace {

using Engine::Gles::PixelImage;

/// The share of the mosquito's body that the room may hide or tint in the bite close-up: the edge of
/// a piece of furniture, not a pane in front of it.
constexpr float kLeastMosquitoInSight = 0.9f;

class GameSceneLevelPicturesRenderTest : public ::testing::TestWithParam<std::string>,
                                         protected GameScenePictures::Fixture {
protected:
    void SetUp() override {
        if (!GlesTest::OffscreenContext::Get().Ready()) {
            GTEST_SKIP() << "no OpenGL ES 3 context can be created here: "
                         << GlesTest::OffscreenContext::Get().Reason();
        }
        OpenRenderer(PictureSettings());
        BuildScene({.autopilot = true});
    }

    Player* FindPlayer() { return runtime->Scene().FindObjectOfType<Player>(); }

    void ExpectTheHumanInItsRoom(const PixelImage& drawn, float minimumSkin, const std::string& moment) {
        const float skin = SkinShare(drawn);
        const float background = BackgroundShare(drawn);
        EXPECT_GT(skin, minimumSkin) << moment << ": skin covers " << skin * 100.f << " % of the view";
        EXPECT_LT(background, 0.05f) << moment << ": the bare background covers " << background * 100.f
                                     << " % of the view";
    }
};

TEST_P(GameSceneLevelPicturesRenderTest, TheBiteAndTheBannerShowTheHumanInItsRoom) {
    const std::string name = GetParam();
    ASSERT_TRUE(PlayOnly({name}));

    // Half-way through the first sucking loop: the mosquito sits on the skin.
    ASSERT_TRUE(StepUntil([&] {
        const Player* player = FindPlayer();
        return player && player->isBiting;
    })) << "the autopilot never bit";
    runtime->StepSeconds(1.5);
    const PixelImage bite = renderer->ReadScenePixels();
    Save(bite, "bite-" + GameScenePictures::TestName(name));
    ExpectTheHumanInItsRoom(bite, 0.01f, "the bite");
    const float mosquito = MosquitoShare(bite);
    const float mosquitoWithoutTheRoom = WithoutTheRoom([&] { return MosquitoShare(bite); });
    EXPECT_GE(mosquito, kLeastMosquitoInSight * mosquitoWithoutTheRoom)
        << "the room hides or tints " << (1.f - mosquito / mosquitoWithoutTheRoom) * 100.f
        << " % of the mosquito on the skin";

    // The banner fully shown and the view's blend to the finishing camera over (the banner stays
    // for a second and a half).
    ASSERT_TRUE(StepUntil([&] {
        const auto* banner = game.main->commonUIManager->LevelComplete();
        return banner && banner->main && banner->main->Enabled() &&
               banner->main->Transform().LocalScale().x > 0.95f;
    })) << "the level never completed";
    runtime->StepSeconds(0.6);
    const auto* banner = game.main->commonUIManager->LevelComplete();
    ASSERT_TRUE(banner && banner->main && banner->main->Enabled()) << "the banner went before its picture";
    Save(renderer->ReadWindowPixels(), "banner-" + GameScenePictures::TestName(name));
    ExpectTheHumanInItsRoom(renderer->ReadScenePixels(), 0.005f, "the banner");
}

INSTANTIATE_TEST_SUITE_P(GameSceneLevels, GameSceneLevelPicturesRenderTest,
                         testing::ValuesIn(GameScenePictures::ShippedLevelNames()),
                         [](const testing::TestParamInfo<std::string>& param) {
                             return GameScenePictures::TestName(param.param);
                         });

} // namespace
