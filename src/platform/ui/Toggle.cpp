/*
 * Keeps an on/off value and its checkmark in step: a left click goes through Click to SetIsOn,
 * which stores, shows and then notifies.
 */
#include "platform/ui/Toggle.h"

#include "platform/ui/Graphic.h"
#include "platform/ui/PointerEventData.h"

namespace Engine {

void Toggle::SetIsOn(bool value) {
    if (value == isOn) {
        return;
    }
    isOn = value;
    ShowValue();
    // Listeners run last, so one that reads the toggle or sets the same value again finds it
    // settled.
    onValueChanged.Invoke(isOn);
}

void Toggle::SetIsOnWithoutNotify(bool value) {
    isOn = value;
    ShowValue();
}

bool Toggle::Click() {
    if (!IsInteractable()) {
        return false;
    }
    SetIsOn(!isOn);
    return true;
}

void Toggle::OnPointerClick(PointerEventData& eventData) {
    if (eventData.button == MouseButton::Left) {
        Click();
    }
}

void Toggle::SetGraphic(Engine::Graphic* value) {
    graphic = value;
    ShowValue();
}

void Toggle::ShowValue() {
    if (Engine::Graphic* checkmark = graphic.Get()) {
        checkmark->SetEnabled(isOn);
    }
}

} // namespace Engine
