#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Sprite.h"

#include <memory>

namespace Engine {
class Button;
class Image;
class SceneObject;
} // namespace Engine

namespace Quelt::HyperCasual {
class SystemService;
}

/// The game's pause: the level UI's pause button, or the window losing focus (the phone's app going
/// to the background), stops the game clock (time scale 0), tells the hub (its play clocks stand
/// still and the sound fades out) and shows a small panel with a resume button and the sound and
/// vibration switches. Resuming restores the time scale the game had, so the level goes on where it
/// was. A pause that the focus loss began ends when the focus returns; one the player asked for ends
/// only by the resume button. Headless runs never lose focus.
class PausePanel : public Engine::Behaviour {
public:
    enum class Reason { None, Button, Focus };

    Engine::Ref<Quelt::HyperCasual::SystemService> systemService;
    /// On the level UI while the game runs; hidden while paused.
    Engine::Ref<Engine::Button> pauseButton;
    /// The panel (a dimmed screen that takes every press, and the panel's controls); active while paused.
    Engine::Ref<Engine::SceneObject> panel;
    Engine::Ref<Engine::Button> resumeButton;
    Engine::Ref<Engine::Button> soundButton;
    Engine::Ref<Engine::Image> soundIcon;
    std::shared_ptr<const Engine::Sprite> soundOnSprite;
    std::shared_ptr<const Engine::Sprite> soundOffSprite;
    Engine::Ref<Engine::Button> vibrationButton;
    Engine::Ref<Engine::Image> vibrationIcon;
    std::shared_ptr<const Engine::Sprite> vibrationOnSprite;
    std::shared_ptr<const Engine::Sprite> vibrationOffSprite;
    /// A pause begun by a focus loss ends by itself when the focus comes back.
    bool resumeOnFocus = true;

    /// Pauses (nothing when already paused) and shows the panel.
    void Pause(Reason reason = Reason::Button);
    /// Ends the pause (nothing when not paused) and hides the panel.
    void Resume();
    bool IsPaused() const { return reason != Reason::None; }
    Reason PauseReason() const { return reason; }

    void Awake() override;
    void Start() override;
    /// Watches the application's focus; runs while the time scale is 0.
    void Update() override;
    /// A panel destroyed while paused gives the game its clock back.
    void OnDestroy() override;

private:
    void ShowSwitches();
    void ToggleSound();
    void ToggleVibration();

    Reason reason = Reason::None;
    float resumeTimeScale = 1.f;
};
