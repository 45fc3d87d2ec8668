#pragma once

#include "platform/core/Ref.h"
#include "platform/ui/Event.h"
#include "platform/ui/Selectable.h"

namespace Engine {

class Graphic;

/// An on/off control. SetIsOn tells the OnValueChanged listeners the new value, but only when the value
/// really changes; SetIsOnWithoutNotify changes it silently (for code that shows a stored setting
/// without acting on it). A click flips it when it is interactable. An optional checkmark graphic is
/// enabled exactly while the toggle is on. Owned by its object.
class Toggle : public Selectable, public IPointerClickHandler {
public:
    /// Default false.
    bool IsOn() const { return isOn; }
    /// Notifies the listeners with the new value when it differs from the current one, whether or not
    /// the toggle is interactable: this is the program setting it, not the player.
    void SetIsOn(bool value);
    void SetIsOnWithoutNotify(bool value);

    /// The listeners of value changes; the same safety rules as a button's click apply (see Event).
    Event<bool>& OnValueChanged() { return onValueChanged; }

    /// Flips the value (notifying) when the toggle is interactable (see Selectable); otherwise does
    /// nothing. Returns whether it flipped.
    bool Click();

    /// The event system's click (left button) flips the toggle as Click does.
    void OnPointerClick(PointerEventData& eventData) override;

    /// The checkmark, held weakly; null for none. It is brought in line with the value at once.
    Engine::Graphic* Graphic() const { return graphic.Get(); }
    void SetGraphic(Engine::Graphic* value);

private:
    void ShowValue();

    Event<bool> onValueChanged;
    Ref<Engine::Graphic> graphic;
    bool isOn = false;
};

} // namespace Engine
