/*
 * Turns SDL's key state into a direction and hands it to the scene's joystick. Apply gets the
 * stick from Find, which keeps the last one found, and `driving` remembers that a release still
 * has to be passed on.
 */
#include "platform/host/window/KeyboardJoystick.h"

#include "platform/core/Runtime.h"
#include "platform/ui/VirtualJoystick.h"

#include <SDL2/SDL.h>

namespace Engine {

Vector2 KeyboardJoystick::HeldDirection() {
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    if (!keys) {
        return {0.f, 0.f};
    }
    const auto held = [&](SDL_Scancode a, SDL_Scancode b) { return keys[a] != 0 || keys[b] != 0; };
    Vector2 direction{0.f, 0.f};
    // Opposite keys cancel: right and left together leave x at 0.
    direction.x += held(SDL_SCANCODE_RIGHT, SDL_SCANCODE_D) ? 1.f : 0.f;
    direction.x -= held(SDL_SCANCODE_LEFT, SDL_SCANCODE_A) ? 1.f : 0.f;
    direction.y += held(SDL_SCANCODE_UP, SDL_SCANCODE_W) ? 1.f : 0.f;
    direction.y -= held(SDL_SCANCODE_DOWN, SDL_SCANCODE_S) ? 1.f : 0.f;
    return direction;
}

VirtualJoystick* KeyboardJoystick::Find() {
    VirtualJoystick* found = joystick.Get();
    if (found && found->IsActiveAndEnabled()) {
        return found;
    }
    // The scene walk is not free: look again only every half second of frames.
    if (framesSinceSearch++ % 30 != 0) {
        return nullptr;
    }
    found = runtime.Scene().FindObjectOfType<VirtualJoystick>();
    joystick = found;
    return found;
}

void KeyboardJoystick::Apply(const Vector2& direction) {
    const bool held = direction.x != 0.f || direction.y != 0.f;
    if (!held && !driving) {
        return;
    }
    VirtualJoystick* stick = Find();
    if (!stick) {
        driving = false;
        return;
    }
    if (held) {
        // Normalising keeps diagonals from being stronger: (1, 1) becomes about (0.71, 0.71).
        stick->SetInput(Vector2(Math::Normalize(Vector3(direction, 0.f))));
        driving = true;
    } else {
        stick->ClearInput();
        driving = false;
    }
}

} // namespace Engine
