#pragma once

#include "app/GameScene.h"
#include "platform/core/Runtime.h"
#include "platform/render/gles/GlesRenderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "render_gles/GlesTestSupport.h"
#include "support/TestRuntime.h"

namespace GameScenePictures {

inline constexpr int kWidth = 216;
inline constexpr int kHeight = 480;

/// The game scene drawn by the GL renderer at a small phone size (216 × 480 at 160 dpi) into the test
/// program's offscreen context, with the game's assets: the set-up the picture tests share. A test
/// class derives from it and from its gtest base, skips when `GlesTest::OffscreenContext` is not
/// ready, then calls OpenRenderer and BuildScene (other systems may be added between the two).
class Fixture {
protected:
    /// Settings of the picture runtime; a test may change them before OpenRenderer.
    static Engine::RuntimeSettings PictureSettings() {
        Engine::RuntimeSettings settings;
        settings.display = {kWidth, kHeight, 160.f, {60, 1}};
        settings.resourceDirectory = std::string(MOSQUITO_ASSETS_DIR) + "/Resources";
        return settings;
    }

    void OpenRenderer(const Engine::RuntimeSettings& settings) {
        runtime = std::make_unique<Testing::TestRuntime>(settings);
        auto created = Engine::Gles::GlesRenderer::Create(runtime->Runtime());
        ASSERT_TRUE(created) << created.ErrorMessage();
        renderer = &runtime->Runtime().AddSystem<Engine::Gles::GlesRenderer>(std::move(created.Value()));
        renderer->SetDrawableSize(kWidth, kHeight);
    }

    void BuildScene(const App::GameSceneSettings& scene) {
        App::RegisterGameTemplates(runtime->Runtime());
        game = App::BuildGameScene(runtime->Runtime(), scene);
    }

    /// Steps frames until `done` holds (true) or the frame budget is spent (false).
    bool StepUntil(const std::function<bool()>& done, int budget = 3000) {
        for (int i = 0; i < budget; ++i) {
            runtime->Step(1.0 / 60.0);
            if (done()) {
                return true;
            }
        }
        return false;
    }

    std::unique_ptr<Testing::TestRuntime> runtime;
    Engine::Gles::GlesRenderer* renderer = nullptr;
    App::GameScene game;
};

} // namespace GameScenePictures
