/*
 * Collects what the host reports between frames and turns it into one steady snapshot for the game
 * to read. Touch and key calls append to queues and mouse calls change pendingMouse; Latch, which
 * acts once per frame number, replays them into the current state and then derives the scaled
 * copies that the touch and pointer reads return. SetFocus is the exception and writes to the
 * application at once. Reads made before a frame's Latch still give the previous snapshot.
 */
#include "platform/input/Input.h"

#include "platform/core/Runtime.h"

#include <algorithm>

namespace Engine {

namespace {
std::size_t Index(MouseButton button) {
    return static_cast<std::size_t>(button);
}
} // namespace

Input::Input(Engine::Runtime& runtime)
    : runtime(runtime) {}

Input& Input::Of(Engine::Runtime& runtime) {
    if (Input* existing = runtime.GetSystem<Input>()) {
        return *existing;
    }
    return runtime.AddSystem<Input>(runtime);
}

void Input::TouchDown(int fingerId, const Vector2& position, TouchType type) {
    pendingTouches.push_back({TouchOp::Down, fingerId, position, type});
}

void Input::TouchMove(int fingerId, const Vector2& position) {
    pendingTouches.push_back({TouchOp::Move, fingerId, position, TouchType::Direct});
}

void Input::TouchUp(int fingerId) {
    pendingTouches.push_back({TouchOp::Up, fingerId, {}, TouchType::Direct});
}

void Input::TouchCancel(int fingerId) {
    pendingTouches.push_back({TouchOp::Cancel, fingerId, {}, TouchType::Direct});
}

void Input::SetMousePosition(const Vector2& position) {
    pendingMouse.position = position;
    pendingMouse.positionKnown = true;
}

// An edge is recorded only when the held state changes, so a repeated report adds nothing. The
// flags stay until Latch: a down and an up between two frames leave held false with both pressed
// and released true.
void Input::SetMouseButton(MouseButton button, bool down) {
    const std::size_t i = Index(button);
    if (pendingMouse.held[i] == down) {
        return;
    }
    pendingMouse.held[i] = down;
    (down ? pendingMouse.pressed : pendingMouse.released)[i] = true;
}

void Input::Scroll(const Vector2& delta) {
    pendingMouse.scroll += delta;
}

void Input::SetKey(std::int32_t keyCode, bool down) {
    pendingKeys.push_back({keyCode, down});
}

void Input::SetFocus(bool focused) {
    runtime.Application().isFocused = focused;
}

// Ended and canceled entries stay in the list for the rest of their frame, so they are skipped
// here. Down, Up, Down with one finger id inside a frame therefore gives two entries, one Ended
// and one Began.
Touch* Input::LiveTouch(int fingerId) {
    for (Touch& touch : touches) {
        if (touch.fingerId == fingerId && touch.phase != TouchPhase::Ended &&
            touch.phase != TouchPhase::Canceled) {
            return &touch;
        }
    }
    return nullptr;
}

void Input::ApplyTouch(const TouchEvent& event) {
    Touch* live = LiveTouch(event.fingerId);
    switch (event.op) {
    case TouchOp::Down:
        if (!live) {
            touches.push_back({event.fingerId, event.position, {0.f, 0.f}, TouchPhase::Began, event.type});
            return;
        }
        [[fallthrough]];
    case TouchOp::Move:
        if (live) {
            // Deltas add up over the moves of one frame: x going from 10 to 14 and then to 11
            // gives 4 − 3 = 1. The delta must be taken before the position is overwritten.
            live->deltaPosition += event.position - live->position;
            live->position = event.position;
            // A touch that began this frame stays Began even if it also moved, so its start is not
            // hidden from the game.
            if (live->phase == TouchPhase::Stationary) {
                live->phase = TouchPhase::Moved;
            }
        }
        return;
    case TouchOp::Up:
    case TouchOp::Cancel:
        if (live) {
            live->phase = event.op == TouchOp::Up ? TouchPhase::Ended : TouchPhase::Canceled;
        }
        return;
    }
}

Vector2 Input::DisplayToScreen() const {
    const Engine::Screen& screen = runtime.Screen();
    const DisplayMode& display = screen.CurrentResolution();
    // Without a usable display size the scale is 1, which avoids a division by zero. Otherwise a
    // display 1920 wide rendered at 960 gives 0.5.
    if (display.width <= 0 || display.height <= 0) {
        return {1.f, 1.f};
    }
    return {static_cast<float>(screen.Width()) / static_cast<float>(display.width),
            static_cast<float>(screen.Height()) / static_cast<float>(display.height)};
}

void Input::Latch() {
    const std::int64_t frame = runtime.Time().FrameCount();
    // latchedFrame starts at −1, so a first call in frame 0 still gets through.
    if (frame == latchedFrame) {
        return;
    }
    latchedFrame = frame;

    // Touches that ended last frame are gone; the others start this frame still.
    std::erase_if(touches, [](const Touch& touch) {
        return touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled;
    });
    for (Touch& touch : touches) {
        touch.phase = TouchPhase::Stationary;
        touch.deltaPosition = {0.f, 0.f};
    }
    for (const TouchEvent& event : pendingTouches) {
        ApplyTouch(event);
    }
    pendingTouches.clear();

    // Saved before mouse is overwritten, since the frame's delta is the difference between the
    // two.
    previousMousePosition = mouse.position;
    mouse = pendingMouse;
    // Only the per-frame parts are reset; the position and the held buttons carry over to the next
    // latch.
    pendingMouse.scroll = {0.f, 0.f};
    pendingMouse.pressed = {};
    pendingMouse.released = {};

    keysPressed.clear();
    keysReleased.clear();
    for (const KeyEdge& edge : pendingKeys) {
        // Looked up again for every edge because the loop changes keysHeld: key repeats add no
        // second press, while a down and an up in one batch put the key in both edge lists and
        // leave it not held.
        const bool held = Contains(keysHeld, edge.keyCode);
        if (edge.down && !held) {
            keysHeld.push_back(edge.keyCode);
            keysPressed.push_back(edge.keyCode);
        } else if (!edge.down && held) {
            std::erase(keysHeld, edge.keyCode);
            keysReleased.push_back(edge.keyCode);
        }
    }
    pendingKeys.clear();

    const Vector2 scale = DisplayToScreen();
    // Only the copy is scaled. touches keeps display pixels, because the next frame's moves are
    // subtracted from it in that unit.
    frameTouches = touches;
    for (Touch& touch : frameTouches) {
        touch.position *= scale;
        touch.deltaPosition *= scale;
    }
    frameMousePosition = mouse.position * scale;
    frameMouseDelta = (mouse.position - previousMousePosition) * scale;
}

bool Input::Contains(const std::vector<std::int32_t>& keys, std::int32_t keyCode) {
    return std::find(keys.begin(), keys.end(), keyCode) != keys.end();
}

int Input::TouchCount() {
    return static_cast<int>(frameTouches.size());
}

const Touch& Input::GetTouch(int index) {
    // A bad index throws std::out_of_range; a negative one becomes a huge unsigned value and
    // throws as well.
    return frameTouches.at(static_cast<std::size_t>(index));
}

Vector2 Input::MousePosition() {
    return frameMousePosition;
}

bool Input::MousePositionKnown() {
    return mouse.positionKnown;
}

Vector2 Input::MouseDelta() {
    return frameMouseDelta;
}

Vector2 Input::MouseScrollDelta() {
    return mouse.scroll;
}

bool Input::GetMouseButton(MouseButton button) {
    return mouse.held[Index(button)];
}

bool Input::GetMouseButtonDown(MouseButton button) {
    return mouse.pressed[Index(button)];
}

bool Input::GetMouseButtonUp(MouseButton button) {
    return mouse.released[Index(button)];
}

bool Input::GetKey(std::int32_t keyCode) {
    return Contains(keysHeld, keyCode);
}

bool Input::GetKeyDown(std::int32_t keyCode) {
    return Contains(keysPressed, keyCode);
}

bool Input::GetKeyUp(std::int32_t keyCode) {
    return Contains(keysReleased, keyCode);
}

} // namespace Engine
