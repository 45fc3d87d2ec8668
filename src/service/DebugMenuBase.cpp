/*
 * Connects the debug menu's controls to the hub service and writes its texts. ManualStart has to
 * come first: it stores the service that the later handlers and text updates look up, and it ends
 * with the menu hidden. From then on, toggles and buttons reach the service through listeners,
 * while the vibration switch is polled in Update. Elements and service are fetched through their
 * references at each use and tested for null, so a partly filled template still works.
 */
#include "service/DebugMenuBase.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "service/SystemService.h"
#include "service/VibrationToggleButton.h"

#include <fmt/format.h>

#include <string>

#ifndef MOSQUITO_ENGINE_VERSION
// Has to be a string literal, because EngineVersion joins it to its prefix by literal
// concatenation.
#define MOSQUITO_ENGINE_VERSION "0.1.0"
#endif

namespace Quelt {

const char* DebugMenuBase::EngineVersion() {
    return "Mosquito engine " MOSQUITO_ENGINE_VERSION;
}

bool DebugMenuBase::Visible() const {
    const Engine::SceneObject* root = visibleRoot.Get();
    return root && root->ActiveSelf();
}

// The service is stored before anything else because UpdateAbTestText, called near the end,
// returns early without it.
void DebugMenuBase::ManualStart(HyperCasual::SystemService& service) {
    systemService = &service;
    // The handlers hold the menu weakly: a control that outlives it calls nothing.
    const Engine::Ref<DebugMenuBase> self = this;
    if (Engine::Toggle* toggle = fpsToggle.Get()) {
        toggle->SetIsOnWithoutNotify(false);
        toggle->OnValueChanged().AddListener([self](bool on) {
            if (self) {
                self->OnToggleFpsView(on);
            }
        });
    }
    if (Engine::Toggle* toggle = lvMoveToggle.Get()) {
        toggle->SetIsOnWithoutNotify(false);
        toggle->OnValueChanged().AddListener([self](bool on) {
            if (self) {
                self->OnToggleLvMove(on);
            }
        });
    }
    // The outer lambda may hold `self` by reference since it is used only inside this call; the
    // click listener outlives the call and so copies both `self` and the member pointer.
    const auto wire = [&self](const Engine::Ref<Engine::Button>& button, void (DebugMenuBase::*handler)()) {
        if (Engine::Button* target = button.Get()) {
            target->OnClick().AddListener([self, handler] {
                if (self) {
                    (self.Get()->*handler)();
                }
            });
        }
    };
    wire(mediationDebuggerButton, &DebugMenuBase::OnClickMediationDebugger);
    wire(creativeDebuggerButton, &DebugMenuBase::OnClickCreativeDebugger);
    wire(resetSaveDataButton, &DebugMenuBase::OnClickResetSaveData);
    wire(inAppReviewButton, &DebugMenuBase::OnClickInAppReview);
    wire(closeButton, &DebugMenuBase::OnClickClose);
    // Gets its starting state here but no listener; Update picks up its clicks.
    if (HyperCasual::VibrationToggleButton* button = vibrationButton.Get()) {
        button->ManualStart(service.HasVibrator(), service.VibrationEnabled());
    }
    UpdateAbTestText();
    Hide();
}

void DebugMenuBase::Show() {
    if (Engine::SceneObject* root = visibleRoot.Get()) {
        root->SetActive(true);
    }
    if (Engine::Text* text = versionsText.Get()) {
        const HyperCasual::SystemService* service = systemService.Get();
        // Gives three lines such as "app: 1.2.0", "build: 7" and "engine: Mosquito engine 0.1.0";
        // without a service the build shows as 0.
        text->SetText(fmt::format("app: {0}\nbuild: {1}\nengine: {2}", Runtime().Application().version,
                                  service ? service->BuildVersion() : 0, EngineVersion()));
    }
    // Refreshed at once, so that the text need not wait for the next 64th frame.
    UpdateResolutionText();
}

void DebugMenuBase::Hide() {
    if (Engine::SceneObject* root = visibleRoot.Get()) {
        root->SetActive(false);
    }
}

void DebugMenuBase::UpdateResolutionText() {
    Engine::Text* text = resolutionText.Get();
    const HyperCasual::SystemService* service = systemService.Get();
    if (!text || !service) {
        return;
    }
    const Engine::Screen& screen = Runtime().Screen();
    text->SetText(fmt::format("{0:.0f} x {1:.0f} {2}dpi", static_cast<float>(screen.Width()),
                              static_cast<float>(screen.Height()), service->ScreenDpi()));
}

void DebugMenuBase::UpdateAbTestText() {
    Engine::Text* text = testGroupText.Get();
    const HyperCasual::SystemService* service = systemService.Get();
    if (!text || !service) {
        return;
    }
    const HyperCasual::AbTestValueList values = service->GetAbTestValueList();
    std::string lines;
    // One line per group, 0 to 5, to fit the six-line row of the template; a group without a value
    // leaves just its number, as in "3: ".
    for (int i = 0; i < 6; ++i) {
        lines += fmt::format("{0}: {1}\n", i, values.GetTestGroupRawValue(i).value_or(""));
    }
    text->SetText(std::move(lines));
}

void DebugMenuBase::Update() {
    // At 60 frames per second this comes to about one refresh per second (64 / 60 ≈ 1.07 s).
    if (Runtime().Time().FrameCount() % 64 == 0) {
        UpdateResolutionText();
    }
    HyperCasual::VibrationToggleButton* button = vibrationButton.Get();
    HyperCasual::SystemService* service = systemService.Get();
    // Without a service the click is not reset, so it stays pending on the button.
    if (button && service && button->Clicked()) {
        // Cleared first so that one click is applied once and not again on the next frame.
        button->ResetClicked();
        // The new state must be stored before the vibration is requested, since the hub honours
        // the user's switch: turning it on is then felt, turning it off stays still.
        service->SetEnableVibration(button->IsOn());
        service->VibrateWeak();
    }
}

void DebugMenuBase::OnClickMediationDebugger() {
    if (HyperCasual::SystemService* service = systemService.Get()) {
        service->ShowMediationDebugger();
    }
    Runtime().Log().Info("Show MediationDebugger");
}

void DebugMenuBase::OnClickCreativeDebugger() {
    if (HyperCasual::SystemService* service = systemService.Get()) {
        service->ShowCreativeDebugger();
    }
    Runtime().Log().Info("Show CreativeDebugger");
}

void DebugMenuBase::OnClickResetSaveData() {
    if (HyperCasual::SystemService* service = systemService.Get()) {
        service->ResetSaveData();
    }
    // Reads the groups again, so the text shows what the service reports after the reset.
    UpdateAbTestText();
}

void DebugMenuBase::OnClickInAppReview() {
    if (HyperCasual::SystemService* service = systemService.Get()) {
        service->RequestInAppReviewForDebug();
    }
}

void DebugMenuBase::OnClickClose() {
    Hide();
}

void DebugMenuBase::OnToggleFpsView(bool on) {
    if (HyperCasual::SystemService* service = systemService.Get()) {
        service->SetEnableFpsView(on);
    }
}

void DebugMenuBase::OnToggleLvMove(bool on) {
    if (HyperCasual::SystemService* service = systemService.Get()) {
        service->SetEnableLevelMoveDebug(on);
    }
}

} // namespace Quelt
