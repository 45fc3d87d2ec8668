#pragma once

#include "platform/render/gles/GlesRenderer.h"

#include <functional>

union SDL_Event;

namespace Engine {

class Runtime;

/// Turns SDL's window events into the runtime's raw input: mouse and touch positions become screen
/// pixels of the render resolution (origin lower-left, the space the UI hit-tests in), through the
/// letterboxed rectangle the frame is shown in; keys go in by SDL key code; focus in and out set the
/// application's focus. Main thread only.
class SdlInputBridge {
public:
    /// Where the frame is shown in the window's drawable (pixels), and the drawable's size.
    struct View {
        Gles::PresentRect presented;
        int drawableWidth = 1;
        int drawableHeight = 1;
        /// The window's size in the units SDL reports mouse positions in.
        int windowWidth = 1;
        int windowHeight = 1;
    };

    explicit SdlInputBridge(Runtime& runtime)
        : runtime(runtime) {}

    /// Feeds one event. Returns true when the event was input (consumed here).
    bool Handle(const SDL_Event& event, const View& view);

    /// A window position (SDL mouse units, origin upper-left) as a screen pixel of the render resolution.
    Vector2 ToScreen(float windowX, float windowY, const View& view) const;

private:
    Runtime& runtime;
};

} // namespace Engine
