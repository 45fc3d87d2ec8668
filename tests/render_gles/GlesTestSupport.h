#pragma once

#include "platform/core/Runtime.h"
#include "platform/host/window/GlWindow.h"
#include "platform/render/Camera.h"
#include "platform/render/gles/GlesRenderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "support/TestRuntime.h"

namespace GlesTest {

/// One offscreen GL ES context for the whole test program (SDL's offscreen driver on Mesa: no
/// display needed). Tests skip, saying why, only when no such context can be made.
class OffscreenContext {
public:
    static OffscreenContext& Get() {
        static OffscreenContext context;
        return context;
    }
    bool Ready() const { return window != nullptr; }
    Engine::GlWindow& Window() { return *window; }
    const std::string& Reason() const { return reason; }

private:
    OffscreenContext() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        Engine::GlWindowSettings settings;
        settings.offscreen = true;
        settings.vsync = false;
        // Large enough for every test's window; a test draws into its lower-left corner.
        settings.width = 512;
        settings.height = 1024;
        auto opened = Engine::GlWindow::Open(settings);
        if (opened) {
            window = std::move(opened.Value());
        } else {
            reason = opened.ErrorMessage();
        }
    }
    std::unique_ptr<Engine::GlWindow> window;
    std::string reason;
};

/// A test runtime of a small phone screen with the GL renderer installed, drawing into a window of
/// `drawable` pixels.
class GlesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (!OffscreenContext::Get().Ready()) {
            GTEST_SKIP() << "no OpenGL ES 3 context can be created here: "
                         << OffscreenContext::Get().Reason();
        }
        MakeRuntime();
    }

    /// A fresh runtime and renderer in place of the last (a test that makes several scenes).
    void MakeRuntime() {
        Engine::RuntimeSettings settings;
        settings.display = {screenWidth, screenHeight, 400.f, {60, 1}};
        runtime = std::make_unique<Testing::TestRuntime>(settings);
        auto created = Engine::Gles::GlesRenderer::Create(runtime->Runtime());
        ASSERT_TRUE(created) << created.ErrorMessage();
        renderer = &runtime->Runtime().AddSystem<Engine::Gles::GlesRenderer>(std::move(created.Value()));
        renderer->SetDrawableSize(screenWidth, screenHeight);
    }

    /// Steps one frame (the renderer draws in it).
    void Frame() { runtime->Step(1.0 / 60.0); }

    /// The pixel of the scene image (render resolution) where a world point lands.
    Engine::Gles::PixelImage::Pixel ScenePixelAt(const Engine::Gles::PixelImage& image,
                                                 const Engine::Camera& camera,
                                                 const Engine::Vector3& world) const {
        const Engine::Vector3 p = camera.WorldToScreenPoint(
            world, {static_cast<float>(image.width), static_cast<float>(image.height)});
        return image.At(static_cast<int>(p.x), image.height - 1 - static_cast<int>(p.y));
    }

    int screenWidth = 216;
    int screenHeight = 480;
    std::unique_ptr<Testing::TestRuntime> runtime;
    Engine::Gles::GlesRenderer* renderer = nullptr;
};

inline int Luminance(const Engine::Gles::PixelImage::Pixel& p) {
    return (p.r * 3 + p.g * 6 + p.b) / 10;
}

} // namespace GlesTest
