/*
 * Keeps no flag for a free reward: the movie icon's own active state is the record, written by
 * ToFree and read by Free. The per-frame update derives the loading lock from it and then layers
 * the icon and background tints over the base look.
 */
#include "ads/RewardButton.h"

#include "platform/core/SceneObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace Quelt::HyperCasual {

void RewardButton::ManualStart(FireCallback fire, bool free, const std::string& textOverride,
                               std::int32_t buttonId, SoundManager* sounds) {
    id = buttonId;
    StartFiring(std::move(fire), buttonId, sounds);
    if (free) {
        ToFree();
    }
    if (!textOverride.empty()) {
        if (Engine::Text* label = text.Get()) {
            label->SetText(textOverride);
        }
    }
    if (Engine::Image* icon = movieIcon.Get()) {
        originalMovieIconColor = icon->Color();
    }
}

void RewardButton::ToFree() {
    if (Engine::Image* icon = movieIcon.Get()) {
        icon->SceneObject().SetActive(false);
    }
}

bool RewardButton::Free() const {
    const Engine::Image* icon = movieIcon.Get();
    // Without a movie icon the button counts as free and so never waits for an ad.
    return !icon || !icon->SceneObject().ActiveSelf();
}

void RewardButton::ManualUpdate(bool rewardedReady, float deltaTime) {
    // With the icon showing and no ad ready this gives true, and Fire refuses input; after ToFree
    // it is false whatever the ad state.
    loading = !Free() && !rewardedReady;
    ShowBaseAndSpinner(deltaTime);
    Engine::Image* icon = movieIcon.Get();
    if (icon) {
        icon->SetColor(loading || pressed ? inactiveColorTint : originalMovieIconColor);
    }
    // Must follow ShowBaseAndSpinner, which sets the base colour each frame and would undo this
    // tint. It changes only the look: a ready button still fires.
    if (useInactiveColorWhenLocked && icon && icon->SceneObject().ActiveSelf()) {
        if (Engine::Image* base = baseImage.Get()) {
            base->SetColor(inactiveColorTint);
        }
    }
}

} // namespace Quelt::HyperCasual
