/*
 * Polls the store each frame and derives both the price label and the loading lock from the
 * answer. The base class then uses that lock to refuse input and draw the spinner.
 */
#include "ads/PurchaseButton.h"

#include "ads/Store.h"
#include "platform/ui/Text.h"

namespace Quelt::HyperCasual {

void PurchaseButton::ManualStart(FireCallback fire, Store* productStore, const std::string& productId,
                                 std::int32_t buttonIndex, SoundManager* sounds) {
    store = productStore;
    id = productId;
    index = buttonIndex;
    StartFiring(std::move(fire), buttonIndex, sounds);
}

void PurchaseButton::ManualUpdate(float deltaTime) {
    loading = false;
    std::string price;
    const Store* known = store.Get();
    if (known && known->ItemsReady()) {
        // A ready store without this id leaves the button loading with an empty price.
        if (const Store::Item* item = known->GetItem(id)) {
            price = item->priceString;
        } else {
            loading = true;
        }
    } else {
        loading = true;
    }
    // The text is set only when it differs, which spares the label a rewrite every frame.
    if (Engine::Text* label = priceText.Get(); label && label->GetText() != price) {
        label->SetText(price);
    }
    ShowBaseAndSpinner(deltaTime);
}

} // namespace Quelt::HyperCasual
