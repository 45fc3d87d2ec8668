/*
 * Shows a product's price on a button and passes a press or click to the owner's callback.
 * ManualUpdate polls the store each frame and sets the loading flag; Fire reads that flag, so
 * input is refused as of the last update. ManualStart must come first, as it supplies the store,
 * the product and the colour to restore.
 */
#include "ads/PurchaseButton.h"

#include "ads/ButtonSpinner.h"
#include "ads/Store.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "sound/SoundManager.h"

namespace Quelt::HyperCasual {

void PurchaseButton::ManualStart(FireCallback fire, Store* productStore, const std::string& productId,
                                 std::int32_t buttonIndex, SoundManager* sounds) {
    onFire = std::move(fire);
    store = productStore;
    id = productId;
    index = buttonIndex;
    soundManager = sounds;
    pressed = false;
    if (Engine::Image* image = baseImage.Get()) {
        // Call ManualStart while the image has its normal colour: ManualUpdate tints this same
        // image, and whatever is captured here is what it later restores.
        originalBaseColor = image->Color();
    }
}

// Moves firing from pointer down to click, so a drag that begins on the button does not trigger
// it.
void PurchaseButton::EnableClick(DragCallback beginDrag, DragCallback endDrag) {
    useClick = true;
    onBeginDrag = std::move(beginDrag);
    onEndDrag = std::move(endDrag);
}

void PurchaseButton::ManualUpdate(float deltaTime) {
    loading = false;
    std::string price;
    const Store* known = store.Get();
    if (known && known->ItemsReady()) {
        if (const Store::Item* item = known->GetItem(id)) {
            price = item->priceString;
        } else {
            // A ready store that does not list the id is treated like one still loading: no price,
            // dimmed and not clickable.
            loading = true;
        }
    } else {
        loading = true;
    }
    // Sets the text only when it changes; while loading, price is empty and clears an old label.
    if (Engine::Text* label = priceText.Get(); label && label->GetText() != price) {
        label->SetText(price);
    }

    Engine::Image* base = baseImage.Get();
    Engine::Image* spinner = loadingIcon.Get();
    if (!loading && !pressed) {
        if (base) {
            base->SetColor(originalBaseColor);
        }
        if (spinner) {
            spinner->SetEnabled(false);
        }
        return;
    }
    if (base) {
        base->SetColor(inactiveColorTint);
    }
    // A pressed button is dimmed without a spinner, even if it is loading too.
    if (spinner && pressed) {
        spinner->SetEnabled(false);
    } else if (spinner) {
        Detail::Spin(*spinner, deltaTime);
    }
}

void PurchaseButton::Fire() {
    if (pressed || loading || !SceneObject().ActiveInHierarchy()) {
        return;
    }
    if (SoundManager* sounds = soundManager.Get(); sounds && !soundName.empty()) {
        sounds->PlaySe(soundName);
    }
    if (onFire) {
        onFire(index);
    }
}

void PurchaseButton::OnPointerDown(Engine::PointerEventData& eventData) {
    (void)eventData;
    if (!useClick) {
        Fire();
    }
}

void PurchaseButton::OnPointerUp(Engine::PointerEventData& eventData) {
    (void)eventData;
}

void PurchaseButton::OnPointerClick(Engine::PointerEventData& eventData) {
    (void)eventData;
    // A click arriving between OnBeginDrag and OnEndDrag is dropped.
    if (useClick && !dragging) {
        Fire();
    }
}

void PurchaseButton::OnBeginDrag(Engine::PointerEventData& eventData) {
    // Set even without a callback, because OnPointerClick depends on it.
    dragging = true;
    if (onBeginDrag) {
        onBeginDrag(eventData);
    }
}

void PurchaseButton::OnDrag(Engine::PointerEventData& eventData) {
    (void)eventData;
}

void PurchaseButton::OnEndDrag(Engine::PointerEventData& eventData) {
    dragging = false;
    if (onEndDrag) {
        onEndDrag(eventData);
    }
}

} // namespace Quelt::HyperCasual
