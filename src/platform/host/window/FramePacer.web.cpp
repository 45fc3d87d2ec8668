#include "platform/host/window/FramePacer.h"

#include <chrono>
#include <emscripten/emscripten.h>

namespace Engine {

namespace {
// The game's loop is an ordinary loop (the runtime lives on its caller's stack), so the browser
// build suspends it with Asyncify at the end of each frame and resumes it from the next animation
// frame; the page's hook runs in between (storage syncs, scripted input).
// The body is JavaScript, which clang-format would mangle.
// clang-format off
EM_ASYNC_JS(void, AwaitAnimationFrame, (), {
    await new Promise(resolve => requestAnimationFrame(() => resolve()));
    if (Module["onFrameGap"]) {
        Module["onFrameGap"]();
    }
})
// clang-format on
} // namespace

double FrameClockSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void WaitForNextFrame(const FramePacing&) {
    AwaitAnimationFrame();
}

} // namespace Engine
