#pragma once

#include "platform/input/Input.h"
#include "platform/ui/BaseInputModule.h"
#include "platform/ui/PointerEventData.h"

#include <array>
#include <memory>
#include <vector>

namespace Engine {

/// The base of input modules that drive pointers: it keeps one PointerEventData per pointer id
/// (records are pooled, so pointers coming and going allocate nothing once the pool has grown),
/// raycasts each pointer through the event system, and does the hover (enter/exit) and drag
/// processing that every pointer module shares.
class PointerInputModule : public BaseInputModule {
public:
    /// What a mouse button did this frame.
    enum class FramePressState { Pressed, Released, PressedAndReleased, NotChanged };

    struct MouseButtonEventData {
        FramePressState buttonState = FramePressState::NotChanged;
        PointerEventData* buttonData = nullptr;
        bool PressedThisFrame() const {
            return buttonState == FramePressState::Pressed ||
                   buttonState == FramePressState::PressedAndReleased;
        }
        bool ReleasedThisFrame() const {
            return buttonState == FramePressState::Released ||
                   buttonState == FramePressState::PressedAndReleased;
        }
    };

    /// The three mouse buttons of one frame; they share the left button's raycast.
    struct MouseState {
        std::array<MouseButtonEventData, 3> buttons{};
        MouseButtonEventData& Button(MouseButton button) { return buttons[static_cast<std::size_t>(button)]; }
        bool AnyPressesThisFrame() const;
        bool AnyReleasesThisFrame() const;
    };

    bool IsPointerOverGameObject(int pointerId) const override;

protected:
    /// The record for `id`, created when `create` and absent; returns whether it was created. `data` is
    /// null when it is absent and not created. Records live until RemovePointerData or ClearSelection.
    bool GetPointerData(int id, PointerEventData*& data, bool create);
    void RemovePointerData(PointerEventData& data);
    /// The record of a touch, raycast for this frame; reports whether the touch was pressed (began,
    /// or seen for the first time) or released (ended or cancelled) this frame.
    PointerEventData& GetTouchPointerEventData(const Touch& touch, bool& pressed, bool& released);
    /// The mouse's three button records, raycast once for this frame.
    MouseState& GetMousePointerEventData();

    /// Hover handling towards the object under the pointer.
    virtual void ProcessMove(PointerEventData& pointerEvent);
    /// Begin-drag once the pointer has moved the drag threshold from its press, then drag.
    virtual void ProcessDrag(PointerEventData& pointerEvent);
    /// Deselects the selection when the press is on an object that is not it.
    void DeselectIfSelectionChanged(Engine::SceneObject* currentOverGo, BaseEventData& pointerEvent);
    /// Leaves every hover, forgets every record and deselects.
    void ClearSelection();

    static bool ShouldStartDrag(const Vector2& pressPosition, const Vector2& currentPosition, float threshold,
                                bool useDragThreshold);

private:
    void CopyFromTo(const PointerEventData& from, PointerEventData& to);
    static FramePressState StateForMouseButton(Engine::Input& input, MouseButton button);

    std::vector<std::unique_ptr<PointerEventData>> records;
    std::vector<std::unique_ptr<PointerEventData>> pool;
    std::vector<RaycastResult> raycastResultCache;
    MouseState mouseState;
};

} // namespace Engine
