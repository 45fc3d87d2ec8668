#pragma once

#include "app/GameScene.h"
#include "platform/core/Runtime.h"
#include "platform/render/gles/GlesRenderer.h"
#include "platform/render/gles/PixelImage.h"
#include "platform/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "render_gles/GlesTestSupport.h"
#include "support/TestRuntime.h"

namespace GameScenePictures {

inline constexpr int kWidth = 216;
inline constexpr int kHeight = 480;

/// A pixel rectangle of the window picture (rows counted from the top).
struct PixelRect {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    int Area() const { return std::max(0, x1 - x0) * std::max(0, y1 - y0); }
};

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

    /// Where a canvas element lies in the window picture: the canvas works in pixels of the render
    /// resolution, the picture is the window's.
    PixelRect OnPicture(Engine::RectTransform& element) const {
        const auto corners = element.WorldCorners();
        const Engine::Screen& screen = runtime->Runtime().Screen();
        const float sx = static_cast<float>(kWidth) / static_cast<float>(screen.Width());
        const float sy = static_cast<float>(kHeight) / static_cast<float>(screen.Height());
        float left = corners[0].x;
        float right = corners[0].x;
        float bottom = corners[0].y;
        float top = corners[0].y;
        for (const Engine::Vector3& corner : corners) {
            left = std::min(left, corner.x);
            right = std::max(right, corner.x);
            bottom = std::min(bottom, corner.y);
            top = std::max(top, corner.y);
        }
        const auto clampX = [&](float x) { return std::clamp(static_cast<int>(x * sx), 0, kWidth); };
        const auto clampY = [&](float y) {
            return std::clamp(kHeight - static_cast<int>(y * sy), 0, kHeight);
        };
        return {clampX(left), clampY(top), clampX(right), clampY(bottom)};
    }

    /// The pixels of `rect` that `match` accepts.
    template <class Match>
    static int Count(const Engine::Gles::PixelImage& image, const PixelRect& rect, Match match) {
        int found = 0;
        for (int y = rect.y0; y < rect.y1; ++y) {
            for (int x = rect.x0; x < rect.x1; ++x) {
                found += match(image.At(x, y)) ? 1 : 0;
            }
        }
        return found;
    }

    /// Writes the picture to the test programs' pictures folder, to be looked at.
    static void Save(const Engine::Gles::PixelImage& image, const std::string& name) {
        const std::filesystem::path folder = std::filesystem::path(MOSQUITO_TEST_PROGRAM_DIR) / "pictures";
        std::filesystem::create_directories(folder);
        (void)image.WritePng((folder / (name + ".png")).string());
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
