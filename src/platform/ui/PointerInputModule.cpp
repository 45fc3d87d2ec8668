/*
 * Keeps one record per finger or mouse button and turns raw input into enter, exit, drag and
 * selection events. GetTouchPointerEventData or GetMousePointerEventData finds or creates the
 * record and refreshes its position, delta and raycast; ProcessMove and ProcessDrag act on those
 * values, so they need the refresh first. Removed records go to a pool and are reset when
 * GetPointerData takes them out again. raycastResultCache is shared scratch space, emptied after
 * each use.
 */
#include "platform/ui/PointerInputModule.h"

#include "platform/core/SceneObject.h"
#include "platform/ui/EventHandlers.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/ExecuteEvents.h"

namespace Engine {

bool PointerInputModule::MouseState::AnyPressesThisFrame() const {
    for (const auto& button : buttons) {
        if (button.PressedThisFrame()) {
            return true;
        }
    }
    return false;
}

bool PointerInputModule::MouseState::AnyReleasesThisFrame() const {
    for (const auto& button : buttons) {
        if (button.ReleasedThisFrame()) {
            return true;
        }
    }
    return false;
}

bool PointerInputModule::IsPointerOverGameObject(int pointerId) const {
    for (const auto& record : records) {
        if (record->pointerId == pointerId) {
            // An entered object that has since been destroyed reads as null, so the pointer then
            // counts as over nothing.
            return record->PointerEnter() != nullptr;
        }
    }
    return false;
}

// Returns true only when a record was added for this id, which callers take as the pointer's first
// appearance. A record that was found gives false even with `create` set; without a record and
// without `create`, `data` is null.
bool PointerInputModule::GetPointerData(int id, PointerEventData*& data, bool create) {
    for (const auto& record : records) {
        if (record->pointerId == id) {
            data = record.get();
            return false;
        }
    }
    data = nullptr;
    if (!create) {
        return false;
    }
    std::unique_ptr<PointerEventData> fresh;
    if (!pool.empty()) {
        fresh = std::move(pool.back());
        pool.pop_back();
        // Taken out before the assignment replaces every field, and emptied so that no object of
        // the previous pointer carries over.
        std::vector<Ref<Engine::SceneObject>> hovered = std::move(fresh->hovered);
        hovered.clear();
        *fresh = PointerEventData(EventSystem());
        fresh->hovered = std::move(hovered); // keeps its storage
    } else {
        fresh = std::make_unique<PointerEventData>(EventSystem());
    }
    fresh->pointerId = id;
    // Stays valid after the move and when `records` grows, because the vector holds owning
    // pointers and the record itself does not move.
    data = fresh.get();
    records.push_back(std::move(fresh));
    return true;
}

void PointerInputModule::RemovePointerData(PointerEventData& data) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].get() == &data) {
            // Ownership passes to the pool first, as the erase then removes only an empty pointer;
            // the order of the remaining records is kept.
            pool.push_back(std::move(records[i]));
            records.erase(records.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

PointerEventData& PointerInputModule::GetTouchPointerEventData(const Touch& touch, bool& pressed,
                                                               bool& released) {
    PointerEventData* data = nullptr;
    const bool created = GetPointerData(touch.fingerId, data, true);
    data->Reset();
    // A finger without a record counts as pressed in whatever phase it is first seen, so a touch
    // whose Began was not handled here still starts with a press.
    pressed = created || touch.phase == TouchPhase::Began;
    released = touch.phase == TouchPhase::Canceled || touch.phase == TouchPhase::Ended;
    if (created) {
        data->position = touch.position;
    }
    // Must be computed before the position is overwritten: from (100, 200) to (104, 203) the delta
    // is (4, 3). A press gets zero, so a reused record does not report the jump from where its
    // last touch ended as movement.
    data->delta = pressed ? Vector2{0.f, 0.f} : touch.position - data->position;
    data->position = touch.position;
    data->button = MouseButton::Left;
    // A cancelled touch is over nothing, so no raycast is made and handlers further on find no
    // target.
    if (touch.phase == TouchPhase::Canceled) {
        data->pointerCurrentRaycast.Clear();
    } else {
        if (Engine::EventSystem* system = EventSystem()) {
            system->RaycastAll(*data, raycastResultCache);
        }
        data->pointerCurrentRaycast = FindFirstRaycast(raycastResultCache);
        raycastResultCache.clear();
    }
    return *data;
}

// Copies only what the buttons share through the one cursor. Press position, press target, drag
// target and click state stay with each button's own record.
void PointerInputModule::CopyFromTo(const PointerEventData& from, PointerEventData& to) {
    to.position = from.position;
    to.delta = from.delta;
    to.scrollDelta = from.scrollDelta;
    to.pointerCurrentRaycast = from.pointerCurrentRaycast;
    to.pointerEnter = from.pointerEnter;
}

PointerInputModule::FramePressState PointerInputModule::StateForMouseButton(Engine::Input& input,
                                                                            MouseButton button) {
    const bool pressed = input.GetMouseButtonDown(button);
    const bool released = input.GetMouseButtonUp(button);
    // A quick click can go down and up within one frame, so this case is tested before the single
    // ones, which would lose half of it.
    if (pressed && released) {
        return FramePressState::PressedAndReleased;
    }
    if (pressed) {
        return FramePressState::Pressed;
    }
    if (released) {
        return FramePressState::Released;
    }
    return FramePressState::NotChanged;
}

PointerInputModule::MouseState& PointerInputModule::GetMousePointerEventData() {
    Engine::Input& input = Input();
    PointerEventData* left = nullptr;
    const bool created = GetPointerData(PointerEventData::kMouseLeftId, left, true);
    left->Reset();
    const Vector2 position = input.MousePosition();
    // Gives a new record a first delta of zero instead of the distance from the default position.
    if (created) {
        left->position = position;
    }
    left->delta = position - left->position;
    left->position = position;
    left->scrollDelta = input.MouseScrollDelta();
    left->button = MouseButton::Left;
    // One raycast serves all three buttons; the others copy its result, so the left record must be
    // complete before CopyFromTo runs.
    if (Engine::EventSystem* system = EventSystem()) {
        system->RaycastAll(*left, raycastResultCache);
    }
    left->pointerCurrentRaycast = FindFirstRaycast(raycastResultCache);
    raycastResultCache.clear();

    PointerEventData* right = nullptr;
    GetPointerData(PointerEventData::kMouseRightId, right, true);
    right->Reset();
    CopyFromTo(*left, *right);
    right->button = MouseButton::Right;

    PointerEventData* middle = nullptr;
    GetPointerData(PointerEventData::kMouseMiddleId, middle, true);
    middle->Reset();
    CopyFromTo(*left, *middle);
    middle->button = MouseButton::Middle;

    // The entries point into `records`, and the next call overwrites them, so the returned state
    // is for use within the current frame.
    mouseState.Button(MouseButton::Left) = {StateForMouseButton(input, MouseButton::Left), left};
    mouseState.Button(MouseButton::Right) = {StateForMouseButton(input, MouseButton::Right), right};
    mouseState.Button(MouseButton::Middle) = {StateForMouseButton(input, MouseButton::Middle), middle};
    return mouseState;
}

void PointerInputModule::ProcessMove(PointerEventData& pointerEvent) {
    HandlePointerExitAndEnter(pointerEvent, pointerEvent.pointerCurrentRaycast.GameObject());
}

bool PointerInputModule::ShouldStartDrag(const Vector2& pressPosition, const Vector2& currentPosition,
                                         float threshold, bool useDragThreshold) {
    if (!useDragThreshold) {
        return true;
    }
    const Vector2 moved = pressPosition - currentPosition;
    // Squared lengths avoid a square root, and reaching the threshold is enough: from (0, 0) to
    // (6, 8) with threshold 10 compares 100 >= 100 and starts the drag.
    return moved.x * moved.x + moved.y * moved.y >= threshold * threshold;
}

void PointerInputModule::ProcessDrag(PointerEventData& pointerEvent) {
    // A pointer at rest sends nothing, so OnDrag is not repeated while an object is held still.
    if (!pointerEvent.IsPointerMoving() || !pointerEvent.PointerDrag()) {
        return;
    }
    const Engine::EventSystem* system = EventSystem();
    // Without an event system the threshold is 0, so the first movement starts the drag.
    const float threshold = system ? system->PixelDragThreshold() : 0.f;
    if (!pointerEvent.dragging && ShouldStartDrag(pointerEvent.pressPosition, pointerEvent.position,
                                                  threshold, pointerEvent.useDragThreshold)) {
        ExecuteEvents::Execute<IBeginDragHandler>(
            pointerEvent.PointerDrag(),
            [&](IBeginDragHandler& handler) { handler.OnBeginDrag(pointerEvent); });
        // Set after the handler has run, so OnBeginDrag still sees `dragging` as false. The method
        // then goes on, and the first OnDrag follows in the same call.
        pointerEvent.dragging = true;
    }
    if (!pointerEvent.dragging) {
        return;
    }
    // A drag that belongs to another object than the press ends the press: no click will follow.
    if (pointerEvent.PointerPress() != pointerEvent.PointerDrag()) {
        // Sent before the press is cleared, so the handler can still read the press target and
        // click state from the event.
        ExecuteEvents::Execute<IPointerUpHandler>(
            pointerEvent.PointerPress(),
            [&](IPointerUpHandler& handler) { handler.OnPointerUp(pointerEvent); });
        pointerEvent.eligibleForClick = false;
        pointerEvent.SetPointerPress(nullptr);
        pointerEvent.rawPointerPress.Reset();
    }
    ExecuteEvents::Execute<IDragHandler>(pointerEvent.PointerDrag(),
                                         [&](IDragHandler& handler) { handler.OnDrag(pointerEvent); });
}

void PointerInputModule::DeselectIfSelectionChanged(Engine::SceneObject* currentOverGo,
                                                    BaseEventData& pointerEvent) {
    Engine::EventSystem* system = EventSystem();
    if (!system) {
        return;
    }
    Engine::SceneObject* selectHandler = ExecuteEvents::GetEventHandler<ISelectHandler>(currentOverGo);
    // Compares the object that handles selection, not the one directly under the pointer. The
    // selection is only cleared here; choosing a new one is left to others.
    if (selectHandler != system->CurrentSelectedGameObject()) {
        system->SetSelectedGameObject(nullptr, pointerEvent);
    }
}

void PointerInputModule::ClearSelection() {
    BaseEventData& baseEventData = GetBaseEventData();
    // Exits are sent to all pointers while their records still exist; only then are the records
    // removed.
    for (const auto& record : records) {
        HandlePointerExitAndEnter(*record, nullptr);
    }
    // Taking from the back means the search in RemovePointerData always finds the record and the
    // erase shifts nothing.
    while (!records.empty()) {
        RemovePointerData(*records.back());
    }
    if (Engine::EventSystem* system = EventSystem()) {
        system->SetSelectedGameObject(nullptr, baseEventData);
    }
}

} // namespace Engine
