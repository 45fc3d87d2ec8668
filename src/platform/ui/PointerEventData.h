#pragma once

#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"
#include "platform/input/Input.h"
#include "platform/math/Math.h"
#include "platform/ui/BaseEventData.h"
#include "platform/ui/RaycastResult.h"

#include <vector>

namespace Engine {

/// The record the event system keeps for one pointer (a finger, or one mouse button) across frames,
/// and hands to every pointer handler. Objects are held weakly, so a destroyed target reads as none.
class PointerEventData : public BaseEventData {
public:
    using InputButton = MouseButton;

    explicit PointerEventData(Engine::EventSystem* eventSystem = nullptr)
        : BaseEventData(eventSystem) {}

    /// The finger id of a touch, or kMouseLeftId / kMouseRightId / kMouseMiddleId.
    int pointerId = 0;
    /// Screen pixels, origin lower left.
    Vector2 position{0.f, 0.f};
    /// Movement since the previous frame.
    Vector2 delta{0.f, 0.f};
    /// Where the press happened.
    Vector2 pressPosition{0.f, 0.f};
    /// The object under the pointer this frame.
    RaycastResult pointerCurrentRaycast;
    /// The object under the pointer when it was pressed.
    RaycastResult pointerPressRaycast;
    /// The object the pointer is over (the last one sent pointer-enter).
    Ref<SceneObject> pointerEnter;
    /// The object that went down under the pointer, whether or not it handles the press.
    Ref<SceneObject> rawPointerPress;
    /// The drag handler the press found, if any.
    Ref<SceneObject> pointerDrag;
    /// Objects that received pointer-enter and not yet pointer-exit.
    std::vector<Ref<SceneObject>> hovered;
    bool dragging = false;
    bool useDragThreshold = true;
    /// Still a click if released now: a press that has not turned into a drag.
    bool eligibleForClick = false;
    int clickCount = 0;
    /// Unscaled time of the last press, in seconds.
    float clickTime = 0.f;
    Vector2 scrollDelta{0.f, 0.f};
    InputButton button = InputButton::Left;

    /// The object that handled the press (or the click handler above it).
    SceneObject* PointerPress() const { return pointerPress.Get(); }
    /// Setting a new press target remembers the old one as LastPress (for click counting).
    void SetPointerPress(SceneObject* value) {
        if (pointerPress == value) {
            return;
        }
        lastPress = pointerPress;
        pointerPress = value;
    }
    SceneObject* LastPress() const { return lastPress.Get(); }

    SceneObject* PointerEnter() const { return pointerEnter.Get(); }
    SceneObject* PointerDrag() const { return pointerDrag.Get(); }
    SceneObject* RawPointerPress() const { return rawPointerPress.Get(); }

    bool IsPointerMoving() const { return delta.x * delta.x + delta.y * delta.y > 0.f; }
    bool IsScrolling() const { return scrollDelta.x * scrollDelta.x + scrollDelta.y * scrollDelta.y > 0.f; }

    static constexpr int kMouseLeftId = -1;
    static constexpr int kMouseRightId = -2;
    static constexpr int kMouseMiddleId = -3;

private:
    Ref<SceneObject> pointerPress;
    Ref<SceneObject> lastPress;
};

} // namespace Engine
