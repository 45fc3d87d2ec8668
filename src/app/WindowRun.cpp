#include "app/WindowRun.h"

#include "platform/core/Runtime.h"
#include "platform/host/window/WindowHost.h"

#include <cstdio>

namespace App {

GameWindow OpenGameWindow(Engine::Runtime& runtime, const Options& options,
                          std::shared_ptr<Engine::InputScriptPlayer> inputScript) {
    GameWindow result;
    const bool picture = !options.screenshotPath.empty();
    if (options.headless && !picture) {
        return result;
    }
    Engine::WindowHostSettings settings;
    settings.window.title = "Mosquito";
    // --offscreen keeps the real clock of a window: only the display is missing.
    settings.window.offscreen = options.headless || options.offscreen;
    settings.window.vsync = !settings.window.offscreen;
    // The player's axis lines and other diagnostics would cover the game: only when asked for.
    settings.renderer.diagnosticLines = options.debugLines;
    // Every level draws the skinned human: its skin program is built while the game scene is made.
    settings.renderer.prepareSkinning = true;
    settings.frames = options.frames.value_or(-1);
    // A headless picture, or any window given --frame-time (offscreen, on the desktop or in the browser),
    // reports a fixed frame time: the same seed and input script then give the same run. An input
    // script counts frames, and the game moves by game time, so on the real clock the same script
    // steers differently at another frame rate.
    settings.fixedFrameTime = options.headless || options.frameTimeGiven ? options.frameTime : 0.0;
    settings.inputScript = std::move(inputScript);
    settings.recordInputPath = options.recordInputPath;
    settings.screenshotPath = options.screenshotPath;
    settings.screenshotFrame = options.screenshotFrame;
    auto opened = Engine::WindowHost::Open(runtime, settings);
    if (!opened) {
        std::fprintf(
            stderr,
            "mosquito: cannot open the game window: %s; run with --headless to play without a window\n",
            opened.ErrorMessage().c_str());
        result.failed = true;
        return result;
    }
    result.host = std::move(opened.Value());
    return result;
}

bool FinishGameWindow(const GameWindow& window, const Options& options) {
    if (!window.host) {
        return true;
    }
    if (!window.host->RecordingError().empty()) {
        std::fprintf(stderr, "mosquito: %s\n", window.host->RecordingError().c_str());
        return false;
    }
    if (options.screenshotPath.empty()) {
        return true;
    }
    if (!window.host->ScreenshotError().empty()) {
        std::fprintf(stderr, "mosquito: %s\n", window.host->ScreenshotError().c_str());
        return false;
    }
    std::printf("picture of frame %lld written to %s\n", options.screenshotFrame,
                options.screenshotPath.c_str());
    return true;
}

} // namespace App
