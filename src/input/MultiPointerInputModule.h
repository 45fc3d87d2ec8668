#pragma once

#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"
#include "platform/math/Math.h"
#include "platform/ui/PointerInputModule.h"

namespace Quelt::HyperCasual {

/// The game's input module: every touch of a frame is its own pointer with its own record, the mouse
/// is processed only in frames without any touch, and there is no keyboard or gamepad navigation. On
/// desktop families (Linux and the editor here) input is ignored while the application has no
/// focus, and a drag in progress is released when focus goes; on phones focus does not matter.
/// Put it on the object of the scene's EventSystem. Owned by its object.
class MultiPointerInputModule : public Engine::PointerInputModule {
public:
    void UpdateModule() override;
    bool IsModuleSupported() override;
    bool ShouldActivateModule() override;
    void ActivateModule() override;
    void DeactivateModule() override;
    void Process() override;

protected:
    /// Sends the update-selected event to the selected object; returns whether it was used.
    bool SendUpdateEventToSelectedObject();
    void ProcessTouchPress(Engine::PointerEventData& pointerEvent, bool pressed, bool released);
    void ProcessMouseEvent() { ProcessMouseEvent(0); }
    void ProcessMouseEvent(int id);
    void ProcessMousePress(MouseButtonEventData& data);
    /// The object under the mouse at the last mouse processing.
    Engine::SceneObject* GetCurrentFocusedObject() const { return currentFocusedObject.Get(); }

private:
    bool ShouldIgnoreEventsOnNoFocus() const;
    /// The focus rule blocks input now.
    bool Blocked() const;
    bool ProcessTouchEvents();
    /// Steps 1 to 8 of a press, shared by touches and mouse buttons.
    void Press(Engine::PointerEventData& pointerEvent, Engine::SceneObject* currentOverGo, bool touch);
    /// Up, then click or drop, then end-drag.
    void Release(Engine::PointerEventData& pointerEvent, Engine::SceneObject* currentOverGo);
    void ReleaseMouse(Engine::PointerEventData& pointerEvent, Engine::SceneObject* currentOverGo);

    Engine::Vector2 lastMousePosition{0.f, 0.f};
    Engine::Vector2 mousePosition{0.f, 0.f};
    Engine::Ref<Engine::SceneObject> currentFocusedObject;
    /// The record of the last press or release; it stays owned by the base's record pool.
    Engine::PointerEventData* inputPointerEvent = nullptr;
};

} // namespace Quelt::HyperCasual
