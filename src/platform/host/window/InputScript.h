#pragma once

#include "platform/core/Result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

/// What one line of an input script does.
enum class InputScriptEventType { Down, Move, Up, MouseDown, MouseMove, MouseUp, KeyDown, KeyUp, Focus };

/// One event of an input script: what a person did before a frame. Scripts are JSON Lines, one event a
/// line, in frame order:
///
///     {"frame": 30, "type": "down", "id": 0, "x": 0.5, "y": 0.85}
///
/// `frame` is the frame (0 = the first) before which the event arrives; `type` is one of "down",
/// "move", "up" (a finger, `id` any integer), "mouse-down", "mouse-move", "mouse-up" (the primary
/// button), "key-down", "key-up" (`key`: an SDL key name such as "Escape", "F3", "A") or "focus"
/// (`gained`: true or false). `x` and `y` are fractions (0…1) of the window's drawable area, origin
/// top-left, as SDL normalises touches. Empty lines are skipped.
struct InputScriptEvent {
    long long frame = 0;
    InputScriptEventType type = InputScriptEventType::Down;
    int id = 0;
    float x = 0.f;
    float y = 0.f;
    /// The key's SDL name as written, and its SDL key code and scan code.
    std::string key;
    std::int32_t keyCode = 0;
    std::int32_t scanCode = 0;
    bool gained = true;

    bool IsFinger() const;
    bool IsMouse() const;
    bool IsKey() const;
};

/// Reads a whole script. A line that is not a valid event fails the whole script with
/// "<name>:<line>: <what is wrong>", so that nothing of a broken script runs.
Result<std::vector<InputScriptEvent>> ParseInputScript(std::string_view text, const std::string& name);
Result<std::vector<InputScriptEvent>> ReadInputScript(const std::string& path);

/// The event as one script line (no newline); ParseInputScript reads it back as the same event.
std::string FormatInputScriptEvent(const InputScriptEvent& event);

/// The SDL key code and scan code of an SDL key name ("Escape", "F12", "A"), whether or not SDL's
/// video is running; false for a name SDL does not know.
bool ResolveKeyName(const std::string& name, std::int32_t& keyCode, std::int32_t& scanCode);

} // namespace Engine
