/*
 * Passes left-button clicks and direct Click calls on to the listeners, but only while the button
 * is interactable.
 */
#include "platform/ui/Button.h"

#include "platform/ui/PointerEventData.h"

namespace Engine {

bool Button::Click() {
    if (!IsInteractable()) {
        return false;
    }
    onClick.Invoke();
    return true;
}

void Button::OnPointerClick(PointerEventData& eventData) {
    if (eventData.button == MouseButton::Left) {
        Click();
    }
}

} // namespace Engine
