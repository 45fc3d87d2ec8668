// What a player sees when a level starts, drawn by the GL ES renderer offscreen for every shipped
// level, as the first level of a run and after another: the human in view, large enough to aim at,
// in a room rather than over the empty background.

#include "app/GameScene.h"
#include "game/Level.h"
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
constexpr const char* kLevelNames[] = {"Bed", "Sofa", "Desk", "Rug", "Lounger"};

struct StartFrame {
    const char* name;
    /// Frames since the level appeared, 1 for the frame it appears in.
    int frame;
    /// The level played before it, or null when it is the first of the run.
    const char* after;
};

void PrintTo(const StartFrame& start, std::ostream* out) {
    *out << start.name << " at frame " << start.frame;
    if (start.after) {
        *out << " after " << start.after;
    }
}

std::vector<StartFrame> StartFrames() {
    std::vector<StartFrame> frames;
    const std::size_t count = std::size(kLevelNames);
    for (std::size_t i = 0; i < count; ++i) {
        const char* name = kLevelNames[i];
        // The level's first frame, one after the swing behind the mosquito has settled, and the
        // first frame when it follows another level, whose view it must not swing in from.
        frames.push_back({name, 1, nullptr});
        frames.push_back({name, 60, nullptr});
        frames.push_back({name, 1, kLevelNames[(i + count - 1) % count]});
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

    /// Plays the levels named `names`, in this order, with the stick left alone.
    bool PlayOnly(const std::vector<std::string>& names) {
        std::vector<Engine::ObjectTemplate> played;
        for (const std::string& name : names) {
            for (const Engine::ObjectTemplate& level : game.main->levelList) {
                if (level.Name() == name) {
                    played.push_back(level);
                }
            }
        }
        if (played.size() != names.size()) {
            return false;
        }
        game.main->levelList = std::move(played);
        return true;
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

    /// The share of the picture that shows skin: the pixels that are skin-coloured as drawn and turn
    /// blue when the skin materials are tinted blue and the same frame is drawn again.
    float SkinShare(const PixelImage& drawn) {
        Player* player = runtime->Scene().FindObjectOfType<Player>();
        if (!player) {
            return 0.f;
        }
        std::vector<Engine::Color> kept;
        for (const auto& material : player->enemyMaterials) {
            kept.push_back(material->Color());
            material->SetColor({0.f, 0.f, 1.f, 1.f});
        }
        renderer->Render();
        const PixelImage tinted = renderer->ReadScenePixels();
        for (std::size_t i = 0; i < kept.size(); ++i) {
            player->enemyMaterials[i]->SetColor(kept[i]);
        }
        renderer->Render();

        int skin = 0;
        for (int y = 0; y < drawn.height; ++y) {
            for (int x = 0; x < drawn.width; ++x) {
                const PixelImage::Pixel before = drawn.At(x, y);
                const PixelImage::Pixel after = tinted.At(x, y);
                const bool warm = before.r > before.b + 30;
                const bool blue = after.b > after.r + 30;
                skin += warm && blue ? 1 : 0;
            }
        }
        return static_cast<float>(skin) / static_cast<float>(drawn.width * drawn.height);
    }

    /// The share of the picture where nothing was drawn: the camera's clear colour.
    float BackgroundShare(const PixelImage& drawn) {
        const Engine::Color clear = game.camera->clearColor;
        const auto channel = [](float value) { return static_cast<int>(std::lround(value * 255.f)); };
        int background = 0;
        for (int y = 0; y < drawn.height; ++y) {
            for (int x = 0; x < drawn.width; ++x) {
                const PixelImage::Pixel p = drawn.At(x, y);
                const bool same = std::abs(p.r - channel(clear.r)) <= 2 &&
                                  std::abs(p.g - channel(clear.g)) <= 2 &&
                                  std::abs(p.b - channel(clear.b)) <= 2;
                background += same ? 1 : 0;
            }
        }
        return static_cast<float>(background) / static_cast<float>(drawn.width * drawn.height);
    }

    void Save(const PixelImage& image, const std::string& name) {
        const std::filesystem::path folder = std::filesystem::path(MOSQUITO_TEST_PROGRAM_DIR) / "pictures";
        std::filesystem::create_directories(folder);
        (void)image.WritePng((folder / (name + ".png")).string());
    }
};

TEST_P(GameSceneStartViewRenderTest, TheHumanFillsAGoodPartOfTheViewInsideItsRoom) {
    const StartFrame start = GetParam();
    if (start.after) {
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
    Save(drawn, std::string("start-") + start.name + "-" + std::to_string(start.frame) +
                    (start.after ? std::string("-after-") + start.after : std::string()));

    const float skin = SkinShare(drawn);
    const float background = BackgroundShare(drawn);
    EXPECT_GT(skin, 0.015f) << "skin covers " << skin * 100.f << " % of the view";
    EXPECT_LT(background, 0.05f) << "the bare background covers " << background * 100.f << " % of the view";
}

INSTANTIATE_TEST_SUITE_P(GameSceneStart, GameSceneStartViewRenderTest, testing::ValuesIn(StartFrames()),
                         [](const testing::TestParamInfo<StartFrame>& param) {
                             return std::string(param.param.name) + "AtFrame" +
                                    std::to_string(param.param.frame) +
                                    (param.param.after ? std::string("After") + param.param.after
                                                       : std::string());
                         });

} // namespace
