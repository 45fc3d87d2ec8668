#pragma once

#include "platform/core/Result.h"

#include <memory>
#include <string>

struct SDL_Window;

namespace Engine {

struct GlWindowSettings {
    std::string title = "Mosquito";
    /// Window size in desktop units.
    int width = 540;
    int height = 1200;
    /// When both are set, the window takes this shape instead, as large as fits into nine tenths of
    /// the desktop (never larger than this size itself): a phone screen scaled to fit.
    int fitWidth = 0;
    int fitHeight = 0;
    bool resizable = true;
    bool hidden = false;
    /// Use SDL's offscreen video driver: a GL ES context on Mesa without any display (tests, pictures).
    bool offscreen = false;
    /// Wait for the display's refresh on swap.
    bool vsync = true;
};

/// An SDL2 window with an OpenGL ES 3.0 context, current on the calling thread for the window's
/// life. Opening fails with a clear reason when there is no display or no GL ES 3 context; it never
/// exits the process. Main thread only, but for a helper window's context (OpenHelper), which its
/// worker thread makes, uses and deletes.
class GlWindow {
public:
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    static Result<std::unique_ptr<GlWindow>> Open(const GlWindowSettings& settings);
    /// A small hidden window of this window's GL attributes, without a context, for a worker thread
    /// that makes its own with CreateContext (so that its default framebuffer has this one's format).
    /// Made here on the main thread, where SDL makes windows.
    Result<std::unique_ptr<GlWindow>> OpenHelper() const;
    /// Whether the video driver's GL contexts may be current on worker threads: SDL's offscreen and
    /// Wayland drivers reach GL through EGL, which allows it; on X11 a context made current on another
    /// thread makes Xlib calls there, and SDL does not set Xlib up for threads.
    static bool ContextsOnWorkerThreads();

    /// True when a window can be opened on a display: a video driver was chosen in SDL_VIDEODRIVER, or
    /// an X or Wayland display is named in the environment.
    static bool DisplayAvailable();

    SDL_Window* Handle() const { return window; }
    void Swap() const;
    /// The size of the GL drawable in pixels (the window's size times the display's pixel ratio).
    void DrawableSize(int& width, int& height) const;
    /// The window's size in desktop units.
    void WindowSize(int& width, int& height) const;
    void SetWindowSize(int width, int height) const;
    /// The display's refresh rate in Hz, 0 when unknown.
    int RefreshRate() const;
    /// Whether swaps wait for the display (vsync could be switched on).
    bool VsyncEnabled() const { return vsync; }
    /// The desktop area a window may use, in desktop units (0 × 0 when unknown).
    static void UsableDesktop(int& width, int& height);
    bool Offscreen() const { return offscreen; }
    /// Makes a helper's own GL context, current on the calling thread (a worker's first step); an error
    /// carries SDL's reason.
    Result<void> CreateContext();
    /// Deletes the context CreateContext made, leaving the calling thread without a current context (the
    /// worker's last step).
    void DeleteContext();

private:
    GlWindow() = default;

    SDL_Window* window = nullptr;
    void* context = nullptr;
    bool vsync = false;
    bool offscreen = false;
};

} // namespace Engine
