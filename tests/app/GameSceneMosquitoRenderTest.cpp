// The mosquito as a player sees it in the first level's bite close-up, drawn by the GL ES renderer
// offscreen: its abdomen swells on screen as it sucks, and its wings are translucent, letting what
// lies behind them show through.

#include "app/GameScene.h"
#include "game/Player.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/gles/GlesRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "GameScenePictureFixture.h"
#include "render_gles/GlesTestSupport.h"
#include "support/TestRuntime.h"

namespace {

using Engine::Gles::PixelImage;

class GameSceneMosquitoRenderTest : public ::testing::Test, protected GameScenePictures::Fixture {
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

    Player* FindPlayer() { return runtime->Scene().FindObjectOfType<Player>(); }

    /// The material of the mosquito's piece named `name`, or null.
    Engine::Material* PieceMaterial(const std::string& name) {
        Player* player = FindPlayer();
        if (!player) {
            return nullptr;
        }
        for (Engine::MeshRenderer* piece :
             player->SceneObject().GetComponentsInChildren<Engine::MeshRenderer>()) {
            if (piece->SceneObject().Name() == name) {
                return piece->SharedMaterial().get();
            }
        }
        return nullptr;
    }

    /// The frame drawn again with `material` set to `colour`, then as it was.
    PixelImage DrawnWith(Engine::Material& material, Engine::Color colour) {
        const Engine::Color kept = material.Color();
        material.SetColor(colour);
        renderer->Render();
        PixelImage image = renderer->ReadScenePixels();
        material.SetColor(kept);
        renderer->Render();
        return image;
    }

    /// How many pixels show a surface of `material`: those that come out red when it is drawn opaque
    /// red and blue when it is drawn opaque blue.
    int PixelsOf(Engine::Material& material) {
        const PixelImage red = DrawnWith(material, {1.f, 0.f, 0.f, 1.f});
        const PixelImage blue = DrawnWith(material, {0.f, 0.f, 1.f, 1.f});
        int count = 0;
        for (int y = 0; y < red.height; ++y) {
            for (int x = 0; x < red.width; ++x) {
                const auto r = red.At(x, y);
                const auto b = blue.At(x, y);
                count += r.r > r.b + 40 && b.b > b.r + 40 ? 1 : 0;
            }
        }
        return count;
    }

    /// The abdomen's pixels over the thorax's, head's and legs' (which never change size): a measure
    /// of the abdomen's size on screen that does not depend on how near the camera is.
    float AbdomenShare() {
        Engine::Material* abdomen = PieceMaterial("Abdomen");
        Engine::Material* body = PieceMaterial("Body");
        if (!abdomen || !body) {
            return 0.f;
        }
        const int rest = PixelsOf(*body);
        return rest > 0 ? static_cast<float>(PixelsOf(*abdomen)) / static_cast<float>(rest) : 0.f;
    }

    float HipScale() {
        Player* player = FindPlayer();
        return player && player->hipRig ? player->hipRig->Transform().LocalScale().x : 0.f;
    }
};

TEST_F(GameSceneMosquitoRenderTest, TheAbdomenSwellsOnScreenDuringTheBite) {
    ASSERT_TRUE(StepUntil([&] {
        const Player* player = FindPlayer();
        return player && player->isBiting && HipScale() > 1.001f;
    })) << "the mosquito never began to suck";
    renderer->Render();
    Save(renderer->ReadScenePixels(), "mosquito-bite-start");
    const float start = AbdomenShare();
    ASSERT_GT(start, 0.f) << "the abdomen or the body is out of view at the bite's start";

    ASSERT_TRUE(StepUntil([&] { return HipScale() > 1.99f; }, 1200)) << "the hip never reached its full size";
    renderer->Render();
    Save(renderer->ReadScenePixels(), "mosquito-bite-end");
    const float end = AbdomenShare();
    // The hip doubles in every direction: the abdomen's outline grows to about four times its area.
    EXPECT_GT(end, 2.f * start) << "abdomen over body: " << start << " at the start, " << end
                                << " at the end";
}

// Where a wing covers something, the pixel is a mix of the wing and what lies behind it. The wing is
// drawn black with its own opacity: a pixel behind it keeps a share of its colour that tells how much
// the wing covers (an opaque wing keeps none).
TEST_F(GameSceneMosquitoRenderTest, TheWingsLetWhatIsBehindThemShowThrough) {
    ASSERT_TRUE(StepUntil([&] {
        const Player* player = FindPlayer();
        return player && player->isBiting && HipScale() > 1.001f;
    })) << "the mosquito never began to suck";
    Engine::Material* wing = PieceMaterial("Blade");
    ASSERT_NE(wing, nullptr);
    const float alpha = wing->Color().a;
    Save(DrawnWith(*wing, wing->Color()), "mosquito-wings");
    // The wing's pixels: those whose colour follows the wing's (a shadow the wing may throw does not).
    const PixelImage red = DrawnWith(*wing, {1.f, 0.f, 0.f, alpha});
    const PixelImage blue = DrawnWith(*wing, {0.f, 0.f, 1.f, alpha});
    const PixelImage behind = DrawnWith(*wing, {0.f, 0.f, 0.f, 0.f});
    const PixelImage black = DrawnWith(*wing, {0.f, 0.f, 0.f, alpha});

    int wingPixels = 0;
    std::vector<float> covers;
    for (int y = 0; y < red.height; ++y) {
        for (int x = 0; x < red.width; ++x) {
            const auto r = red.At(x, y);
            const auto u = blue.At(x, y);
            if (r.r < u.r + 20 || u.b < r.b + 20) {
                continue; // no wing here
            }
            ++wingPixels;
            const auto b = behind.At(x, y);
            const auto k = black.At(x, y);
            const int brightest = std::max({b.r, b.g, b.b});
            if (brightest >= 60) {
                const int kept = std::max({k.r, k.g, k.b});
                covers.push_back(1.f - static_cast<float>(kept) / static_cast<float>(brightest));
            }
        }
    }
    ASSERT_GT(wingPixels, 40) << "the wings are out of view";
    ASSERT_GT(covers.size(), 20u) << "no wing pixel lies over anything bright enough to judge";
    std::nth_element(covers.begin(), covers.begin() + static_cast<std::ptrdiff_t>(covers.size() / 2),
                     covers.end());
    const float cover = covers[covers.size() / 2];
    EXPECT_GT(cover, 0.1f) << "the wings hardly show";
    EXPECT_LT(cover, 0.7f) << "the wings hide what lies behind them";
}

} // namespace
