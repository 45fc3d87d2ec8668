/*
 * Translates SDL events into calls on the runtime's Input. Handle picks the call by event type and
 * sends mouse and finger positions through ToDisplay, which needs the caller's View to match the
 * window's current size and frame rectangle. The bridge keeps no state between events, so one can
 * be made afresh for each round of polling.
 */
#include "platform/host/window/SdlInputBridge.h"

#include "platform/core/Runtime.h"
#include "platform/input/Input.h"

#include <SDL2/SDL.h>

namespace Engine {

// Goes from window units to drawable pixels, then to a fraction of the presented rectangle, then
// to display pixels. With an 800 × 600 window, a 1600 × 1200 drawable, a rectangle of 1600 × 900
// at (0, 150) and a 1920 × 1080 display, (400, 300) becomes (800, 600), then (0.5, 0.5), then
// (960, 540). Nothing is clamped: a point in the letterbox bars lands outside the display, as
// window y 0 gives 1260 here. The `max` calls prevent division by zero.
Vector2 SdlInputBridge::ToDisplay(float windowX, float windowY, const View& view) const {
    const DisplayMode& display = runtime.Screen().CurrentResolution();
    const float toDrawableX =
        static_cast<float>(view.drawableWidth) / static_cast<float>(std::max(view.windowWidth, 1));
    const float toDrawableY =
        static_cast<float>(view.drawableHeight) / static_cast<float>(std::max(view.windowHeight, 1));
    const float x = windowX * toDrawableX;
    const float y = static_cast<float>(view.drawableHeight) - windowY * toDrawableY; // origin lower-left
    const auto& rect = view.presented;
    const float sx = (x - static_cast<float>(rect.x)) / static_cast<float>(std::max(rect.width, 1));
    const float sy = (y - static_cast<float>(rect.y)) / static_cast<float>(std::max(rect.height, 1));
    return {sx * static_cast<float>(display.width), sy * static_cast<float>(display.height)};
}

bool SdlInputBridge::Handle(const SDL_Event& event, const View& view) {
    Input& input = Input::Of(runtime);
    switch (event.type) {
    case SDL_MOUSEMOTION:
        if (event.motion.which == SDL_TOUCH_MOUSEID) {
            // Counted as consumed although nothing is fed, since the finger event brings the same
            // movement.
            return true;
        }
        input.SetMousePosition(
            ToDisplay(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y), view));
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (event.button.which == SDL_TOUCH_MOUSEID) {
            return true;
        }
        // Set for other buttons too, so extra mouse buttons still move the pointer even though
        // they press nothing.
        input.SetMousePosition(
            ToDisplay(static_cast<float>(event.button.x), static_cast<float>(event.button.y), view));
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        if (event.button.button == SDL_BUTTON_LEFT) {
            input.SetMouseButton(MouseButton::Left, down);
        } else if (event.button.button == SDL_BUTTON_RIGHT) {
            input.SetMouseButton(MouseButton::Right, down);
        } else if (event.button.button == SDL_BUTTON_MIDDLE) {
            input.SetMouseButton(MouseButton::Middle, down);
        }
        return true;
    }
    case SDL_MOUSEWHEEL:
        input.Scroll({static_cast<float>(event.wheel.x), static_cast<float>(event.wheel.y)});
        return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // Finger positions come normalised to the window.
        const Vector2 position = ToDisplay(event.tfinger.x * static_cast<float>(view.windowWidth),
                                           event.tfinger.y * static_cast<float>(view.windowHeight), view);
        // SDL's finger id is 64 bits wide and Input takes an int; the mask keeps the low 31 bits,
        // so the result is never negative.
        const int finger = static_cast<int>(event.tfinger.fingerId & 0x7fffffff);
        if (event.type == SDL_FINGERDOWN) {
            input.TouchDown(finger, position);
        } else if (event.type == SDL_FINGERMOTION) {
            input.TouchMove(finger, position);
        } else {
            // The lifting call carries no position, so the last one is sent ahead of it.
            input.TouchMove(finger, position);
            input.TouchUp(finger);
        }
        return true;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (event.key.repeat == 0) {
            input.SetKey(static_cast<std::int32_t>(event.key.keysym.sym), event.type == SDL_KEYDOWN);
        }
        return true;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            input.SetFocus(true);
            return true;
        }
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            input.SetFocus(false);
            return true;
        }
        // Entering is noted but still reported as not consumed, like the remaining window events.
        if (event.window.event == SDL_WINDOWEVENT_ENTER) {
            input.SetMousePresent(true);
        }
        return false;
    default:
        return false;
    }
}

} // namespace Engine
