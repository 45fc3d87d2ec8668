/*
 * Turns pointer and selection events into three flags and derives the visible state from them.
 * Each handler updates its flag and then calls ShowState, which recomputes the state and colours
 * the target graphic. No state is stored besides the flags, so whether the control is interactable
 * is checked anew each time.
 */
#include "platform/ui/Selectable.h"

#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/PointerEventData.h"

namespace Engine {

Engine::Graphic* Selectable::TargetGraphic() const {
    return targetGraphic.Get();
}

void Selectable::SetTargetGraphic(Engine::Graphic* value) {
    targetGraphic = value;
    ShowState();
}

// The order of the tests is the priority: a selected control under the pointer shows Selected, and
// shows Pressed while it is held.
Selectable::SelectionState Selectable::CurrentSelectionState() const {
    if (!IsInteractable()) {
        return SelectionState::Disabled;
    }
    if (IsPressed()) {
        return SelectionState::Pressed;
    }
    if (hasSelection) {
        return SelectionState::Selected;
    }
    return isPointerInside ? SelectionState::Highlighted : SelectionState::Normal;
}

// Dragging off the control while holding ends the pressed look but keeps isPointerDown, so coming
// back before release shows it again.
bool Selectable::IsPressed() const {
    return IsInteractable() && isPointerInside && isPointerDown;
}

void Selectable::OnPointerDown(PointerEventData& eventData) {
    if (eventData.button != MouseButton::Left) {
        return;
    }
    if (IsInteractable()) {
        if (Engine::EventSystem* system = eventData.EventSystem()) {
            system->SetSelectedGameObject(&SceneObject(), eventData);
        }
    }
    // Recorded even when the control isn't interactable; IsPressed checks that itself.
    isPointerDown = true;
    ShowState();
}

void Selectable::OnPointerUp(PointerEventData& eventData) {
    if (eventData.button != MouseButton::Left) {
        return;
    }
    isPointerDown = false;
    ShowState();
}

void Selectable::OnPointerEnter(PointerEventData& eventData) {
    (void)eventData;
    isPointerInside = true;
    ShowState();
}

void Selectable::OnPointerExit(PointerEventData& eventData) {
    (void)eventData;
    isPointerInside = false;
    ShowState();
}

void Selectable::OnSelect(BaseEventData& eventData) {
    (void)eventData;
    hasSelection = true;
    ShowState();
}

void Selectable::OnDeselect(BaseEventData& eventData) {
    (void)eventData;
    hasSelection = false;
    ShowState();
}

// Drops all pointer and selection state, so a press or hover from before doesn't carry over when
// the control is enabled again.
void Selectable::OnDisable() {
    isPointerInside = false;
    isPointerDown = false;
    hasSelection = false;
    ShowState();
}

void Selectable::ShowState() {
    Engine::Graphic* graphic = targetGraphic.Get();
    // Without a graphic the flags are still kept, so one assigned later takes the right colour at
    // once through SetTargetGraphic.
    if (!graphic) {
        return;
    }
    switch (CurrentSelectionState()) {
    case SelectionState::Normal:
        graphic->SetColor(colors.normalColor);
        break;
    case SelectionState::Highlighted:
        graphic->SetColor(colors.highlightedColor);
        break;
    case SelectionState::Pressed:
        graphic->SetColor(colors.pressedColor);
        break;
    case SelectionState::Selected:
        graphic->SetColor(colors.selectedColor);
        break;
    case SelectionState::Disabled:
        graphic->SetColor(colors.disabledColor);
        break;
    }
}

} // namespace Engine
