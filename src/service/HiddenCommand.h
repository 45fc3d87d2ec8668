#pragma once

#include "platform/core/Component.h"

#include <functional>
#include <string>

namespace Quelt {

/// A hidden tap code on a 3 × 3 grid of screen cells (bottom row 1 2 3, middle 4 5 6, top 7 8 9)
/// that opens the debug menu. The code is a setting of the component; there is no built-in one, and
/// an empty code (nine spaces, which no taps produce) never matches.
class HiddenCommand : public Engine::Behaviour {
public:
    /// The access code, one digit 1…9 per tap.
    std::string password;
    /// Invoked on every tap that completes the code.
    std::function<void()> onMatch;

    void Awake() override;

    /// One query of the pointer: a new press at (x, y) in screen pixels, origin bottom left, enters
    /// the digit of its cell. The event system calls it with the pointer's press state every frame;
    /// it never reports a hit, so it never takes input from other controls.
    void OnPointer(float x, float y, bool pressed, int screenWidth, int screenHeight);

    const std::string& Word() const { return word; }

private:
    std::string word;
    bool down = false;
};

} // namespace Quelt
