/*
 * Drives a runtime frame by frame without a window; quit and stop are tested only after a step, so
 * an earlier request still gets one frame, while a count of zero goes straight to Quit.
 */
#include "platform/host/HeadlessHost.h"

#include "platform/core/Runtime.h"

namespace Engine {

long long HeadlessHost::Run(Runtime& runtime, const HeadlessRunSettings& settings,
                            const std::function<bool()>& stop) {
    long long frames = 0;
    while (settings.frames < 0 || frames < settings.frames) {
        if (settings.beforeFrame) {
            settings.beforeFrame(runtime, frames);
        }
        runtime.Step(settings.frameTime);
        ++frames;
        if (runtime.Application().QuitRequested() || (stop && stop())) {
            break;
        }
    }
    runtime.Quit();
    return frames;
}

} // namespace Engine
