#pragma once

namespace Engine {

/// What the window host knows of a frame that has just been shown.
struct FramePacing {
    /// steady_clock seconds at the frame's start.
    double frameStart = 0.0;
    /// Frames per second to keep to; 0 or less: no target.
    int targetFrameRate = 0;
    /// The display's vsync paces the swaps.
    bool vsync = false;
    /// Every frame reports a fixed time: a run for pictures and tests, as fast as it can go.
    bool fixedFrameTime = false;
};

/// Ends a frame of the window host, holding the loop until the next frame is due. On the desktop
/// it sleeps to the target frame rate when vsync does not pace the loop (fixed frame times do not
/// wait). In the browser it returns control to the page and resumes at the browser's next animation
/// frame, which paces the loop to the display and lets the page run its own work between frames.
void WaitForNextFrame(const FramePacing& pacing);

/// steady_clock seconds, the clock of FramePacing::frameStart.
double FrameClockSeconds();

} // namespace Engine
