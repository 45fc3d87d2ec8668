/*
 * Turns new presses into digits and compares the latest ones with the code.
 */
#include "service/HiddenCommand.h"

#include "platform/core/Runtime.h"
#include "platform/ui/PointerEventData.h"

#include <cmath>

namespace Quelt {

void HiddenCommand::Awake() {
    if (password.empty()) {
        password = std::string(9, ' ');
    }
    // Fixes the window at the code's length, so set the code before Awake.
    word = std::string(password.size(), ' ');
}

void HiddenCommand::Raycast(Engine::PointerEventData& eventData,
                            std::vector<Engine::RaycastResult>& resultAppendList) {
    (void)resultAppendList;
    const Engine::Screen& screen = Runtime().Screen();
    OnPointer(eventData.position.x, eventData.position.y, eventData.eligibleForClick, screen.Width(),
              screen.Height());
}

void HiddenCommand::OnPointer(float x, float y, bool pressed, int screenWidth, int screenHeight) {
    if (!down && pressed && screenWidth > 0 && screenHeight > 0 && !word.empty()) {
        // On a 1080 × 1920 screen, (900, 300) gives column 2, row 0: '3'. Floor keeps slightly
        // negative positions out of cell 0.
        const int column = static_cast<int>(std::floor(x * 3.f / static_cast<float>(screenWidth)));
        const int row = static_cast<int>(std::floor(y * 3.f / static_cast<float>(screenHeight)));
        if (column >= 0 && column <= 2 && row >= 0 && row <= 2) {
            // Drops the oldest digit, so wrong taps beforehand do no harm: 7, 1, 5, 9 completes
            // "159".
            word.erase(0, 1);
            word.push_back(static_cast<char>('1' + column + 3 * row));
            if (word == password && onMatch) {
                onMatch();
            }
        }
    }
    // Updated on every call, so a held press counts once.
    down = pressed;
}

} // namespace Quelt
