/*
 * Turns SDL events into script lines and appends them to a file as they arrive. Record passes each
 * event through ToScriptEvent, which answers nothing for events a script does not hold, and writes
 * the rest with FormatInputScriptEvent. Two fields steer a recorder's life: the first short write
 * sets `failed`, which silences later Record calls, and Close clears `file`, after which both
 * methods do nothing. Output is buffered, so a write error may show only when Close flushes.
 */
#include "platform/host/window/InputRecorder.h"

#include "platform/host/window/InputScript.h"

#include <SDL2/SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

namespace Engine {

namespace {

// Mouse positions can lie outside the window during a drag; clamping keeps them in the range the
// parser demands. At width 540, 135 gives 0.25 and -8 gives 0. A size of 0 is taken as 1 to avoid
// dividing by zero.
float Fraction(int position, int size) {
    return std::clamp(static_cast<float>(position) / static_cast<float>(std::max(size, 1)), 0.f, 1.f);
}

std::optional<InputScriptEvent> ToScriptEvent(const SDL_Event& event, long long frame, int windowWidth,
                                              int windowHeight) {
    InputScriptEvent scripted;
    scripted.frame = frame;
    switch (event.type) {
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        scripted.type = event.type == SDL_FINGERDOWN     ? InputScriptEventType::Down
                        : event.type == SDL_FINGERMOTION ? InputScriptEventType::Move
                                                         : InputScriptEventType::Up;
        // Masking keeps the low 31 bits of SDL's 64-bit finger id, so the number is never negative
        // and fits the int range ParseLine accepts.
        scripted.id = static_cast<int>(event.tfinger.fingerId & 0x7fffffff);
        scripted.x = std::clamp(event.tfinger.x, 0.f, 1.f);
        scripted.y = std::clamp(event.tfinger.y, 0.f, 1.f);
        return scripted;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) {
            return std::nullopt;
        }
        scripted.type = event.type == SDL_MOUSEBUTTONDOWN ? InputScriptEventType::MouseDown
                                                          : InputScriptEventType::MouseUp;
        scripted.x = Fraction(event.button.x, windowWidth);
        scripted.y = Fraction(event.button.y, windowHeight);
        return scripted;
    case SDL_MOUSEMOTION:
        if (event.motion.which == SDL_TOUCH_MOUSEID) {
            return std::nullopt;
        }
        scripted.type = InputScriptEventType::MouseMove;
        scripted.x = Fraction(event.motion.x, windowWidth);
        scripted.y = Fraction(event.motion.y, windowHeight);
        return scripted;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // A held key thus becomes one press and one release in the script.
        if (event.key.repeat != 0) {
            return std::nullopt;
        }
        const char* name = SDL_GetKeyName(event.key.keysym.sym);
        if (!name || *name == '\0') {
            return std::nullopt; // a key SDL has no name for cannot be played again
        }
        scripted.type =
            event.type == SDL_KEYDOWN ? InputScriptEventType::KeyDown : InputScriptEventType::KeyUp;
        scripted.key = name;
        // The script line carries only the name; ParseLine works both codes out again from it.
        scripted.keyCode = static_cast<std::int32_t>(event.key.keysym.sym);
        scripted.scanCode = static_cast<std::int32_t>(event.key.keysym.scancode);
        return scripted;
    }
    case SDL_WINDOWEVENT:
        if (event.window.event != SDL_WINDOWEVENT_FOCUS_GAINED &&
            event.window.event != SDL_WINDOWEVENT_FOCUS_LOST) {
            return std::nullopt;
        }
        scripted.type = InputScriptEventType::Focus;
        scripted.gained = event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
        return scripted;
    default:
        return std::nullopt;
    }
}

} // namespace

InputRecorder::InputRecorder(std::FILE* openedFile, std::string filePath)
    : file(openedFile)
    , path(std::move(filePath)) {}

// Covers a recorder dropped without Close; errors at this point go unreported.
InputRecorder::~InputRecorder() {
    if (file) {
        std::fclose(file);
    }
}

Result<std::unique_ptr<InputRecorder>> InputRecorder::Open(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        return Error{fmt::format("cannot write the input recording {}: {}", path, std::strerror(errno))};
    }
    return std::unique_ptr<InputRecorder>(new InputRecorder(file, path));
}

Result<void> InputRecorder::Record(const SDL_Event& event, long long frame, int windowWidth,
                                   int windowHeight) {
    // The call that met the failure has already returned it, and Close reports it again.
    if (!file || failed) {
        return {};
    }
    const std::optional<InputScriptEvent> scripted = ToScriptEvent(event, frame, windowWidth, windowHeight);
    if (!scripted) {
        return {};
    }
    const std::string line = FormatInputScriptEvent(*scripted) + "\n";
    if (std::fwrite(line.data(), 1, line.size(), file) != line.size()) {
        failed = true;
        return Error{fmt::format("cannot write the input recording {}: {}", path, std::strerror(errno))};
    }
    ++recorded;
    return {};
}

Result<void> InputRecorder::Close() {
    if (!file) {
        return {};
    }
    const bool flushed = std::fflush(file) == 0 && std::ferror(file) == 0;
    // fclose may change errno, so the flush's reason is kept before it.
    const int savedErrno = errno;
    const bool closed = std::fclose(file) == 0;
    // fclose ends the stream even when it fails; clearing the pointer stops the destructor from
    // closing it twice.
    file = nullptr;
    if (failed || !flushed || !closed) {
        return Error{fmt::format("the input recording {} is incomplete: {}", path,
                                 std::strerror(flushed ? errno : savedErrno))};
    }
    return {};
}

} // namespace Engine
