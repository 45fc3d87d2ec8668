#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/Color.h"
#include "platform/ui/EventHandlers.h"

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
/// is needed and a spinning loading icon while none is ready, and tells its owner when it fires: on
/// press, or in click mode on a click that no drag interrupted. Showing the ad and granting the reward
/// are the owner's. The owner calls ManualStart once and ManualUpdate every frame. Owned by its object.
class RewardButton : public Engine::Behaviour,
                     public Engine::IPointerDownHandler,
                     public Engine::IPointerUpHandler,
                     public Engine::IPointerClickHandler,
                     public Engine::IBeginDragHandler,
                     public Engine::IDragHandler,
                     public Engine::IEndDragHandler {
public:
    using FireCallback = std::function<void(std::int32_t)>;
    using DragCallback = std::function<void(Engine::PointerEventData&)>;

    /// Sound effect played when the button fires; empty for none.
    std::string soundName;
    /// Colour of the images in the locked look.
    Engine::Color inactiveColorTint = Engine::Color::Gray();
    Engine::Ref<Engine::Image> baseImage;
    /// Marks a reward that needs an ad; its object is hidden when the reward is free.
    Engine::Ref<Engine::Image> movieIcon;
    Engine::Ref<Engine::Image> loadingIcon;
    Engine::Ref<Engine::Text> text;
    /// Tint the background whenever the movie icon shows.
    bool useInactiveColorWhenLocked = false;
    /// Fire on a completed click instead of on press.
    bool useClick = false;

    void ManualStart(FireCallback onFire, bool free, const std::string& textOverride, std::int32_t id,
                     SoundManager* soundManager);
    /// Click mode, with the owner's drag notifications.
    void EnableClick(DragCallback onBeginDrag, DragCallback onEndDrag);
    /// The reward no longer needs an ad.
    void ToFree();
    /// `rewardedReady`: a rewarded ad can be shown now.
    void ManualUpdate(bool rewardedReady, float deltaTime);
    /// Makes the button usable again after it was pressed.
    void Reset() { pressed = false; }

    /// True while the button counts as already fired: it ignores input and shows the locked look.
    bool Pressed() const { return pressed; }
    /// Marks the button as fired (the owner decides when).
    void SetPressed(bool value) { pressed = value; }
    std::int32_t Id() const { return id; }
    /// The movie icon is hidden.
    bool Free() const;
    /// This frame an ad is needed and none is ready.
    bool Loading() const { return loading; }

    void OnPointerDown(Engine::PointerEventData& eventData) override;
    void OnPointerUp(Engine::PointerEventData& eventData) override;
    void OnPointerClick(Engine::PointerEventData& eventData) override;
    void OnBeginDrag(Engine::PointerEventData& eventData) override;
    void OnDrag(Engine::PointerEventData& eventData) override;
    void OnEndDrag(Engine::PointerEventData& eventData) override;

private:
    void Fire();

    bool pressed = false;
    std::int32_t id = 0;
    bool loading = false;
    bool dragging = false;
    FireCallback onFire;
    DragCallback onBeginDrag;
    DragCallback onEndDrag;
    Engine::Color originalMovieIconColor = Engine::Color::White();
    Engine::Color originalBaseColor = Engine::Color::White();
    Engine::Ref<SoundManager> soundManager;
};

} // namespace Quelt::HyperCasual
