#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Sprite.h"

#include <memory>

namespace Engine {
class Button;
class Image;
} // namespace Engine

namespace Quelt::HyperCasual {

/// An on/off button for the vibration setting of a settings screen. It only shows the state and
/// remembers that it was clicked; its owner reads Clicked and IsOn, applies the setting and calls
/// ResetClicked. On a device without a vibrator it hides itself.
class VibrationToggleButton : public Engine::Behaviour {
public:
    Engine::Ref<Engine::Button> button;
    Engine::Ref<Engine::Image> icon;
    std::shared_ptr<const Engine::Sprite> onSprite;
    std::shared_ptr<const Engine::Sprite> offSprite;

    /// Without `supported`, deactivates the button's own object and wires nothing; otherwise takes
    /// the state, adds OnClick to the button's click handlers and shows the state's sprite.
    void ManualStart(bool supported, bool isOn);
    /// Marks the button clicked, flips the state and shows the new state's sprite.
    void OnClick();
    void ResetClicked() { clicked = false; }
    /// Set by a click until ResetClicked.
    bool Clicked() const { return clicked; }
    bool IsOn() const { return isOn; }

private:
    void ShowState();

    bool clicked = false;
    bool isOn = false;
};

} // namespace Quelt::HyperCasual
