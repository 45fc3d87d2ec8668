#pragma once

#include "analytics/Decimal.h"

#include <string>
#include <utility>

namespace Quelt::HyperCasual {

/// One store product. It lives here, below the store front, because purchases are reported through
/// `Analytics`; the store front names it as its `Store::Item`.
struct StoreItem {
    std::string id;
    bool consumable = false;
    std::string title;
    /// The localised price text shown to the player ("¥120", "$0.99").
    std::string priceString;
    Decimal localizedPrice;
    std::string currencyCode;

    StoreItem(std::string productId, bool isConsumable)
        : id(std::move(productId))
        , consumable(isConsumable) {}
};

} // namespace Quelt::HyperCasual
