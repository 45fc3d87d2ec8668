/*
 * Wires a button's click to a stored on/off state and swaps the icon's sprite to match.
 * ManualStart has to run first, since it takes the initial state and registers the click handler.
 */
#include "service/VibrationToggleButton.h"

#include "platform/core/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

namespace Quelt::HyperCasual {

void VibrationToggleButton::ManualStart(bool supported, bool on) {
    if (!supported) {
        SceneObject().SetActive(false);
        return;
    }
    isOn = on;
    if (Engine::Button* target = button.Get()) {
        // Held weakly: a button that outlives this component calls nothing.
        target->OnClick().AddListener([self = Engine::Ref<VibrationToggleButton>(this)] {
            if (self) {
                self->OnClick();
            }
        });
    }
    ShowState();
}

void VibrationToggleButton::OnClick() {
    clicked = true;
    isOn = !isOn;
    ShowState();
}

// Without an icon only the picture is missing; the state and the clicked mark still change.
void VibrationToggleButton::ShowState() {
    if (Engine::Image* image = icon.Get()) {
        image->SetSprite(isOn ? onSprite : offSprite);
    }
}

} // namespace Quelt::HyperCasual
