#pragma once

#include "platform/ui/Event.h"
#include "platform/ui/Selectable.h"

namespace Engine {

/// A control that tells its listeners when it is clicked: the event system's click (a left press and
/// release on it that did not turn into a drag) calls Click; tests may call it directly. Owned by its object;
/// the event lives as long as the button.
class Button : public Selectable, public IPointerClickHandler {
public:
    /// The click listeners. Listeners may add or remove listeners, or destroy the button, while the click
    /// is delivered (see Event).
    Event<>& OnClick() { return onClick; }

    /// Delivers a click to the listeners when the button is interactable (see Selectable); otherwise
    /// does nothing. Returns whether the click was delivered.
    bool Click();

    void OnPointerClick(PointerEventData& eventData) override;

private:
    Event<> onClick;
};

} // namespace Engine
