/*
 * Opens SDL windows with OpenGL ES 3.0 contexts and releases them again. Open starts SDL's video
 * system, sets the GL attributes, then creates the window and its context, in that order, since
 * each step builds on the ones before it. OpenHelper relies on those attributes still being set
 * and leaves the context to CreateContext and DeleteContext on the worker's thread. Each opened
 * window holds one count of the video system, which the destructor returns after deleting the
 * context and the window.
 */
#include "platform/host/window/GlWindow.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace Engine {

namespace {
bool EnvironmentNames(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && value[0] != '\0';
}
} // namespace

bool GlWindow::DisplayAvailable() {
    return EnvironmentNames("SDL_VIDEODRIVER") || EnvironmentNames("DISPLAY") ||
           EnvironmentNames("WAYLAND_DISPLAY");
}

Result<std::unique_ptr<GlWindow>> GlWindow::Open(const GlWindowSettings& settings) {
    if (settings.offscreen) {
        // SDL reads this hint while the video system starts, so it has to be set before
        // SDL_InitSubSystem.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    }
    // The game is played on a desktop too: no screensaver pause, and touches are not doubled as mouse
    // clicks by the window host (it handles both).
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return Error{std::string("the video system cannot start: ") + SDL_GetError()};
    }
    // SDL applies these attributes when a window or context is created; set after
    // SDL_CreateWindow, they would not shape the window's pixel format.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.resizable) {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    if (settings.hidden) {
        flags |= SDL_WINDOW_HIDDEN;
    }
    int width = settings.width;
    int height = settings.height;
    if (settings.fitWidth > 0 && settings.fitHeight > 0) {
        int desktopWidth = 0;
        int desktopHeight = 0;
        UsableDesktop(desktopWidth, desktopHeight);
        double scale = 1.0;
        // An offscreen window has no desktop to fit into: it takes the phone's own size.
        if (!settings.offscreen && desktopWidth > 0 && desktopHeight > 0) {
            // The tighter side decides and 1.0 forbids enlarging: 1080 × 2400 on a usable 1920 ×
            // 1000 gives min(1, 1.6, 0.375) = 0.375, so the window becomes 405 × 900.
            scale = std::min(
                {1.0, 0.9 * desktopWidth / settings.fitWidth, 0.9 * desktopHeight / settings.fitHeight});
        }
        width = std::max(1, static_cast<int>(settings.fitWidth * scale));
        height = std::max(1, static_cast<int>(settings.fitHeight * scale));
    }
    std::unique_ptr<GlWindow> result(new GlWindow());
    result->offscreen = settings.offscreen;
    result->window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      width, height, flags);
    if (!result->window) {
        // The reason is copied before the video system is shut down, which may replace SDL's
        // message. The count is returned by hand here because the destructor does so only when
        // there is a window.
        std::string reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return Error{"the window cannot be opened: " + reason};
    }
    result->context = SDL_GL_CreateContext(result->window);
    if (!result->context) {
        // The window exists by now, so destroying `result` on return closes it and gives the video
        // count back.
        return Error{std::string("no OpenGL ES 3.0 context: ") + SDL_GetError()};
    }
    SDL_GL_MakeCurrent(result->window, result->context);
    // The swap interval belongs to the current context, hence after SDL_GL_MakeCurrent. A driver
    // that refuses interval 1 leaves `vsync` false, so VsyncEnabled tells what was achieved, not
    // what was asked.
    result->vsync = settings.vsync && SDL_GL_SetSwapInterval(1) == 0;
    if (!settings.vsync) {
        SDL_GL_SetSwapInterval(0);
    }
    return result;
}

Result<std::unique_ptr<GlWindow>> GlWindow::OpenHelper() const {
    // Each window holds one count of the video system (the destructor gives it back).
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return Error{std::string("the video system cannot start: ") + SDL_GetError()};
    }
    std::unique_ptr<GlWindow> helper(new GlWindow());
    helper->offscreen = offscreen;
    helper->window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 16, 16,
                                      SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!helper->window) {
        std::string reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return Error{"a helper window cannot be opened: " + reason};
    }
    return helper;
}

// SDL names no driver before the video system starts; the answer is then false.
bool GlWindow::ContextsOnWorkerThreads() {
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver ? driver : "";
    return name == "offscreen" || name == "wayland";
}

Result<void> GlWindow::CreateContext() {
    // The attributes set for the main window hold; its context is not shared.
    context = SDL_GL_CreateContext(window);
    if (!context) {
        return Error{std::string("no OpenGL ES 3.0 context for a helper window: ") + SDL_GetError()};
    }
    return {};
}

void GlWindow::DeleteContext() {
    if (context) {
        // Detached first, so that no deleted context stays current; the null below keeps the
        // destructor from deleting it again.
        SDL_GL_MakeCurrent(nullptr, nullptr);
        SDL_GL_DeleteContext(context);
        context = nullptr;
    }
}

GlWindow::~GlWindow() {
    if (context) {
        SDL_GL_DeleteContext(context);
    }
    if (window) {
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

void GlWindow::Swap() const {
    SDL_GL_SwapWindow(window);
}

void GlWindow::DrawableSize(int& width, int& height) const {
    SDL_GL_GetDrawableSize(window, &width, &height);
}

void GlWindow::WindowSize(int& width, int& height) const {
    SDL_GetWindowSize(window, &width, &height);
}

void GlWindow::SetWindowSize(int width, int height) const {
    SDL_SetWindowSize(window, width, height);
}

int GlWindow::RefreshRate() const {
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(window);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0) {
        return mode.refresh_rate;
    }
    return 0;
}

void GlWindow::UsableDesktop(int& width, int& height) {
    SDL_Rect bounds;
    // Asks about display 0, and only once video has started; otherwise both sizes are 0, which
    // makes Open skip the scaling.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetDisplayUsableBounds(0, &bounds) == 0) {
        width = bounds.w;
        height = bounds.h;
        return;
    }
    width = height = 0;
}

} // namespace Engine
