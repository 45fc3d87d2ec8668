#pragma once

#include "ads/FiringButton.h"
#include "platform/core/Ref.h"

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
/// and a spinning loading icon until then, and tells its owner with its index when it fires; buying is
/// the owner's. The owner calls ManualStart once and ManualUpdate every frame. Owned by its object.
class PurchaseButton : public FiringButton {
public:
    /// Shows the product's price text.
    Engine::Ref<Engine::Text> priceText;

    /// `store` is held weakly; a store that is gone counts as one whose products are not known.
    void ManualStart(FireCallback onFire, Store* store, const std::string& id, std::int32_t index,
                     SoundManager* soundManager);
    void ManualUpdate(float deltaTime);

    /// The store product id.
    const std::string& Id() const { return id; }
    std::int32_t Index() const { return index; }

private:
    std::string id;
    std::int32_t index = 0;
    Engine::Ref<Store> store;
};

} // namespace Quelt::HyperCasual
