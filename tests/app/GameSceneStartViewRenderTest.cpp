// What a player sees when a level starts, drawn by the GL ES renderer offscreen for every shipped
// level, as the first level of a run and after another: the human in view, large enough to aim at,
// in a room rather than over the empty background, and not hidden behind the room's furniture.

#include "app/GameScene.h"
#include "game/Level.h"
#include "game/LevelDataCheck.h"
#include "game/Main.h"
#include "game/Player.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/gles/GlesRenderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "GameScenePictureFixture.h"
#include "render_gles/GlesTestSupport.h"
#include "support/TestRuntime.h"

namespace {

using Engine::Gles::PixelImage;

using GameScenePictures::kHeight;
using GameScenePictures::kWidth;

/// The share of the human's skin in view that the room must leave uncovered at the start: a piece of
/// furniture may hide a leg, not the human.
constexpr float kLeastSkinInSight = 0.5f;
/// Where the room is what the level is about, the human may stand further behind it: the screen of
/// Behind the Screen hides all but the head, shoulders and arms.
constexpr float kLeastSkinInSightBehindTheScreen = 0.2f;

struct StartFrame {
    std::string name;
    /// How much of the view skin must cover at least: the human is smaller the farther away the
    /// mosquito starts.
    float minimumSkin;
    /// The share of the human's skin in view that the room must leave uncovered.
    float leastSkinInSight;
    /// Frames since the level appeared, 1 for the frame it appears in.
    int frame;
    /// The level played before it, or empty when it is the first of the run.
    std::string after;
};

void PrintTo(const StartFrame& start, std::ostream* out) {
    *out << start.name << " at frame " << start.frame;
    if (!start.after.empty()) {
        *out << " after " << start.after;
    }
}

std::vector<StartFrame> StartFrames() {
    std::vector<StartFrame> frames;
    const std::vector<LevelData> levels = GameScenePictures::ShippedLevels();
    const std::size_t count = levels.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& name = levels[i].name;
        // Within 2.5 m the human fills a good part of the view; the long flights of later levels
        // start with it smaller, but still in sight.
        const float distance =
            Engine::Math::Distance(levels[i].mosquito.position, LevelDataCheck::BiteSpotPosition(levels[i]));
        const float minimumSkin = distance <= 2.5f ? 0.015f : 0.001f;
        const float leastSkinInSight =
            name == "Behind the Screen" ? kLeastSkinInSightBehindTheScreen : kLeastSkinInSight;
        // The level's first frame, one after the swing behind the mosquito has settled, and the
        // first frame when it follows another level, whose view it must not swing in from.
        frames.push_back({name, minimumSkin, leastSkinInSight, 1, ""});
        frames.push_back({name, minimumSkin, leastSkinInSight, 60, ""});
        frames.push_back({name, minimumSkin, leastSkinInSight, 1, levels[(i + count - 1) % count].name});
    }
    return frames;
}

class GameSceneStartViewRenderTest : public ::testing::TestWithParam<StartFrame>,
                                     protected GameScenePictures::Fixture {
protected:
    void SetUp() override {
        if (!GlesTest::OffscreenContext::Get().Ready()) {
            GTEST_SKIP() << "no OpenGL ES 3 context can be created here: "
                         << GlesTest::OffscreenContext::Get().Reason();
        }
        OpenRenderer(PictureSettings());
        BuildScene({});
    }

    /// Steps until the current level is an instance named `name`; true once it is.
    bool StepUntilLevel(const std::string& name, int budget = 600) {
        for (int i = 0; i < budget; ++i) {
            runtime->Step(1.0 / 60.0);
            const Level* level = game.main->CurrentLevel();
            if (level && level->SceneObject().Name() == name) {
                return true;
            }
        }
        return false;
    }
};

TEST_P(GameSceneStartViewRenderTest, TheHumanFillsAGoodPartOfTheViewInsideItsRoom) {
    const StartFrame start = GetParam();
    if (!start.after.empty()) {
        ASSERT_TRUE(PlayOnly({start.after, start.name}));
        game.main->nextLevelDelay = 0.1f;
        ASSERT_TRUE(StepUntilLevel(start.after));
        runtime->StepFrames(30);
        game.main->LevelComplete();
    } else {
        ASSERT_TRUE(PlayOnly({start.name}));
    }
    ASSERT_TRUE(StepUntilLevel(start.name)) << start.name << " never started";
    runtime->StepFrames(start.frame - 1);
    const PixelImage drawn = renderer->ReadScenePixels();
    Save(drawn, "start-" + start.name + "-" + std::to_string(start.frame) +
                    (start.after.empty() ? std::string() : "-after-" + start.after));

    const float skin = SkinShare(drawn);
    const float background = BackgroundShare(drawn);
    EXPECT_GT(skin, start.minimumSkin) << "skin covers " << skin * 100.f << " % of the view";
    EXPECT_LT(background, 0.05f) << "the bare background covers " << background * 100.f << " % of the view";
    const float skinWithoutTheRoom = WithoutTheRoom([&] { return SkinShare(drawn); });
    EXPECT_GE(skin, start.leastSkinInSight * skinWithoutTheRoom)
        << "the room hides " << (1.f - skin / skinWithoutTheRoom) * 100.f << " % of the human's skin";
}

INSTANTIATE_TEST_SUITE_P(GameSceneStart, GameSceneStartViewRenderTest, testing::ValuesIn(StartFrames()),
                         [](const testing::TestParamInfo<StartFrame>& param) {
                             return GameScenePictures::TestName(param.param.name) + "AtFrame" +
                                    std::to_string(param.param.frame) +
                                    (param.param.after.empty()
                                         ? std::string()
                                         : "After" + GameScenePictures::TestName(param.param.after));
                         });

} // namespace
