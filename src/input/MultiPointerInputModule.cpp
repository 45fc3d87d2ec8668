/*
 * Turns touch and mouse state into calls on the event handlers of scene objects. Process is the
 * entry point: it notifies the selected object, then handles the touches, and falls back to the
 * mouse. Both paths meet in Press and Release, which keep the state of a gesture (press target,
 * drag target, click count) in the pointer's record between frames. UpdateModule maintains the two
 * mouse positions that ShouldActivateModule compares, and it ends a running drag once lost focus
 * blocks input.
 */
#include "input/MultiPointerInputModule.h"

#include "platform/core/Runtime.h"
#include "platform/input/Input.h"
#include "platform/ui/EventHandlers.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/ExecuteEvents.h"

#include <algorithm>
#include <limits>

namespace Quelt::HyperCasual {

namespace {

using Engine::ExecuteEvents::Execute;
using Engine::ExecuteEvents::ExecuteHierarchy;
using Engine::ExecuteEvents::GetEventHandler;

constexpr float kDoubleClickSeconds = 0.3f;

// The tolerance shrinks with the value, so in effect only zero and a few of the smallest denormals
// pass. For 0.0001 the tolerance is about 1e-10 and the result is false; for 0 it is eight
// denormal steps, which the strict comparison needs to return true.
bool ApproximatelyZero(float value) {
    const float tolerance =
        std::max(1e-6f * std::fabs(value), 8.f * std::numeric_limits<float>::denorm_min());
    return std::fabs(value) < tolerance;
}

} // namespace

bool MultiPointerInputModule::ShouldIgnoreEventsOnNoFocus() const {
    const Engine::PlatformFamily family = Runtime().Application().platform;
    return family == Engine::PlatformFamily::Linux || family == Engine::PlatformFamily::Editor;
}

bool MultiPointerInputModule::Blocked() const {
    return ShouldIgnoreEventsOnNoFocus() && !Runtime().Application().isFocused;
}

void MultiPointerInputModule::UpdateModule() {
    if (Blocked()) {
        // Only a drag that has really begun is released here, so that its handler still gets the
        // end-drag event. A press without a drag is just forgotten.
        if (inputPointerEvent && inputPointerEvent->PointerDrag() && inputPointerEvent->dragging) {
            ReleaseMouse(*inputPointerEvent, inputPointerEvent->pointerCurrentRaycast.GameObject());
        }
        inputPointerEvent = nullptr;
        return;
    }
    // The positions stand still while input is blocked, so the first call after that sees the
    // whole distance the mouse moved meanwhile, unless ActivateModule has made them equal.
    lastMousePosition = mousePosition;
    mousePosition = Input().MousePosition();
}

bool MultiPointerInputModule::IsModuleSupported() {
    return Input().MousePresent() || Input().TouchSupported();
}

bool MultiPointerInputModule::ShouldActivateModule() {
    if (!PointerInputModule::ShouldActivateModule()) {
        return false;
    }
    // This is the movement between the last two UpdateModule calls. The squared length is enough,
    // because any movement at all counts.
    const Engine::Vector2 moved = mousePosition - lastMousePosition;
    return moved.x * moved.x + moved.y * moved.y > 0.f || Input().TouchCount() > 0 ||
           Input().GetMouseButtonDown(Engine::MouseButton::Left);
}

void MultiPointerInputModule::ActivateModule() {
    if (Blocked()) {
        return;
    }
    PointerInputModule::ActivateModule();
    mousePosition = Input().MousePosition();
    // Equal positions make the movement zero, so a jump of the mouse from before the activation is
    // not taken for movement.
    lastMousePosition = mousePosition;
    if (Engine::EventSystem* system = EventSystem()) {
        Engine::SceneObject* toSelect = system->CurrentSelectedGameObject();
        // An existing selection wins; the event system's first selected object is only the
        // fallback.
        if (!toSelect) {
            toSelect = system->FirstSelectedGameObject();
        }
        system->SetSelectedGameObject(toSelect, GetBaseEventData());
    }
}

void MultiPointerInputModule::DeactivateModule() {
    PointerInputModule::DeactivateModule();
    ClearSelection();
    inputPointerEvent = nullptr;
}

void MultiPointerInputModule::Process() {
    if (Blocked()) {
        return;
    }
    (void)SendUpdateEventToSelectedObject();
    // The touches must be processed first, because their result decides whether the mouse gets a
    // turn in this frame.
    if (!ProcessTouchEvents() && Input().MousePresent()) {
        ProcessMouseEvent(0);
    }
}

bool MultiPointerInputModule::SendUpdateEventToSelectedObject() {
    Engine::EventSystem* system = EventSystem();
    Engine::SceneObject* selected = system ? system->CurrentSelectedGameObject() : nullptr;
    if (!selected) {
        return false;
    }
    // The event data is shared, and its used flag after the call tells whether the handler
    // consumed the event.
    Engine::BaseEventData& data = GetBaseEventData();
    Execute<Engine::IUpdateSelectedHandler>(
        selected, [&](Engine::IUpdateSelectedHandler& handler) { handler.OnUpdateSelected(data); });
    return data.Used();
}

bool MultiPointerInputModule::ProcessTouchEvents() {
    Engine::Input& input = Input();
    for (int i = 0; i < input.TouchCount(); ++i) {
        const Engine::Touch touch = input.GetTouch(i);
        if (touch.type == Engine::TouchType::Indirect) {
            continue;
        }
        bool pressed = false;
        bool released = false;
        Engine::PointerEventData& pointer = GetTouchPointerEventData(touch, pressed, released);
        // A touch can be pressed and released in the same frame; both branches then run, press
        // first, so a very short tap still gets its down and up events.
        ProcessTouchPress(pointer, pressed, released);
        if (released) {
            // A finger that was lifted has no further position to follow, so its record goes and
            // the move and drag steps are left out.
            RemovePointerData(pointer);
        } else {
            ProcessMove(pointer);
            ProcessDrag(pointer);
        }
    }
    // Indirect touches count here although the loop passes over them, so a frame with nothing but
    // indirect touches also leaves the mouse unprocessed.
    return input.TouchCount() > 0;
}

// Starts a gesture: it resets the record, updates selection and hover, sends the down event,
// counts the click and picks the drag target. Release later relies on the press target, drag
// target and click eligibility stored here.
void MultiPointerInputModule::Press(Engine::PointerEventData& pointerEvent,
                                    Engine::SceneObject* currentOverGo, bool touch) {
    pointerEvent.eligibleForClick = true;
    pointerEvent.delta = {0.f, 0.f};
    pointerEvent.dragging = false;
    pointerEvent.useDragThreshold = true;
    pointerEvent.pressPosition = pointerEvent.position;
    pointerEvent.pointerPressRaycast = pointerEvent.pointerCurrentRaycast;

    DeselectIfSelectionChanged(currentOverGo, pointerEvent);

    // A finger has no hover before it lands, so the enter event is sent here, ahead of the down
    // event. The mouse gets its hover from ProcessMove instead.
    if (touch && pointerEvent.PointerEnter() != currentOverGo) {
        HandlePointerExitAndEnter(pointerEvent, currentOverGo);
        pointerEvent.pointerEnter = currentOverGo;
    }

    Engine::SceneObject* newPressed = ExecuteHierarchy<Engine::IPointerDownHandler>(
        currentOverGo, [&](Engine::IPointerDownHandler& handler) { handler.OnPointerDown(pointerEvent); });
    // An object that handles clicks but not pointer-down must still become the press target,
    // because Release sends a click only when the press target equals the click handler found
    // under the pointer.
    if (!newPressed) {
        newPressed = GetEventHandler<Engine::IPointerClickHandler>(currentOverGo);
    }

    const auto time = static_cast<float>(Runtime().Time().UnscaledTime());
    // Has to run before SetPointerPress stores the new target. Presses on the same target at 1.0,
    // 1.2 and 1.6 seconds count 1, 2 and 1: the gap of 0.2 is below the limit of 0.3, the gap of
    // 0.4 is not.
    if (newPressed == pointerEvent.LastPress()) {
        pointerEvent.clickCount =
            time - pointerEvent.clickTime < kDoubleClickSeconds ? pointerEvent.clickCount + 1 : 1;
        pointerEvent.clickTime = time;
    } else {
        pointerEvent.clickCount = 1;
    }
    pointerEvent.SetPointerPress(newPressed);
    pointerEvent.rawPointerPress = currentOverGo;
    pointerEvent.clickTime = time;

    // The drag target is looked up separately from the press target, so a button inside a
    // scrolling list can take the press while the list takes the drag.
    pointerEvent.pointerDrag = GetEventHandler<Engine::IDragHandler>(currentOverGo);
    Execute<Engine::IInitializePotentialDragHandler>(pointerEvent.PointerDrag(),
                                                     [&](Engine::IInitializePotentialDragHandler& handler) {
                                                         handler.OnInitializePotentialDrag(pointerEvent);
                                                     });

    inputPointerEvent = &pointerEvent;
}

// Ends a gesture in a fixed order. The press target is cleared before the end-drag event, while
// the dragging flag and the drag target stay set until that event was delivered.
void MultiPointerInputModule::Release(Engine::PointerEventData& pointerEvent,
                                      Engine::SceneObject* currentOverGo) {
    Execute<Engine::IPointerUpHandler>(pointerEvent.PointerPress(), [&](Engine::IPointerUpHandler& handler) {
        handler.OnPointerUp(pointerEvent);
    });
    Engine::SceneObject* clickHandler = GetEventHandler<Engine::IPointerClickHandler>(currentOverGo);
    const bool dragged = pointerEvent.PointerDrag() && pointerEvent.dragging;
    // The click needs press and release to resolve to the same click handler. Pressing one button
    // and letting go over another gives no click.
    if (pointerEvent.PointerPress() && pointerEvent.PointerPress() == clickHandler &&
        pointerEvent.eligibleForClick) {
        Execute<Engine::IPointerClickHandler>(
            pointerEvent.PointerPress(),
            [&](Engine::IPointerClickHandler& handler) { handler.OnPointerClick(pointerEvent); });
    } else if (dragged) {
        ExecuteHierarchy<Engine::IDropHandler>(
            currentOverGo, [&](Engine::IDropHandler& handler) { handler.OnDrop(pointerEvent); });
    }
    pointerEvent.eligibleForClick = false;
    pointerEvent.SetPointerPress(nullptr);
    pointerEvent.rawPointerPress.Reset();

    // Tested afresh rather than through the earlier flag, because the click or drop handler that
    // just ran has access to the record.
    if (pointerEvent.PointerDrag() && pointerEvent.dragging) {
        Execute<Engine::IEndDragHandler>(pointerEvent.PointerDrag(), [&](Engine::IEndDragHandler& handler) {
            handler.OnEndDrag(pointerEvent);
        });
    }
    pointerEvent.dragging = false;
    pointerEvent.pointerDrag.Reset();
}

void MultiPointerInputModule::ProcessTouchPress(Engine::PointerEventData& pointerEvent, bool pressed,
                                                bool released) {
    Engine::SceneObject* currentOverGo = pointerEvent.pointerCurrentRaycast.GameObject();
    if (pressed) {
        Press(pointerEvent, currentOverGo, true);
    }
    if (released) {
        Release(pointerEvent, currentOverGo);
        // The exit event goes out after up and click, so the handlers of those still find the
        // entered object in the record.
        ExecuteHierarchy<Engine::IPointerExitHandler>(
            pointerEvent.PointerEnter(),
            [&](Engine::IPointerExitHandler& handler) { handler.OnPointerExit(pointerEvent); });
        pointerEvent.pointerEnter.Reset();
        inputPointerEvent = &pointerEvent;
    }
}

void MultiPointerInputModule::ReleaseMouse(Engine::PointerEventData& pointerEvent,
                                           Engine::SceneObject* currentOverGo) {
    Release(pointerEvent, currentOverGo);
    // The mouse keeps hovering after a release, where a finger leaves.
    if (currentOverGo != pointerEvent.PointerEnter()) {
        HandlePointerExitAndEnter(pointerEvent, nullptr);
        HandlePointerExitAndEnter(pointerEvent, currentOverGo);
    }
    inputPointerEvent = &pointerEvent;
}

void MultiPointerInputModule::ProcessMousePress(MouseButtonEventData& data) {
    Engine::PointerEventData& pointerEvent = *data.buttonData;
    Engine::SceneObject* currentOverGo = pointerEvent.pointerCurrentRaycast.GameObject();
    if (data.PressedThisFrame()) {
        Press(pointerEvent, currentOverGo, false);
    }
    if (data.ReleasedThisFrame()) {
        ReleaseMouse(pointerEvent, currentOverGo);
    }
}

void MultiPointerInputModule::ProcessMouseEvent(int id) {
    (void)id; // the mouse's records have fixed ids, one per button
    MouseState& mouse = GetMousePointerEventData();
    MouseButtonEventData& left = mouse.Button(Engine::MouseButton::Left);
    // Taken before the press handling, whose handlers may change what is under the mouse.
    currentFocusedObject = left.buttonData->pointerCurrentRaycast.GameObject();

    // Hover and scrolling run on the left button's record alone; the right and middle buttons only
    // add presses and drags of their own.
    ProcessMousePress(left);
    ProcessMove(*left.buttonData);
    ProcessDrag(*left.buttonData);

    ProcessMousePress(mouse.Button(Engine::MouseButton::Right));
    ProcessDrag(*mouse.Button(Engine::MouseButton::Right).buttonData);
    ProcessMousePress(mouse.Button(Engine::MouseButton::Middle));
    ProcessDrag(*mouse.Button(Engine::MouseButton::Middle).buttonData);

    const Engine::Vector2 scroll = left.buttonData->scrollDelta;
    // The squared length covers both axes, so purely horizontal scrolling is sent as well.
    if (!ApproximatelyZero(scroll.x * scroll.x + scroll.y * scroll.y)) {
        Engine::SceneObject* scrollHandler =
            GetEventHandler<Engine::IScrollHandler>(left.buttonData->pointerCurrentRaycast.GameObject());
        Engine::PointerEventData& data = *left.buttonData;
        ExecuteHierarchy<Engine::IScrollHandler>(
            scrollHandler, [&](Engine::IScrollHandler& handler) { handler.OnScroll(data); });
    }
}

} // namespace Quelt::HyperCasual
