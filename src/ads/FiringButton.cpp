/*
 * Turns pointer events into one owner callback with a fixed integer. Press and click handlers both
 * end in Fire, and `useClick` picks which of them gets through. The pressed and loading flags gate
 * both the firing and the locked look, so a derived button must refresh `loading` before it calls
 * ShowBaseAndSpinner.
 */
#include "ads/FiringButton.h"

#include "ads/ButtonSpinner.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Image.h"
#include "sound/SoundManager.h"

namespace Quelt::HyperCasual {

void FiringButton::StartFiring(FireCallback fire, std::int32_t value, SoundManager* sounds) {
    onFire = std::move(fire);
    firedValue = value;
    soundManager = sounds;
    pressed = false;
    // Read before any tint is applied: starting again while the locked tint shows would keep that
    // tint as the unlocked colour.
    if (Engine::Image* image = baseImage.Get()) {
        originalBaseColor = image->Color();
    }
}

void FiringButton::EnableClick(DragCallback beginDrag, DragCallback endDrag) {
    useClick = true;
    onBeginDrag = std::move(beginDrag);
    onEndDrag = std::move(endDrag);
}

void FiringButton::ShowBaseAndSpinner(float deltaTime) {
    Engine::Image* base = baseImage.Get();
    Engine::Image* spinner = loadingIcon.Get();
    const bool locked = loading || pressed;
    if (base) {
        base->SetColor(locked ? inactiveColorTint : originalBaseColor);
    }
    // A pressed button hides its spinner even while it is loading.
    if (spinner && locked && !pressed) {
        Detail::Spin(*spinner, deltaTime);
    } else if (spinner) {
        spinner->SetEnabled(false);
    }
}

void FiringButton::Fire() {
    // Firing does not set `pressed`, so until the owner calls SetPressed(true) a second press
    // fires again.
    if (pressed || loading || !SceneObject().ActiveInHierarchy()) {
        return;
    }
    if (SoundManager* sounds = soundManager.Get(); sounds && !soundName.empty()) {
        sounds->PlaySe(soundName);
    }
    if (onFire) {
        onFire(firedValue);
    }
}

void FiringButton::OnPointerDown(Engine::PointerEventData& eventData) {
    (void)eventData;
    if (!useClick) {
        Fire();
    }
}

void FiringButton::OnPointerUp(Engine::PointerEventData& eventData) {
    (void)eventData;
}

void FiringButton::OnPointerClick(Engine::PointerEventData& eventData) {
    (void)eventData;
    // A click that arrives between drag begin and drag end is dropped, so dragging across the
    // button does not fire it.
    if (useClick && !dragging) {
        Fire();
    }
}

void FiringButton::OnBeginDrag(Engine::PointerEventData& eventData) {
    dragging = true;
    if (onBeginDrag) {
        onBeginDrag(eventData);
    }
}

void FiringButton::OnDrag(Engine::PointerEventData& eventData) {
    (void)eventData;
}

void FiringButton::OnEndDrag(Engine::PointerEventData& eventData) {
    dragging = false;
    if (onEndDrag) {
        onEndDrag(eventData);
    }
}

} // namespace Quelt::HyperCasual
