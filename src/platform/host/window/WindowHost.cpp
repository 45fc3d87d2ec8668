#include "platform/host/window/WindowHost.h"

#include "platform/core/Log.h"
#include "platform/core/ProcessClock.h"
#include "platform/core/Runtime.h"
#include "platform/host/window/FramePacer.h"
#include "platform/host/window/KeyboardJoystick.h"
#include "platform/host/window/SdlInputBridge.h"

#include <SDL2/SDL.h>
#include <fmt/format.h>

#include <cmath>

namespace Engine {

namespace {
double Now() {
    return FrameClockSeconds();
}
} // namespace

WindowHost::WindowHost(Runtime& owner, const WindowHostSettings& hostSettings)
    : runtime(owner)
    , settings(hostSettings) {}

WindowHost::~WindowHost() {
    // The renderer belongs to the runtime, which may outlive this host: its GL objects go while the
    // context is still here.
    if (renderer && window) {
        renderer->Release();
    }
}

Result<std::unique_ptr<WindowHost>> WindowHost::Open(Runtime& runtime, const WindowHostSettings& settings) {
    const double opened = Now();
    if (runtime.GetSystem<Engine::Renderer>()) {
        return Error{"the runtime already has a renderer; the window host must be opened first"};
    }
    if (!settings.window.offscreen && !GlWindow::DisplayAvailable()) {
        return Error{"no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)"};
    }
    GlWindowSettings windowSettings = settings.window;
    if (windowSettings.fitWidth <= 0 || windowSettings.fitHeight <= 0) {
        windowSettings.fitWidth = runtime.Screen().CurrentResolution().width;
        windowSettings.fitHeight = runtime.Screen().CurrentResolution().height;
    }
    auto window = GlWindow::Open(windowSettings);
    if (!window) {
        return window.GetError();
    }
    auto renderer = Gles::GlesRenderer::Create(runtime, settings.renderer);
    if (!renderer) {
        return renderer.GetError();
    }
    std::unique_ptr<WindowHost> host(new WindowHost(runtime, settings));
    host->window = std::move(window.Value());
    host->renderer = &runtime.AddSystem<Gles::GlesRenderer>(std::move(renderer.Value()));
    host->openedAt = opened;
    runtime.Log().Info(fmt::format("WindowHost: {} window, OpenGL ES {}, {}, vsync {}",
                                   host->window->Offscreen() ? "offscreen" : "desktop",
                                   reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                                   reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                                   host->window->VsyncEnabled() ? "on" : "off"));
    return host;
}

void WindowHost::KeepAspect(int width, int height) {
    if (width == expectedWidth && height == expectedHeight) {
        return;
    }
    const DisplayMode& display = runtime.Screen().CurrentResolution();
    const double aspect =
        static_cast<double>(display.width) / static_cast<double>(std::max(display.height, 1));
    const int wanted = std::max(1, static_cast<int>(std::lround(height * aspect)));
    if (std::abs(wanted - width) > 2) {
        expectedWidth = wanted;
        expectedHeight = height;
        window->SetWindowSize(wanted, height);
    }
}

void WindowHost::PollEvents(bool& screenshotKey) {
    SdlInputBridge bridge(runtime);
    SdlInputBridge::View view;
    window->DrawableSize(view.drawableWidth, view.drawableHeight);
    window->WindowSize(view.windowWidth, view.windowHeight);
    view.presented = Gles::PresentRect::Fit(view.drawableWidth, view.drawableHeight, runtime.Screen().Width(),
                                            runtime.Screen().Height());
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (event.type == SDL_QUIT) {
            runtime.Application().Quit();
            continue;
        }
        if (event.type == SDL_KEYDOWN && event.key.repeat == 0) {
            if (event.key.keysym.sym == SDLK_ESCAPE) {
                runtime.Log().Info("WindowHost: Escape pressed; quitting");
                runtime.Application().Quit();
            } else if (event.key.keysym.sym == SDLK_F12) {
                screenshotKey = true;
            } else if (event.key.keysym.sym == SDLK_F3) {
                renderer->SetDiagnosticLines(!renderer->DiagnosticLines());
            }
        }
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            KeepAspect(event.window.data1, event.window.data2);
        }
        bridge.Handle(event, view);
    }
}

long long WindowHost::Run(const std::function<bool()>& stop) {
    KeyboardJoystick keyboard(runtime);
    long long frames = 0;
    double last = Now();
    while (settings.frames < 0 || frames < settings.frames) {
        const double frameStart = Now();
        bool screenshotKey = false;
        PollEvents(screenshotKey);
        keyboard.Apply(KeyboardJoystick::HeldDirection());
        int drawableWidth = 0;
        int drawableHeight = 0;
        window->DrawableSize(drawableWidth, drawableHeight);
        renderer->SetDrawableSize(drawableWidth, drawableHeight);

        double dt = settings.fixedFrameTime;
        if (dt <= 0.0) {
            dt = frames == 0 ? 1.0 / 60.0 : frameStart - last;
        }
        last = frameStart;
        runtime.Step(dt);
        ++frames;

        if (screenshotKey) {
            const std::string path =
                fmt::format("{}/mosquito-{:04}.png", settings.screenshotFolder, ++numberedShots);
            auto written = Screenshot(path);
            runtime.Log().Info(written ? "WindowHost: picture written to " + path
                                       : "WindowHost: " + written.ErrorMessage());
        }
        bool pictureDone = false;
        if (!settings.screenshotPath.empty() && frames == std::max(settings.screenshotFrame, 1LL)) {
            auto written = Screenshot(settings.screenshotPath);
            screenshotError = written ? "" : written.ErrorMessage();
            if (!written) {
                runtime.Log().Error("WindowHost: " + screenshotError);
            }
            pictureDone = settings.quitAfterScreenshot;
        }
        window->Swap();
        if (frames == 1) {
            firstFrameMilliseconds = (Now() - openedAt) * 1000.0;
            const std::optional<double> sinceStart = MillisecondsSinceProcessStart();
            runtime.Log().Info(fmt::format(
                "WindowHost: first frame shown {:.0f} ms after the window was asked for{}",
                firstFrameMilliseconds,
                sinceStart ? fmt::format(", {:.0f} ms after the process started", *sinceStart) : ""));
        }
        if (pictureDone || runtime.Application().QuitRequested() || (stop && stop())) {
            break;
        }
        WaitForNextFrame({.frameStart = frameStart,
                          .targetFrameRate = runtime.Application().targetFrameRate,
                          .vsync = window->VsyncEnabled(),
                          .fixedFrameTime = settings.fixedFrameTime > 0.0});
    }
    if (!settings.screenshotPath.empty() && frames < std::max(settings.screenshotFrame, 1LL) &&
        screenshotError.empty()) {
        screenshotError = fmt::format("the run ended after {} frames, before frame {} could be pictured",
                                      frames, settings.screenshotFrame);
    }
    runtime.Quit();
    return frames;
}

Result<void> WindowHost::Screenshot(const std::string& path) const {
    return renderer->ReadWindowPixels().WritePng(path);
}

} // namespace Engine
