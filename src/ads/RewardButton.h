#pragma once

#include "ads/FiringButton.h"
#include "platform/core/Ref.h"
#include "platform/ui/Color.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Engine {
class Image;
class Text;
} // namespace Engine

namespace Quelt {
class SoundManager;
}

namespace Quelt::HyperCasual {

/// A button for a reward that is free or unlocked by a rewarded ad. It shows a movie icon while an ad
/// is needed and a spinning loading icon while none is ready, and tells its owner with its id when it
/// fires. Showing the ad and granting the reward are the owner's. The owner calls ManualStart once and
/// ManualUpdate every frame. Owned by its object.
class RewardButton : public FiringButton {
public:
    /// Marks a reward that needs an ad; its object is hidden when the reward is free.
    Engine::Ref<Engine::Image> movieIcon;
    Engine::Ref<Engine::Text> text;
    /// Tint the background whenever the movie icon shows.
    bool useInactiveColorWhenLocked = false;

    void ManualStart(FireCallback onFire, bool free, const std::string& textOverride, std::int32_t id,
                     SoundManager* soundManager);
    /// The reward no longer needs an ad.
    void ToFree();
    /// `rewardedReady`: a rewarded ad can be shown now.
    void ManualUpdate(bool rewardedReady, float deltaTime);

    std::int32_t Id() const { return id; }
    /// The movie icon is hidden.
    bool Free() const;

private:
    std::int32_t id = 0;
    Engine::Color originalMovieIconColor = Engine::Color::White();
};

} // namespace Quelt::HyperCasual
