#pragma once

#include "platform/host/window/InputScript.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Engine {

class Runtime;

/// Plays an input script: before each frame, the events stamped with that frame. In a window they go
/// into SDL's event queue (SDL_PushEvent) as the window itself would deliver them, so that they take a
/// real finger's path through the window host and the input bridge; without a window they are written
/// to the runtime's Input in pixels of the native display, the layer the bridge writes to, with the
/// same conversion (the drawable area is then the display itself). Main thread only.
class InputScriptPlayer {
public:
    explicit InputScriptPlayer(std::vector<InputScriptEvent> events);

    /// Pushes the events of `frame` into SDL's queue for the window `windowId`, whose size in SDL's
    /// mouse units is `windowWidth` × `windowHeight`. Returns false when SDL refused one (its reason is
    /// in SDL_GetError).
    bool PushWindowEvents(long long frame, std::uint32_t windowId, int windowWidth, int windowHeight);

    /// Writes the events of `frame` to the runtime's Input (no window).
    void FeedInput(Runtime& runtime, long long frame);

    /// Whether every event has been delivered.
    bool Finished() const { return next >= events.size(); }
    /// The frame of the last event (0 for an empty script).
    long long LastFrame() const { return events.empty() ? 0 : events.back().frame; }
    std::size_t EventCount() const { return events.size(); }

private:
    std::vector<InputScriptEvent> events;
    std::size_t next = 0;
};

} // namespace Engine
