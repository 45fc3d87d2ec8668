#pragma once

#include "platform/core/Ref.h"
#include "platform/math/Math.h"

namespace Engine {

class Runtime;
class VirtualJoystick;

/// The keyboard fallback of the on-screen stick: while arrow keys or W, A, S, D are held, the scene's
/// virtual joystick gets their direction through SetInput; when they are let go it is cleared once,
/// so an autopilot or a finger keep the stick the rest of the time. Main thread only.
class KeyboardJoystick {
public:
    explicit KeyboardJoystick(Runtime& runtime)
        : runtime(runtime) {}

    /// The direction of the held keys (x right, y up), each axis −1, 0 or 1, from SDL's key state.
    static Vector2 HeldDirection();

    /// Applies `direction` (normally HeldDirection()) to the scene's active joystick, if any.
    void Apply(const Vector2& direction);

    bool Driving() const { return driving; }

private:
    VirtualJoystick* Find();

    Runtime& runtime;
    Ref<VirtualJoystick> joystick;
    int framesSinceSearch = 0;
    bool driving = false;
};

} // namespace Engine
