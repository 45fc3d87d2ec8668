#pragma once

#include "platform/core/Component.h"

namespace Engine {

/// The base of the UI controls that take input (buttons, toggles). A control answers input only while
/// it is interactable and running, that is its object is active in the hierarchy and it is enabled.
/// Owned by its object.
class Selectable : public Behaviour {
public:
    /// The control's own switch. Default true.
    bool Interactable() const { return interactable; }
    void SetInteractable(bool value) { interactable = value; }

    /// Interactable, active and enabled: whether a click would act now.
    bool IsInteractable() const { return interactable && IsActiveAndEnabled(); }

protected:
    Selectable() = default;

private:
    bool interactable = true;
};

} // namespace Engine
