/*
 * Replays a list of input events frame by frame, by one of two routes. PushWindowEvents turns them
 * into SDL events, which SdlInputBridge handles once the window host polls them; FeedInput makes
 * the matching calls on Input directly. Both routes advance the same cursor, `next`, so an event
 * delivered by one is not delivered again by the other. The list must be in ascending frame order,
 * because both loops stop at the first event whose frame is still ahead.
 */
#include "platform/host/window/InputScriptPlayer.h"

#include "platform/core/Runtime.h"
#include "platform/input/Input.h"

#include <SDL2/SDL.h>

#include <cmath>
#include <utility>

namespace Engine {

namespace {

/// Fingers in the window come from one touch device; SDL names it by any id but the mouse's.
constexpr SDL_TouchID kScriptTouchDevice = 1;

int ToWindowUnits(float fraction, int size) {
    // The cap keeps a fraction of 1.0 inside the window: with a size of 800, 0.5 gives 400, while
    // 1.0 gives 799 rather than 800. A size of 0 caps at 0. There is no lower bound, so a negative
    // fraction stays negative.
    return std::min(static_cast<int>(std::floor(fraction * static_cast<float>(size))), std::max(size - 1, 0));
}

} // namespace

InputScriptPlayer::InputScriptPlayer(std::vector<InputScriptEvent> scriptEvents)
    : events(std::move(scriptEvents)) {}

bool InputScriptPlayer::PushWindowEvents(long long frame, std::uint32_t windowId, int windowWidth,
                                         int windowHeight) {
    bool pushed = true;
    // The test is `<=`, so events of skipped frames are caught up rather than lost: with events at
    // frames 2, 3 and 7, a first call with frame 5 delivers two and leaves `next` at index 2.
    for (; next < events.size() && events[next].frame <= frame; ++next) {
        const InputScriptEvent& scripted = events[next];
        SDL_Event event{};
        switch (scripted.type) {
        case InputScriptEventType::Down:
        case InputScriptEventType::Move:
        case InputScriptEventType::Up:
            event.type = scripted.type == InputScriptEventType::Down   ? SDL_FINGERDOWN
                         : scripted.type == InputScriptEventType::Move ? SDL_FINGERMOTION
                                                                       : SDL_FINGERUP;
            event.tfinger.touchId = kScriptTouchDevice;
            event.tfinger.fingerId = scripted.id;
            // Touch positions stay fractions because SDL reports fingers normalised to the window;
            // only the mouse cases below convert to window units.
            event.tfinger.x = scripted.x;
            event.tfinger.y = scripted.y;
            event.tfinger.pressure = scripted.type == InputScriptEventType::Up ? 0.f : 1.f;
            event.tfinger.windowID = windowId;
            break;
        case InputScriptEventType::MouseDown:
        case InputScriptEventType::MouseUp:
            event.type =
                scripted.type == InputScriptEventType::MouseDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            event.button.windowID = windowId;
            // An id other than SDL_TOUCH_MOUSEID, or the bridge would take the click for one made
            // up from a touch and drop it.
            event.button.which = 0;
            event.button.button = SDL_BUTTON_LEFT;
            event.button.state =
                scripted.type == InputScriptEventType::MouseDown ? SDL_PRESSED : SDL_RELEASED;
            event.button.clicks = 1;
            event.button.x = ToWindowUnits(scripted.x, windowWidth);
            event.button.y = ToWindowUnits(scripted.y, windowHeight);
            break;
        case InputScriptEventType::MouseMove:
            event.type = SDL_MOUSEMOTION;
            event.motion.windowID = windowId;
            event.motion.which = 0;
            event.motion.x = ToWindowUnits(scripted.x, windowWidth);
            event.motion.y = ToWindowUnits(scripted.y, windowHeight);
            break;
        case InputScriptEventType::KeyDown:
        case InputScriptEventType::KeyUp:
            event.type = scripted.type == InputScriptEventType::KeyDown ? SDL_KEYDOWN : SDL_KEYUP;
            event.key.windowID = windowId;
            event.key.state = scripted.type == InputScriptEventType::KeyDown ? SDL_PRESSED : SDL_RELEASED;
            // The bridge passes on only key events whose repeat is 0.
            event.key.repeat = 0;
            event.key.keysym.sym = scripted.keyCode;
            event.key.keysym.scancode = static_cast<SDL_Scancode>(scripted.scanCode);
            break;
        case InputScriptEventType::Focus:
            event.type = SDL_WINDOWEVENT;
            event.window.windowID = windowId;
            event.window.event = static_cast<Uint8>(scripted.gained ? SDL_WINDOWEVENT_FOCUS_GAINED
                                                                    : SDL_WINDOWEVENT_FOCUS_LOST);
            break;
        }
        // The push stands left of `&&`, so a refusal does not keep the later events from being
        // pushed. SDL returns 1 on success, 0 when a filter dropped the event and a negative
        // number on error; the last two both make the result false.
        pushed = SDL_PushEvent(&event) == 1 && pushed;
    }
    return pushed;
}

void InputScriptPlayer::FeedInput(Runtime& runtime, long long frame) {
    Input& input = Input::Of(runtime);
    const DisplayMode& display = runtime.Screen().CurrentResolution();
    // Script positions are fractions from the upper-left corner, while Input takes pixels from the
    // lower-left, hence the flipped y: on a 1920 × 1080 display (0.25, 0.25) becomes (480, 810).
    const auto toDisplay = [&](const InputScriptEvent& scripted) {
        return Vector2{scripted.x * static_cast<float>(display.width),
                       (1.f - scripted.y) * static_cast<float>(display.height)};
    };
    for (; next < events.size() && events[next].frame <= frame; ++next) {
        const InputScriptEvent& scripted = events[next];
        switch (scripted.type) {
        case InputScriptEventType::Down:
            input.TouchDown(scripted.id, toDisplay(scripted));
            break;
        case InputScriptEventType::Move:
            input.TouchMove(scripted.id, toDisplay(scripted));
            break;
        case InputScriptEventType::Up:
            // As the bridge does: the finger's last place, then its lifting.
            input.TouchMove(scripted.id, toDisplay(scripted));
            input.TouchUp(scripted.id);
            break;
        case InputScriptEventType::MouseDown:
        case InputScriptEventType::MouseUp:
            // The position goes in before the button, in the same order as in
            // SdlInputBridge::Handle.
            input.SetMousePosition(toDisplay(scripted));
            input.SetMouseButton(MouseButton::Left, scripted.type == InputScriptEventType::MouseDown);
            break;
        case InputScriptEventType::MouseMove:
            input.SetMousePosition(toDisplay(scripted));
            break;
        case InputScriptEventType::KeyDown:
        case InputScriptEventType::KeyUp:
            input.SetKey(scripted.keyCode, scripted.type == InputScriptEventType::KeyDown);
            break;
        case InputScriptEventType::Focus:
            input.SetFocus(scripted.gained);
            break;
        }
    }
}

} // namespace Engine
