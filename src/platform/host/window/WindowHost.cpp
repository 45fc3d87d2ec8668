/*
 * Opens the game window, puts a GLES renderer into the runtime and drives the game loop. Open
 * assembles the host step by step and returns an error if a needed part cannot be made. Run
 * repeats StepFrame, which queues scripted input, polls events, steps the runtime, takes pictures
 * and then swaps. The renderer belongs to the runtime and the host only points to it, so the
 * destructor must undo that link while the context still exists.
 */
#include "platform/host/window/WindowHost.h"

#include "platform/core/Log.h"
#include "platform/core/ProcessClock.h"
#include "platform/core/Runtime.h"
#include "platform/core/WorkerThreads.h"
#include "platform/host/window/FramePacer.h"
#include "platform/host/window/KeyboardJoystick.h"
#include "platform/host/window/SdlInputBridge.h"

#include <SDL2/SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <thread>

namespace Engine {

namespace {
double Now() {
    return FrameClockSeconds();
}

/// The highest number of the numbered pictures (mosquito-0001.png, …) already in `folder`, so that a
/// new run adds to them instead of writing over the first ones; 0 for none or an unreadable folder.
int HighestPictureNumber(const std::string& folder) {
    int highest = 0;
    std::error_code error;
    // The error_code overloads do not throw: a missing folder ends the loop at once with 0, and a
    // failure midway keeps the highest number found so far.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        constexpr std::string_view prefix = "mosquito-";
        constexpr std::string_view suffix = ".png";
        // Requires at least one character between prefix and suffix, so "mosquito-.png" is passed
        // over and the substring below cannot underflow.
        if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) ||
            !name.ends_with(suffix)) {
            continue;
        }
        const std::string_view digits =
            std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        int number = 0;
        const auto [last, failed] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // The whole middle must be a number that fits an int: "mosquito-0012.png" counts as 12,
        // while "mosquito-12b.png" stops at the "b" and is ignored.
        if (failed == std::errc{} && last == digits.data() + digits.size()) {
            highest = std::max(highest, number);
        }
    }
    return highest;
}
} // namespace

WindowHost::WindowHost(Runtime& owner, const WindowHostSettings& hostSettings)
    : runtime(owner)
    , settings(hostSettings) {}

WindowHost::~WindowHost() {
    if (renderer) {
        renderer->SetBeforeFirstDraw({}); // it would reach this host, about to go
    }
    rehearsals.reset(); // the helpers' threads end before the main window goes
    // The renderer belongs to the runtime, which may outlive this host: its GL objects go while the
    // context is still here.
    if (renderer && window) {
        renderer->Release();
    }
}

Result<std::unique_ptr<WindowHost>> WindowHost::Open(Runtime& runtime, const WindowHostSettings& settings) {
    // Taken before anything is opened, so that the first-frame time logged by StepFrame includes
    // the whole start-up.
    const double opened = Now();
    if (runtime.GetSystem<Engine::Renderer>()) {
        return Error{"the runtime already has a renderer; the window host must be opened first"};
    }
    // An offscreen window is let through without a display.
    if (!settings.window.offscreen && !GlWindow::DisplayAvailable()) {
        return Error{"no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)"};
    }
    GlWindowSettings windowSettings = settings.window;
    // If either side is missing, both are replaced by the display's resolution, so the pair keeps
    // one consistent shape.
    if (windowSettings.fitWidth <= 0 || windowSettings.fitHeight <= 0) {
        windowSettings.fitWidth = runtime.Screen().CurrentResolution().width;
        windowSettings.fitHeight = runtime.Screen().CurrentResolution().height;
    }
    auto window = GlWindow::Open(windowSettings);
    if (!window) {
        return window.GetError();
    }
    // Rehearsing on worker threads builds the skin program's code there; without them the renderer
    // prepares it itself, as the caller asked. They start first, to run alongside all the rest of the
    // start-up, this renderer's own programs included.
    // With few cores the helpers would take the main thread's time instead of idle time.
    constexpr unsigned kFewestCores = 4;
    // hardware_concurrency may return 0 when the count is unknown, which then counts as too few
    // cores.
    const bool rehearse = settings.rehearseFirstFrame && WorkerThreads::Available() &&
                          std::thread::hardware_concurrency() >= kFewestCores &&
                          GlWindow::ContextsOnWorkerThreads();
    std::unique_ptr<StartupRehearsals> rehearsals; // goes before the window should opening fail
    if (rehearse) {
        rehearsals = std::make_unique<StartupRehearsals>(*window.Value(), settings.renderer,
                                                         Gles::kRehearsalParts, runtime.Log());
    }
    Gles::GlesRendererSettings rendererSettings = settings.renderer;
    // Only one side prepares the skinning: if the rehearsals run, the renderer is told not to.
    rendererSettings.prepareSkinning = settings.renderer.prepareSkinning && !rehearse;
    auto renderer = Gles::GlesRenderer::Create(runtime, rendererSettings);
    if (!renderer) {
        return renderer.GetError();
    }
    std::unique_ptr<InputRecorder> recorder;
    if (!settings.recordInputPath.empty()) {
        auto created = InputRecorder::Open(settings.recordInputPath);
        if (!created) {
            return created.GetError();
        }
        recorder = std::move(created.Value());
    }
    std::unique_ptr<WindowHost> host(new WindowHost(runtime, settings));
    host->recorder = std::move(recorder);
    host->keyboard = std::make_unique<KeyboardJoystick>(runtime);
    host->window = std::move(window.Value());
    // The runtime takes ownership here; the host keeps a bare pointer, which its destructor uses
    // for the release.
    host->renderer = &runtime.AddSystem<Gles::GlesRenderer>(std::move(renderer.Value()));
    host->openedAt = opened;
    if (rehearsals) {
        host->rehearsals = std::move(rehearsals);
        // The first draw waits for the rehearsals. The callback holds a bare pointer to an object
        // this host owns, which is why the destructor clears the callback before freeing it.
        host->renderer->SetBeforeFirstDraw([finish = host->rehearsals.get()] { finish->Finish(); });
    }
    runtime.Log().Info(fmt::format("WindowHost: {} window, OpenGL ES {}, {}, vsync {}",
                                   host->window->Offscreen() ? "offscreen" : "desktop",
                                   reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                                   reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                                   host->window->VsyncEnabled() ? "on" : "off"));
    return host;
}

// Lets the height lead and corrects the width to the display's shape. On a 1920 × 1080 display, a
// resize to 1000 × 600 asks for 1067 × 600.
void WindowHost::KeepAspect(int width, int height) {
    // This is the size asked for below, coming back as an event; answering it again could start a
    // loop of resizes.
    if (width == expectedWidth && height == expectedHeight) {
        return;
    }
    const DisplayMode& display = runtime.Screen().CurrentResolution();
    const double aspect =
        static_cast<double>(display.width) / static_cast<double>(std::max(display.height, 1));
    const int wanted = std::max(1, static_cast<int>(std::lround(height * aspect)));
    // A difference of up to two units is left alone, so rounding does not trigger another resize.
    if (std::abs(wanted - width) > 2) {
        // Remembered before the request, so that the event it causes is recognised.
        expectedWidth = wanted;
        expectedHeight = height;
        window->SetWindowSize(wanted, height);
    }
}

// Drains SDL's queue once per frame. Host keys are acted on here but still go on to the recorder
// and the bridge, so the game sees them too; only a quit event stops short of both.
void WindowHost::PollEvents(bool& screenshotKey, long long frame) {
    SdlInputBridge bridge(runtime);
    SdlInputBridge::View view;
    // The view is measured once, before the loop, so all events of this round are converted with
    // the same sizes, even if one of them resizes the window.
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
        // Leaving out repeats makes a held F3 toggle the diagnostic lines once instead of
        // flickering.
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
        if (recorder) {
            if (auto recorded = recorder->Record(event, frame, view.windowWidth, view.windowHeight);
                !recorded) {
                // Kept as well as logged; Run reports a failure to close the recording only while
                // this is empty.
                recordingError = recorded.ErrorMessage();
                runtime.Log().Error("WindowHost: " + recordingError);
            }
        }
        bridge.Handle(event, view);
    }
}

// Runs one frame and returns false when the loop should end. `rendered` is called after the
// runtime's step and any pictures, but before the swap.
bool WindowHost::StepFrame(const std::function<void()>& rendered) {
    const double frameStart = Now();
    bool screenshotKey = false;
    if (settings.inputScript) {
        int windowWidth = 0;
        int windowHeight = 0;
        window->WindowSize(windowWidth, windowHeight);
        // Script frames count from scriptStartFrame: with a start of 100, host frame 130 plays
        // script frame 30. The push must come before PollEvents, or the events would reach the
        // game a frame late.
        if (!settings.inputScript->PushWindowEvents(
                framesRun - scriptStartFrame, SDL_GetWindowID(window->Handle()), windowWidth, windowHeight)) {
            runtime.Log().Error(std::string("WindowHost: SDL refused a scripted event: ") + SDL_GetError());
        }
    }
    PollEvents(screenshotKey, framesRun);
    // Comes after polling, because SDL updates its key state as it processes events.
    keyboard->Apply(KeyboardJoystick::HeldDirection());
    int drawableWidth = 0;
    int drawableHeight = 0;
    window->DrawableSize(drawableWidth, drawableHeight);
    // Passed on every frame, before the step, so that a resize handled during polling already
    // counts for this frame.
    renderer->SetDrawableSize(drawableWidth, drawableHeight);

    double dt = settings.fixedFrameTime;
    if (dt <= 0.0) {
        // Without a fixed time, the step is the distance between two frame starts: 2.000 s and
        // 2.020 s give 0.020. The first frame has no predecessor and takes 1/60 s.
        dt = framesRun == 0 ? 1.0 / 60.0 : frameStart - lastFrameStart;
    }
    lastFrameStart = frameStart;
    runtime.Step(dt);
    ++framesRun;

    if (screenshotKey) {
        // The folder is read at the first F12, not at start-up. If the highest number found is 7,
        // the next picture is mosquito-0008.png; an empty folder starts at 0001.
        if (numberedShots == 0) {
            numberedShots = HighestPictureNumber(settings.screenshotFolder);
        }
        const std::string path =
            fmt::format("{}/mosquito-{:04}.png", settings.screenshotFolder, ++numberedShots);
        auto written = Screenshot(path);
        runtime.Log().Info(written ? "WindowHost: picture written to " + path
                                   : "WindowHost: " + written.ErrorMessage());
    }
    bool pictureDone = false;
    // framesRun has already been raised, so screenshotFrame counts from 1: a value of 1 pictures
    // the first frame, and 0 or less is treated the same.
    if (!settings.screenshotPath.empty() && framesRun == std::max(settings.screenshotFrame, 1LL)) {
        auto written = Screenshot(settings.screenshotPath);
        screenshotError = written ? "" : written.ErrorMessage();
        if (!written) {
            runtime.Log().Error("WindowHost: " + screenshotError);
        }
        // Set even if writing failed, so the run still ends and screenshotError holds the reason.
        pictureDone = settings.quitAfterScreenshot;
    }
    if (rendered) {
        rendered();
    }
    // The back buffer's content is generally undefined after a swap, so whatever reads the
    // finished frame has to come before this.
    window->Swap();
    if (framesRun == 1) {
        firstFrameMilliseconds = (Now() - openedAt) * 1000.0;
        const std::optional<double> sinceStart = MillisecondsSinceProcessStart();
        runtime.Log().Info(
            fmt::format("WindowHost: first frame shown {:.0f} ms after the window was asked for{}",
                        firstFrameMilliseconds,
                        sinceStart ? fmt::format(", {:.0f} ms after the process started", *sinceStart) : ""));
    }
    return !pictureDone && !runtime.Application().QuitRequested();
}

long long WindowHost::Run(const std::function<bool()>& stop) {
    long long frames = 0;
    // A negative limit means no limit, and 0 runs no frame at all. `frames` counts this call only,
    // while framesRun goes on over the host's whole life.
    while (settings.frames < 0 || frames < settings.frames) {
        const double frameStart = Now();
        const bool goOn = StepFrame();
        ++frames;
        // The frame that ends the loop is already counted, and the wait below is skipped for it.
        if (!goOn || (stop && stop())) {
            break;
        }
        WaitForNextFrame({.frameStart = frameStart,
                          .targetFrameRate = runtime.Application().targetFrameRate,
                          .vsync = window->VsyncEnabled(),
                          .fixedFrameTime = settings.fixedFrameTime > 0.0});
    }
    // Tells a picture that was never reached from one that failed: a run of 60 frames with
    // screenshotFrame 100 gets this message, while an earlier write error is kept.
    if (!settings.screenshotPath.empty() && framesRun < std::max(settings.screenshotFrame, 1LL) &&
        screenshotError.empty()) {
        screenshotError = fmt::format("the run ended after {} frames, before frame {} could be pictured",
                                      framesRun, settings.screenshotFrame);
    }
    if (recorder) {
        // Close runs in any case; its error is recorded only if no earlier one exists, so the
        // first cause is not overwritten here.
        if (auto closed = recorder->Close(); !closed && recordingError.empty()) {
            recordingError = closed.ErrorMessage();
            runtime.Log().Error("WindowHost: " + recordingError);
        }
    }
    runtime.Quit();
    return frames;
}

Result<void> WindowHost::Screenshot(const std::string& path) const {
    return renderer->ReadWindowPixels().WritePng(path);
}

} // namespace Engine
