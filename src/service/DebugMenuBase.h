#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace Engine {
class Button;
class SceneObject;
class Text;
class Toggle;
} // namespace Engine

namespace Quelt {

namespace HyperCasual {
class SystemService;
class VibrationToggleButton;
} // namespace HyperCasual

/// The hidden debug menu, instantiated by the hub under its canvas on first use and never destroyed:
/// the versions, the render resolution and the first six A/B groups as texts; switches for the FPS
/// overlay and the debug level buttons; the ad SDK's debugger screens, a reset of the save record and
/// a store review request as buttons; and, for checking the vibration on a device, the user's
/// vibration switch. The elements are set by the menu's template; any of them may be missing, and
/// then what would use it is skipped.
class DebugMenuBase : public Engine::Behaviour {
public:
    /// Shown and hidden as the menu.
    Engine::Ref<Engine::SceneObject> visibleRoot;
    Engine::Ref<Engine::Text> versionsText;
    Engine::Ref<Engine::Text> resolutionText;
    Engine::Ref<Engine::Text> testGroupText;
    Engine::Ref<Engine::Toggle> fpsToggle;
    Engine::Ref<Engine::Toggle> lvMoveToggle;
    Engine::Ref<Engine::Button> mediationDebuggerButton;
    Engine::Ref<Engine::Button> creativeDebuggerButton;
    Engine::Ref<Engine::Button> resetSaveDataButton;
    Engine::Ref<Engine::Button> closeButton;
    Engine::Ref<Engine::Button> inAppReviewButton;
    /// The user's vibration switch; a click stores the new state through the hub and gives a weak
    /// vibration when it is on.
    Engine::Ref<HyperCasual::VibrationToggleButton> vibrationButton;

    /// The name and version of the engine layer, the third line of the versions text.
    static const char* EngineVersion();

    bool Visible() const;
    /// Once, right after instantiation: both toggles off without notifying, the handlers wired, the
    /// A/B text filled, and the menu hidden.
    virtual void ManualStart(HyperCasual::SystemService& systemService);
    /// Shows the menu with the versions and the current resolution.
    virtual void Show();
    virtual void Hide();
    void UpdateAbTestText();
    void UpdateResolutionText();

    void OnClickMediationDebugger();
    void OnClickCreativeDebugger();
    void OnClickResetSaveData();
    void OnClickInAppReview();
    void OnClickClose();
    void OnToggleFpsView(bool on);
    void OnToggleLvMove(bool on);

    /// The resolution text follows the screen on every 64th frame; a vibration switch click is
    /// applied.
    void Update() override;

protected:
    Engine::Ref<HyperCasual::SystemService> systemService;
};

} // namespace Quelt
