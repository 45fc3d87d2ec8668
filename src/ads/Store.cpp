/*
 * Keeps the store's state and its product table, which stays absent until LearnProducts fills it.
 * ManualStart ends in Error, so Busy() is true from then on unless SetState says Ready.
 */
#include "ads/Store.h"

#include "platform/core/Runtime.h"

namespace Quelt::HyperCasual {

void Store::ManualStart(std::span<const Item> storeItems, std::function<void(const Result&)> onComplete,
                        bool consumeAllForDebug) {
    (void)storeItems;
    Runtime().Log().Info(std::string("Store.ManualStart consumeDebug=") +
                         (consumeAllForDebug ? "True" : "False"));
    onPurchaseComplete = std::move(onComplete);
    state = State::Error;
}

Engine::Routine Store::CoBuy(std::string id) {
    (void)id;
    lastPurchaseSucceeded = false;
    if (state == State::Ready) {
        while (state == State::Busy) {
            co_await Engine::NextFrame{};
        }
    }
    co_return;
}

void Store::LearnProducts(std::span<const Item> products) {
    // Starts from a fresh table, so an empty list still makes ItemsReady true. For a repeated id
    // the last record wins.
    items.emplace();
    for (const Item& product : products) {
        items->insert_or_assign(product.id, product);
    }
}

const Store::Item* Store::GetItem(const std::string& id) const {
    if (!items) {
        return nullptr;
    }
    const auto found = items->find(id);
    // Points into the table, so the pointer is valid only until the next LearnProducts.
    return found == items->end() ? nullptr : &found->second;
}

} // namespace Quelt::HyperCasual
