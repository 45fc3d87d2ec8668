/*
 * Polls the stick and the current level each frame to decide when the hint shows or hides. Two
 * pieces of state carry over between frames: the latch set by the first input, and the last level
 * seen, which turns a level change into a single Show.
 */
#include "game/SwipeHintDriver.h"

#include "game/Instruction.h"
#include "game/Level.h"
#include "game/Main.h"
#include "platform/core/Runtime.h"
#include "platform/ui/VirtualJoystick.h"

void SwipeHintDriver::Start() {
    if (!instruction || !joystick || !main) {
        Runtime().Log().Error(
            "SwipeHintDriver: the instruction, the joystick and Main must all be set; no swipe hint shows");
    }
    if (Quelt::HyperCasual::Instruction* hint = instruction.Get()) {
        hint->Hide(); // until a level starts
    }
}

void SwipeHintDriver::Update() {
    Quelt::HyperCasual::Instruction* hint = instruction.Get();
    if (!hint) {
        return;
    }
    // Input first: a stick already moving when its level starts needs no hint.
    if (const Engine::VirtualJoystick* stick = joystick.Get();
        !steered && stick && (stick->IsPressed() || stick->Direction() != Engine::Vector2{0.f, 0.f})) {
        steered = true;
        hint->Hide();
    }
    const Main* owner = main.Get();
    Level* current = owner ? owner->CurrentLevel() : nullptr;
    if (current != level.Get()) {
        // Stored even when no hint shows, including a change to null, so the next level again
        // counts as new.
        level = current;
        if (current && !steered) {
            hint->Show();
        }
    }
    hint->ManualUpdate(Runtime().Time().DeltaTime());
}
