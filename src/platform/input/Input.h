#pragma once

#include "platform/core/RuntimeSystem.h"
#include "platform/math/Math.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Engine {

class Runtime;

/// Where a touch is in its life during the current frame.
enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

/// Direct touches come from the screen; indirect ones from a touch pad or remote, which the UI ignores.
enum class TouchType { Direct, Indirect, Stylus };

/// One finger on the screen as the current frame sees it. Positions are screen pixels of the render
/// resolution (Screen().Width() × Height()), origin lower left.
struct Touch {
    int fingerId = 0;
    Vector2 position{0.f, 0.f};
    /// Movement since the previous frame (zero in the frame the touch began).
    Vector2 deltaPosition{0.f, 0.f};
    TouchPhase phase = TouchPhase::Began;
    TouchType type = TouchType::Direct;
};

enum class MouseButton { Left = 0, Right = 1, Middle = 2 };

/// The raw input of a runtime: touches, the mouse, keys and the application focus. The host writes it
/// (SDL events in a window, a script in tests and headless runs) at any time; what it wrote becomes
/// the current frame's state at the frame's event-system phase (before the event system and Update;
/// FixedUpdate still sees the previous frame's), so that "pressed this frame", "released this frame"
/// and the deltas cover everything that happened since the previous frame, whatever the frame rate:
/// a press and a release between two frames both show in the same frame. Between frames the reads
/// give the frame that ran last. The host writes positions in pixels of the native display; the
/// reads give them in pixels of the render resolution (Screen::SetResolution), the space the canvases
/// and raycasters work in. Reach it with Input::Of(runtime); the runtime owns it. Main thread
/// only.
class Input final : public RuntimeSystem {
public:
    explicit Input(Engine::Runtime& runtime);

    /// The runtime's input, added to its systems on first use.
    static Input& Of(Engine::Runtime& runtime);

    // ---- Host side. ----
    /// A finger touches the screen. A finger id already down is treated as a move.
    void TouchDown(int fingerId, const Vector2& position, TouchType type = TouchType::Direct);
    /// A finger moves; unknown ids are ignored.
    void TouchMove(int fingerId, const Vector2& position);
    /// A finger leaves the screen; unknown ids are ignored.
    void TouchUp(int fingerId);
    /// The system took the touch away (a call came in); unknown ids are ignored.
    void TouchCancel(int fingerId);
    void SetMousePosition(const Vector2& position);
    void SetMouseButton(MouseButton button, bool down);
    /// Adds wheel movement (x sideways, y away from the user) to this frame's scroll.
    void Scroll(const Vector2& delta);
    /// A key by the host's key code (SDL key codes in the window host).
    void SetKey(std::int32_t keyCode, bool down);
    /// Writes the application's focus at once (Application().isFocused).
    void SetFocus(bool focused);
    void SetMousePresent(bool present) { mousePresent = present; }
    void SetTouchSupported(bool supported) { touchSupported = supported; }

    // ---- Game side: the current frame. ----
    int TouchCount();
    /// The touch at `index` (0 … TouchCount() − 1); valid until the next frame's latch.
    const Touch& GetTouch(int index);
    Vector2 MousePosition();
    /// Whether the host has written a mouse position yet: before that MousePosition's (0, 0) is no
    /// pointer's place (a headless run, or a window the mouse never entered).
    bool MousePositionKnown();
    /// Mouse movement since the previous frame.
    Vector2 MouseDelta();
    Vector2 MouseScrollDelta();
    bool GetMouseButton(MouseButton button);
    bool GetMouseButtonDown(MouseButton button);
    bool GetMouseButtonUp(MouseButton button);
    bool GetKey(std::int32_t keyCode);
    bool GetKeyDown(std::int32_t keyCode);
    bool GetKeyUp(std::int32_t keyCode);
    bool MousePresent() const { return mousePresent; }
    bool TouchSupported() const { return touchSupported; }

    /// Makes what the host wrote so far the current frame's state; once per frame, later calls in the
    /// same frame do nothing. The frame loop calls it; code that reads input before the event-system
    /// phase of the first frame may call it too.
    void Latch();
    void EventSystem() override { Latch(); }

private:
    enum class TouchOp { Down, Move, Up, Cancel };
    struct TouchEvent {
        TouchOp op;
        int fingerId;
        Vector2 position;
        TouchType type;
    };
    struct KeyEdge {
        std::int32_t keyCode;
        bool down;
    };
    struct MouseState {
        Vector2 position{0.f, 0.f};
        Vector2 scroll{0.f, 0.f};
        bool positionKnown = false;
        std::array<bool, 3> held{};
        std::array<bool, 3> pressed{};
        std::array<bool, 3> released{};
    };

    Touch* LiveTouch(int fingerId);
    /// Render-resolution pixels per display pixel, per axis.
    Vector2 DisplayToScreen() const;
    void ApplyTouch(const TouchEvent& event);
    static bool Contains(const std::vector<std::int32_t>& keys, std::int32_t keyCode);

    Engine::Runtime& runtime;
    std::int64_t latchedFrame = -1;
    // Current frame, in display pixels; frameTouches and the mouse positions below are what the reads
    // give, in render-resolution pixels.
    std::vector<Touch> touches;
    std::vector<Touch> frameTouches;
    Vector2 frameMousePosition{0.f, 0.f};
    Vector2 frameMouseDelta{0.f, 0.f};
    MouseState mouse;
    Vector2 previousMousePosition{0.f, 0.f};
    std::vector<std::int32_t> keysHeld;
    std::vector<std::int32_t> keysPressed;
    std::vector<std::int32_t> keysReleased;
    // Written by the host since the last latch.
    std::vector<TouchEvent> pendingTouches;
    MouseState pendingMouse;
    std::vector<KeyEdge> pendingKeys;
    bool mousePresent = true;
    bool touchSupported = true;
};

} // namespace Engine
