#pragma once

#include "analytics/StoreItem.h"
#include "platform/core/Component.h"
#include "platform/core/Routine.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>

namespace Quelt::HyperCasual {

/// The in-app store front: product records, a state and a purchase routine. This build has no
/// purchasing back end: ManualStart puts the store into its Error state, it never learns a product,
/// and every purchase ends at once without success. Owned by its object; the owner calls ManualStart
/// once.
class Store : public Engine::Behaviour {
public:
    enum class State : std::int32_t { NotInitialized = 0, Initializing = 1, Error = 2, Busy = 3, Ready = 4 };
    using Item = StoreItem;
    struct Result {
        Item item;
        bool succeeded = false;
        bool newlyPurchased = false;
    };

    /// Logs the start and enters Error; the item list is not taken over (no back end to ask).
    void ManualStart(std::span<const Item> items, std::function<void(const Result&)> onPurchaseComplete,
                     bool consumeAllForDebug);
    /// Buys a product: ends in the frame it starts, with LastPurchaseSucceeded false and the
    /// completion callback not called, while there is no back end.
    Engine::Routine CoBuy(std::string id);
    /// The known product with this id, or null (always null while the products are not known).
    const Item* GetItem(const std::string& id) const;

    bool LastPurchaseSucceeded() const { return lastPurchaseSucceeded; }
    State CurrentState() const { return state; }
    /// The products are known.
    bool ItemsReady() const { return items.has_value(); }
    /// Any state but Ready.
    bool Busy() const { return state != State::Ready; }

protected:
    /// For a purchasing back end: the products it learned (replacing those known) and its state.
    void LearnProducts(std::span<const Item> products);
    void SetState(State value) { state = value; }

private:
    bool lastPurchaseSucceeded = false;
    State state = State::NotInitialized;
    std::optional<std::map<std::string, Item>> items;
    std::function<void(const Result&)> onPurchaseComplete;
};

} // namespace Quelt::HyperCasual
