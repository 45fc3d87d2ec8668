#include "platform/ui/Button.h"

namespace Engine {

bool Button::Click() {
    if (!IsInteractable()) {
        return false;
    }
    onClick.Invoke();
    return true;
}

} // namespace Engine
