/*
 * Keeps one record per pointer id and derives movement from it. OnDown starts a press with all
 * positions equal, UpdatePositions shifts current to previous with each call, and OnUp only clears
 * the pressed flag, so the record remains for the next press. The queries at the end loop over the
 * records and consider pressed pointers only. Normalized values are computed on demand through
 * FullScreenInputHandler, so both ends of a difference use the same divisor.
 */
#include "input/PointerState.h"

#include "input/FullScreenInputHandler.h"
#include "platform/core/Screen.h"

namespace Quelt {

Engine::Vector2 PointerState::Pointer::NormalizedScreenPosition() const {
    return FullScreenInputHandler::NormalizePointer(*screen, screenPosition);
}

Engine::Vector2 PointerState::Pointer::PrevNormalizedScreenPosition() const {
    return FullScreenInputHandler::NormalizePointer(*screen, prevScreenPosition);
}

Engine::Vector2 PointerState::Pointer::DownNormalizedScreenPosition() const {
    return FullScreenInputHandler::NormalizePointer(*screen, downScreenPosition);
}

Engine::Vector2 PointerState::Pointer::NormalizedScreenPositionDelta() const {
    return NormalizedScreenPosition() - PrevNormalizedScreenPosition();
}

Engine::Vector2 PointerState::Pointer::DownNormalizedScreenPositionDelta() const {
    return NormalizedScreenPosition() - DownNormalizedScreenPosition();
}

// The old position must be saved before it is overwritten. After a press at (100, 200), an update
// to (110, 200) gives a delta of (10, 0).
void PointerState::Pointer::UpdatePosition(const Engine::Vector2& position) {
    prevScreenPosition = screenPosition;
    screenPosition = position;
}

void PointerState::Pointer::OnDown(const Engine::Vector2& position, Timestamp now) {
    down = true;
    downTime = now;
    screenPosition = position;
    // A reused record still holds positions of its last press; without this the new press would
    // begin with a jump.
    prevScreenPosition = position;
    downScreenPosition = position;
}

PointerState::PointerState(const Engine::Screen& screen, Clock clock)
    : screen(&screen)
    , clock(std::move(clock)) {}

// Finds the record or creates one that is not pressed. The reference holds only until another id
// is added, since the vector may then move its elements.
PointerState::Pointer& PointerState::GetPointer(std::int32_t pointerId) {
    for (Pointer& pointer : pointers) {
        if (pointer.Id() == pointerId) {
            return pointer;
        }
    }
    return pointers.emplace_back(pointerId, *screen);
}

void PointerState::OnDown(std::int32_t pointerId, const Engine::Vector2& screenPosition) {
    // Calling an empty std::function throws, hence the test before the system clock is used
    // instead.
    GetPointer(pointerId).OnDown(screenPosition, clock ? clock() : std::chrono::system_clock::now());
}

void PointerState::OnUp(std::int32_t pointerId) {
    GetPointer(pointerId).OnUp();
}

void PointerState::UpdatePositions(const FullScreenInputHandler& handler) {
    for (const FullScreenInputHandler::Pointer& seen : handler.GetPointers()) {
        GetPointer(seen.Id()).UpdatePosition(seen.ScreenPosition());
    }
    for (Pointer& pointer : pointers) {
        // The handler forgets a vanished pointer in its ManualLateUpdate, so a lost press is
        // released by the first call here after that.
        if (pointer.Down() && !handler.GetPointer(pointer.Id())) {
            pointer.OnUp();
        }
    }
}

bool PointerState::AnyDown() const {
    for (const Pointer& pointer : pointers) {
        if (pointer.Down()) {
            return true;
        }
    }
    return false;
}

void PointerState::ResetDownPointers() {
    for (Pointer& pointer : pointers) {
        if (pointer.Down()) {
            // The press time stays as it was, so NewestNormalizedPointer still picks the same
            // pointer.
            pointer.ResetDownPointer();
        }
    }
}

std::optional<Engine::Vector2> PointerState::NewestNormalizedPointer() const {
    IPointer::Timestamp newest = IPointer::Timestamp::min();
    std::optional<Engine::Vector2> result;
    for (const Pointer& pointer : pointers) {
        // The strict comparison lets the pointer seen first win when two press times are equal.
        if (pointer.Down() && pointer.DownTime() > newest) {
            newest = pointer.DownTime();
            result = pointer.NormalizedScreenPosition();
        }
    }
    return result;
}

Engine::Vector2 PointerState::DownPointerDeltaSum() const {
    for (const Pointer& pointer : pointers) {
        if (pointer.Down()) {
            return pointer.DownScreenPositionDelta();
        }
    }
    return {0.f, 0.f};
}

Engine::Vector2 PointerState::DownNormalizedPointerDeltaSum() const {
    Engine::Vector2 sum{0.f, 0.f};
    for (const Pointer& pointer : pointers) {
        if (pointer.Down()) {
            // Opposite movements cancel out: with a shorter side of 1000 pixels, one finger moved
            // by +100 and another by -100 add up to 0.
            sum += pointer.DownNormalizedScreenPositionDelta();
        }
    }
    return sum;
}

Engine::Vector2 PointerState::NormalizedPointerDeltaSum() const {
    Engine::Vector2 sum{0.f, 0.f};
    for (const Pointer& pointer : pointers) {
        if (pointer.Down()) {
            // Two fingers that both moved 50 pixels along x on that same screen give 0.05 + 0.05 =
            // 0.1.
            sum += pointer.NormalizedScreenPositionDelta();
        }
    }
    return sum;
}

} // namespace Quelt
