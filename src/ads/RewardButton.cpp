/*
 * Turns pointer events into at most one callback each and redraws the button every frame from its
 * flags. ManualUpdate works out `loading`, which Fire reads later, so a press between two updates
 * is judged by the last update. ManualStart has to run before the first ManualUpdate, because it
 * samples the colours that the update restores. Whether the reward is free is stored nowhere but
 * in the movie icon's active flag, which ToFree clears and Free reads.
 */
#include "ads/RewardButton.h"

#include "ads/ButtonSpinner.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "sound/SoundManager.h"

namespace Quelt::HyperCasual {

void RewardButton::ManualStart(FireCallback fire, bool free, const std::string& textOverride,
                               std::int32_t buttonId, SoundManager* sounds) {
    onFire = std::move(fire);
    id = buttonId;
    pressed = false;
    soundManager = sounds;
    // With `free` false the icon is left as it is, so an icon that is already hidden still makes
    // the reward free.
    if (free) {
        ToFree();
    }
    if (!textOverride.empty()) {
        if (Engine::Text* label = text.Get()) {
            label->SetText(textOverride);
        }
    }
    // These samples become the normal look. Taken while the button is tinted, they would keep the
    // tint as the normal colour.
    if (Engine::Image* icon = movieIcon.Get()) {
        originalMovieIconColor = icon->Color();
    }
    if (Engine::Image* image = baseImage.Get()) {
        originalBaseColor = image->Color();
    }
}

void RewardButton::EnableClick(DragCallback beginDrag, DragCallback endDrag) {
    useClick = true;
    onBeginDrag = std::move(beginDrag);
    onEndDrag = std::move(endDrag);
}

void RewardButton::ToFree() {
    if (Engine::Image* icon = movieIcon.Get()) {
        icon->SceneObject().SetActive(false);
    }
}

// A button without a movie icon counts as free, so it never waits for an ad.
bool RewardButton::Free() const {
    const Engine::Image* icon = movieIcon.Get();
    return !icon || !icon->SceneObject().ActiveSelf();
}

void RewardButton::ManualUpdate(bool rewardedReady, float deltaTime) {
    loading = !Free() && !rewardedReady;
    Engine::Image* base = baseImage.Get();
    Engine::Image* icon = movieIcon.Get();
    Engine::Image* spinner = loadingIcon.Get();
    if (loading || pressed) {
        if (base) {
            base->SetColor(inactiveColorTint);
        }
        if (icon) {
            icon->SetColor(inactiveColorTint);
        }
        // Pressed wins over loading: a pressed button shows no spinner even when no ad is ready.
        if (spinner && pressed) {
            spinner->SetEnabled(false);
        } else if (spinner) {
            Detail::Spin(*spinner, deltaTime);
        }
    } else {
        if (base) {
            base->SetColor(originalBaseColor);
        }
        if (icon) {
            icon->SetColor(originalMovieIconColor);
        }
        if (spinner) {
            spinner->SetEnabled(false);
        }
    }
    // Runs last so that it overrides the background colour restored above; the icon keeps its own
    // colour.
    if (useInactiveColorWhenLocked && icon && icon->SceneObject().ActiveSelf() && base) {
        base->SetColor(inactiveColorTint);
    }
}

// Leaves `pressed` alone: until the owner calls SetPressed(true), for instance from the callback,
// a further press fires again.
void RewardButton::Fire() {
    if (pressed || loading || !SceneObject().ActiveInHierarchy()) {
        return;
    }
    if (SoundManager* sounds = soundManager.Get(); sounds && !soundName.empty()) {
        sounds->PlaySe(soundName);
    }
    if (onFire) {
        onFire(id);
    }
}

void RewardButton::OnPointerDown(Engine::PointerEventData& eventData) {
    (void)eventData;
    if (!useClick) {
        Fire();
    }
}

void RewardButton::OnPointerUp(Engine::PointerEventData& eventData) {
    (void)eventData;
}

void RewardButton::OnPointerClick(Engine::PointerEventData& eventData) {
    (void)eventData;
    // A drag blocks the click as long as the click arrives before OnEndDrag clears the flag.
    if (useClick && !dragging) {
        Fire();
    }
}

void RewardButton::OnBeginDrag(Engine::PointerEventData& eventData) {
    dragging = true;
    if (onBeginDrag) {
        onBeginDrag(eventData);
    }
}

void RewardButton::OnDrag(Engine::PointerEventData& eventData) {
    (void)eventData;
}

void RewardButton::OnEndDrag(Engine::PointerEventData& eventData) {
    dragging = false;
    if (onEndDrag) {
        onEndDrag(eventData);
    }
}

} // namespace Quelt::HyperCasual
