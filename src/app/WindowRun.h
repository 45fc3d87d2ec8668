#pragma once

#include "app/Options.h"
#include "platform/host/window/WindowHost.h"

#include <memory>

namespace Engine {
class Runtime;
} // namespace Engine

namespace App {

/// The game's window, when the options ask for one.
struct GameWindow {
    /// Null for a headless run.
    std::unique_ptr<Engine::WindowHost> host;
    /// The window was wanted but could not be opened; the reason has been printed.
    bool failed = false;
};

/// Opens the window before anything asks for the runtime's renderer: a desktop window with real frame
/// times unless --headless, or, with --headless and --screenshot, SDL's offscreen window with the fixed
/// frame time (pictures without a display). Without a display it prints one line saying so and how to
/// run headless, and `failed` is set (exit status 1).
/// A script's events enter the window's SDL queue before their frames when `inputScript` is set.
GameWindow OpenGameWindow(Engine::Runtime& runtime, const Options& options,
                          std::shared_ptr<Engine::InputScriptPlayer> inputScript = nullptr);

/// After the run: prints a failed screenshot's or input recording's reason; returns false when there was
/// one.
bool FinishGameWindow(const GameWindow& window, const Options& options);

} // namespace App
