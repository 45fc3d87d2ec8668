#pragma once

#include "platform/core/Result.h"

#include <cstdio>
#include <memory>
#include <string>

union SDL_Event;

namespace Engine {

/// Writes the input a window receives (fingers, the mouse's primary button and moves, keys, focus) as
/// an input script (see InputScript.h), each event stamped with the frame before which it arrived, so
/// that a person's session can be played again with InputScriptPlayer. Mouse events that SDL makes up
/// from touches, key repeats and other buttons are left out. Main thread only.
class InputRecorder {
public:
    ~InputRecorder();
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    /// Creates (or empties) the script file.
    static Result<std::unique_ptr<InputRecorder>> Open(const std::string& path);

    /// Writes the event when it is input; the window is `windowWidth` × `windowHeight` in SDL's mouse
    /// units. The first failed write is returned; later events are then dropped.
    Result<void> Record(const SDL_Event& event, long long frame, int windowWidth, int windowHeight);

    /// Flushes and closes the file, reporting a failed write or close.
    Result<void> Close();

    std::size_t Recorded() const { return recorded; }
    const std::string& Path() const { return path; }

private:
    InputRecorder(std::FILE* file, std::string path);

    std::FILE* file = nullptr;
    std::string path;
    std::size_t recorded = 0;
    bool failed = false;
};

} // namespace Engine
