/*
 * Sleeps away what is left of a frame's time on the desktop, measuring it on one steady clock.
 */
#include "platform/host/window/FramePacer.h"

#include <chrono>
#include <thread>

namespace Engine {

double FrameClockSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void WaitForNextFrame(const FramePacing& pacing) {
    if (pacing.fixedFrameTime || pacing.targetFrameRate <= 0 || pacing.vsync) {
        return;
    }
    // Started at 2.00 with target 50 and now at 2.005, it waits 0.015 s.
    const double wait = pacing.frameStart + 1.0 / pacing.targetFrameRate - FrameClockSeconds();
    if (wait > 0.0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
}

} // namespace Engine
