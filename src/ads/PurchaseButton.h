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

class Store;

/// A button for one store product. It shows the product's localised price once the store knows it
/// and a spinning loading icon until then, and tells its owner when it fires (on press, or in click
/// mode on a click that no drag interrupted); buying is the owner's. The owner calls ManualStart once
/// and ManualUpdate every frame. Owned by its object.
class PurchaseButton : public Engine::Behaviour,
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
    /// Background colour while the price is not known or the button is pressed.
    Engine::Color inactiveColorTint = Engine::Color::Gray();
    Engine::Ref<Engine::Image> baseImage;
    Engine::Ref<Engine::Image> loadingIcon;
    /// Shows the product's price text.
    Engine::Ref<Engine::Text> priceText;
    /// Fire on a completed click instead of on press.
    bool useClick = false;

    /// `store` is held weakly; a store that is gone counts as one whose products are not known.
    void ManualStart(FireCallback onFire, Store* store, const std::string& id, std::int32_t index,
                     SoundManager* soundManager);
    /// Click mode, with the owner's drag notifications.
    void EnableClick(DragCallback onBeginDrag, DragCallback onEndDrag);
    void ManualUpdate(float deltaTime);
    /// Makes the button usable again after it was pressed.
    void Reset() { pressed = false; }

    /// True while the button counts as already fired: it ignores input and shows the locked look.
    bool Pressed() const { return pressed; }
    void SetPressed(bool value) { pressed = value; }
    /// The store product id.
    const std::string& Id() const { return id; }
    std::int32_t Index() const { return index; }
    /// This frame the product or its price is not available.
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
    std::string id;
    std::int32_t index = 0;
    bool loading = false;
    bool dragging = false;
    FireCallback onFire;
    DragCallback onBeginDrag;
    DragCallback onEndDrag;
    Engine::Ref<Store> store;
    Engine::Color originalBaseColor = Engine::Color::White();
    Engine::Ref<SoundManager> soundManager;
};

} // namespace Quelt::HyperCasual
