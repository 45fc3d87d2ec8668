/*
 * Stops and restarts the game clock for the pause button and for focus changes. `reason` is the
 * whole pause state: Pause sets it and saves the time scale, Resume clears it and restores that
 * scale, and both return early when there is nothing to change. Update polls the focus each frame,
 * while the switches change settings in the hub and redraw their icons from it.
 */
#include "game/PausePanel.h"

#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "service/SystemService.h"


namespace {

// The buttons may outlive the panel: their listeners hold it weakly.
void OnClick(Engine::Ref<Engine::Button>& button, PausePanel& owner, void (*action)(PausePanel&)) {
    // An unset button is skipped. `action` is a plain function pointer, so the listener holds
    // nothing of the panel but the weak reference, which is looked up again at each click.
    if (Engine::Button* target = button.Get()) {
        target->OnClick().AddListener([self = Engine::Ref<PausePanel>(&owner), action] {
            if (PausePanel* panel = self.Get()) {
                action(*panel);
            }
        });
    }
}

} // namespace

// The lambdas are written here, inside a member, because the toggles are private and the free
// OnClick could not name them.
void PausePanel::Awake() {
    OnClick(pauseButton, *this, [](PausePanel& panel) { panel.Pause(Reason::Button); });
    OnClick(resumeButton, *this, [](PausePanel& panel) { panel.Resume(); });
    OnClick(soundButton, *this, [](PausePanel& panel) { panel.ToggleSound(); });
    OnClick(vibrationButton, *this, [](PausePanel& panel) { panel.ToggleVibration(); });
    if (Engine::SceneObject* shown = panel.Get()) {
        shown->SetActive(false);
    }
}

void PausePanel::Start() {
    ShowSwitches();
}

// A button pause keeps its reason through a focus loss, so the returning focus does not end it.
// Resuming while the window is still unfocused lasts only until the next Update, which pauses
// again.
void PausePanel::Update() {
    const bool focused = Runtime().Application().isFocused;
    if (!focused && !IsPaused()) {
        Pause(Reason::Focus);
    } else if (focused && reason == Reason::Focus && resumeOnFocus) {
        Resume();
    }
}

void PausePanel::OnDestroy() {
    Resume();
}

void PausePanel::Pause(Reason why) {
    // A second pause would save the stopped clock's 0 as the scale to resume with, and the game
    // would stay frozen.
    if (IsPaused() || why == Reason::None) {
        return;
    }
    reason = why;
    Engine::Time& time = Runtime().Time();
    // Read before the clock is stopped: a game running at 0.5 comes back at 0.5, not at 1.
    resumeTimeScale = time.TimeScale();
    time.SetTimeScale(0.f);
    if (Quelt::HyperCasual::SystemService* hub = systemService.Get()) {
        hub->SetPaused(true);
    }
    ShowSwitches();
    if (Engine::SceneObject* shown = panel.Get()) {
        shown->SetActive(true);
    }
    if (Engine::Button* button = pauseButton.Get()) {
        button->SceneObject().SetActive(false);
    }
    Runtime().Log().Info(why == Reason::Focus ? "PausePanel: paused (the window lost focus)"
                                              : "PausePanel: paused");
}

void PausePanel::Resume() {
    if (!IsPaused()) {
        return;
    }
    reason = Reason::None;
    Runtime().Time().SetTimeScale(resumeTimeScale);
    if (Quelt::HyperCasual::SystemService* hub = systemService.Get()) {
        hub->SetPaused(false);
    }
    if (Engine::SceneObject* shown = panel.Get()) {
        shown->SetActive(false);
    }
    if (Engine::Button* button = pauseButton.Get()) {
        button->SceneObject().SetActive(true);
    }
    Runtime().Log().Info("PausePanel: resumed");
}

void PausePanel::ToggleSound() {
    if (Quelt::HyperCasual::SystemService* hub = systemService.Get()) {
        hub->SetEnableSound(!hub->SoundEnabled());
    }
    // The icon is redrawn from the hub's state, not from the press, so without a hub it stays as
    // it was.
    ShowSwitches();
}

void PausePanel::ToggleVibration() {
    if (Quelt::HyperCasual::SystemService* hub = systemService.Get()) {
        hub->SetEnableVibration(!hub->VibrationEnabled());
    }
    ShowSwitches();
}

void PausePanel::ShowSwitches() {
    const Quelt::HyperCasual::SystemService* hub = systemService.Get();
    if (!hub) {
        return;
    }
    if (Engine::Image* icon = soundIcon.Get()) {
        icon->SetSprite(hub->SoundEnabled() ? soundOnSprite : soundOffSprite);
    }
    if (Engine::Image* icon = vibrationIcon.Get()) {
        icon->SetSprite(hub->VibrationEnabled() ? vibrationOnSprite : vibrationOffSprite);
    }
}
