#pragma once

#include <functional>

namespace Engine {

class Runtime;

/// Settings of a headless run: a fixed frame time, as fast as the machine allows.
struct HeadlessRunSettings {
    /// Frames to run; a negative count runs until the stop condition or a quit request.
    long long frames = -1;
    /// The real duration every frame reports, in seconds.
    double frameTime = 1.0 / 60.0;
    /// Called before each frame with the number of frames run so far: where a script writes the
    /// frame's raw input (Input::Of(runtime)), as a window host writes SDL's events. Empty for none.
    std::function<void(Runtime& runtime, long long frame)> beforeFrame;
};

/// Runs a runtime's frame loop without a window: the null renderer and the loopback audio device
/// belong to the runtime's systems; the host only supplies the frame times and decides when to stop.
class HeadlessHost {
public:
    /// Steps frames until `settings.frames` have run, `stop` answers true after a frame, or the
    /// application asked to quit; then calls the runtime's Quit. Returns the number of frames run.
    static long long Run(Runtime& runtime, const HeadlessRunSettings& settings,
                         const std::function<bool()>& stop = {});
};

} // namespace Engine
