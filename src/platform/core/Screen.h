#pragma once

#include <cstdint>

namespace Engine {

/// A display refresh rate as a ratio (60/1, or 60000/1001 for 59.94 Hz).
struct RefreshRate {
    std::uint32_t numerator = 60;
    std::uint32_t denominator = 1;
    double Value() const { return denominator ? static_cast<double>(numerator) / denominator : 0.0; }
};

/// The native display of a device, as the host reports it.
struct DisplayMode {
    int width = 1080;
    int height = 2400;
    float dpi = 400.f;
    RefreshRate refreshRate{};
};

/// The screen: the native display and the resolution the game renders at. SetResolution changes the
/// render resolution only (the renderer scales the image to the display).
class Screen {
public:
    explicit Screen(const DisplayMode& display = {})
        : display(display)
        , width(display.width)
        , height(display.height) {}

    /// The render resolution in pixels.
    int Width() const { return width; }
    int Height() const { return height; }
    float Dpi() const { return display.dpi; }
    /// The native display (size, dpi, refresh rate), unaffected by SetResolution.
    const DisplayMode& CurrentResolution() const { return display; }
    RefreshRate CurrentRefreshRate() const { return display.refreshRate; }
    bool FullScreen() const { return fullScreen; }

    /// Sets the render resolution; sizes below 1 pixel are raised to 1.
    void SetResolution(int newWidth, int newHeight, bool newFullScreen) {
        width = newWidth < 1 ? 1 : newWidth;
        height = newHeight < 1 ? 1 : newHeight;
        fullScreen = newFullScreen;
        ++resolutionChanges;
    }
    /// How many times SetResolution was called (lets tools see that scaling acted).
    int ResolutionChanges() const { return resolutionChanges; }

    /// The host changes the display (a window resized, a test's phone).
    void SetDisplay(const DisplayMode& mode) {
        display = mode;
        width = mode.width;
        height = mode.height;
    }

private:
    DisplayMode display;
    int width;
    int height;
    bool fullScreen = true;
    int resolutionChanges = 0;
};

} // namespace Engine
