#pragma once

#include "platform/render/gles/GlesRenderer.h"

#include <functional>

union SDL_Event;

namespace Engine {

class Runtime;

/// Turns SDL's window events into the runtime's raw input: mouse and touch positions become pixels of
/// the native display (origin lower-left), through the letterboxed rectangle the frame is shown in, and
/// Input turns those into pixels of the render resolution once, whatever the resolution scaling chose;
/// keys go in by SDL key code; focus in and out set the application's focus. Mouse events that SDL
/// makes up from touches are left out: the fingers themselves arrive as touches. Main thread only.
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

    /// A window position (SDL mouse units, origin upper-left) as a pixel of the native display
    /// (Screen::CurrentResolution, origin lower-left): the space Input's host side takes.
    Vector2 ToDisplay(float windowX, float windowY, const View& view) const;

private:
    Runtime& runtime;
};

} // namespace Engine
