#pragma once

#include "platform/core/Result.h"
#include "platform/host/window/GlWindow.h"
#include "platform/host/window/InputRecorder.h"
#include "platform/host/window/InputScriptPlayer.h"
#include "platform/host/window/StartupRehearsals.h"
#include "platform/render/gles/GlesRenderer.h"

#include <functional>
#include <memory>
#include <string>

namespace Engine {

class KeyboardJoystick;
class Runtime;

struct WindowHostSettings {
    GlWindowSettings window;
    Gles::GlesRendererSettings renderer;
    /// Frames to run; negative runs until a quit request or the stop condition.
    long long frames = -1;
    /// 0: every frame reports the real time it took (the window's normal mode). Positive: every frame
    /// reports this many seconds, for repeatable pictures.
    double fixedFrameTime = 0.0;
    /// Write the frame shown after `screenshotFrame` frames (1 = the first) to this PNG file.
    std::string screenshotPath;
    long long screenshotFrame = 1;
    /// End the run once the picture is written.
    bool quitAfterScreenshot = true;
    /// F12 writes numbered pictures (mosquito-0001.png, …) into this folder, after the highest number
    /// already there.
    std::string screenshotFolder = ".";
    /// A script whose events enter SDL's queue before the frames they are stamped with; null for none.
    std::shared_ptr<InputScriptPlayer> inputScript;
    /// Records every input event the window receives to this script file; empty for none.
    std::string recordInputPath;
    /// Rehearse the first frame's drawing on worker threads while the caller builds its scene (see
    /// Gles::Rehearse), where the platform has threads and its contexts may live on them; the first
    /// frame waits for them. Off: the first frame builds the driver's code itself.
    bool rehearseFirstFrame = true;
};

/// Runs a runtime's frame loop in an SDL2 window with the GL ES 3 renderer: SDL's mouse, touch, key
/// and focus events go to the runtime's input; arrow keys and W, A, S, D drive the on-screen joystick;
/// a script's events enter SDL's queue before their frames, and a recording writes what arrived;
/// Escape or closing the window ends the run cleanly (the runtime's Quit saves the data); F3 shows or
/// hides the diagnostic lines, F12 writes a picture. Each frame
/// reports its measured duration, and the runtime's target frame rate is honoured by sleeping when the
/// display's vsync does not pace the loop. Main thread only.
class WindowHost {
public:
    ~WindowHost();
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    /// Opens the window (shaped like the runtime's display) and installs the GL renderer into the
    /// runtime. Call before anything asks for the runtime's renderer. Fails when there is no display,
    /// no GL ES 3 context, or a renderer is already installed.
    static Result<std::unique_ptr<WindowHost>> Open(Runtime& runtime, const WindowHostSettings& settings);

    /// Steps frames until the settings' frame count, a quit request, `stop` answering true after a
    /// frame, or the screenshot (when asked to quit after it); then calls the runtime's Quit. Returns the
    /// number of frames run.
    long long Run(const std::function<bool()>& stop = {});

    /// Runs one frame of the loop: the script's events and SDL's queue, the runtime's step, pictures,
    /// then `rendered` (where the frame's pixels can still be read) and the swap. Returns false when the
    /// run should end (a quit request, or the picture it was to end with). Run calls it; a caller that
    /// drives frames itself calls the runtime's Quit at the end.
    bool StepFrame(const std::function<void()>& rendered = {});

    /// Plays `script` from the next frame on, its frames counted from that frame (replacing the
    /// settings' script).
    void PlayInputScript(std::shared_ptr<InputScriptPlayer> script) {
        settings.inputScript = std::move(script);
        scriptStartFrame = framesRun;
    }

    /// Writes the frame last rendered (before its swap) as a PNG file.
    Result<void> Screenshot(const std::string& path) const;

    GlWindow& Window() { return *window; }
    Gles::GlesRenderer& Renderer() { return *renderer; }
    /// Milliseconds from Open to the end of the first frame's swap.
    double FirstFrameMilliseconds() const { return firstFrameMilliseconds; }
    /// A failed screenshot's reason, empty when it was written (or none was asked for).
    const std::string& ScreenshotError() const { return screenshotError; }
    /// A failed input recording's reason (after Run), empty when it was written (or none was asked for).
    const std::string& RecordingError() const { return recordingError; }

private:
    WindowHost(Runtime& runtime, const WindowHostSettings& settings);
    void PollEvents(bool& screenshotKey, long long frame);
    void KeepAspect(int width, int height);

    Runtime& runtime;
    WindowHostSettings settings;
    std::unique_ptr<GlWindow> window;
    Gles::GlesRenderer* renderer = nullptr; // owned by the runtime's systems
    std::unique_ptr<StartupRehearsals> rehearsals;
    double openedAt = 0.0;
    double firstFrameMilliseconds = 0.0;
    std::string screenshotError;
    std::unique_ptr<InputRecorder> recorder;
    std::unique_ptr<KeyboardJoystick> keyboard;
    long long framesRun = 0;
    long long scriptStartFrame = 0;
    double lastFrameStart = 0.0;
    std::string recordingError;
    int numberedShots = 0;
    int expectedWidth = 0; // a size the host set itself, so that its own resize is not corrected again
    int expectedHeight = 0;
};

} // namespace Engine
