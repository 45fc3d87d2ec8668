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
} // namespace Engine

namespace Quelt {
class SoundManager;
}

namespace Quelt::HyperCasual {

/// What the store's buttons share: a button that fires on press, or in click mode on a click that no
/// drag interrupted, unless it is already pressed, loading or hidden; firing plays its sound and tells
/// the owner. The look (colours, spinner) is the concrete button's, updated by its ManualUpdate.
class FiringButton : public Engine::Behaviour,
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
    /// Colour of the images in the locked look (loading or pressed).
    Engine::Color inactiveColorTint = Engine::Color::Gray();
    Engine::Ref<Engine::Image> baseImage;
    Engine::Ref<Engine::Image> loadingIcon;
    /// Fire on a completed click instead of on press.
    bool useClick = false;

    /// Click mode, with the owner's drag notifications.
    void EnableClick(DragCallback onBeginDrag, DragCallback onEndDrag);
    /// Makes the button usable again after it was pressed.
    void Reset() { pressed = false; }

    /// True while the button counts as already fired: it ignores input and shows the locked look.
    bool Pressed() const { return pressed; }
    /// Marks the button as fired (the owner decides when).
    void SetPressed(bool value) { pressed = value; }
    /// This frame what the button offers is not available.
    bool Loading() const { return loading; }

    void OnPointerDown(Engine::PointerEventData& eventData) override;
    void OnPointerUp(Engine::PointerEventData& eventData) override;
    void OnPointerClick(Engine::PointerEventData& eventData) override;
    void OnBeginDrag(Engine::PointerEventData& eventData) override;
    void OnDrag(Engine::PointerEventData& eventData) override;
    void OnEndDrag(Engine::PointerEventData& eventData) override;

protected:
    /// Takes the owner's callback, the value it is called with, and the sound manager (held weakly);
    /// keeps the base image's colour as the unlocked look.
    void StartFiring(FireCallback onFire, std::int32_t firedValue, SoundManager* soundManager);
    /// The base image in the locked or the unlocked look, and the spinner turning while loading (and
    /// not pressed).
    void ShowBaseAndSpinner(float deltaTime);

    bool pressed = false;
    bool loading = false;
    Engine::Color originalBaseColor = Engine::Color::White();

private:
    void Fire();

    std::int32_t firedValue = 0;
    bool dragging = false;
    FireCallback onFire;
    DragCallback onBeginDrag;
    DragCallback onEndDrag;
    Engine::Ref<SoundManager> soundManager;
};

} // namespace Quelt::HyperCasual
