#pragma once

#include "platform/core/JsonRecord.h"

#include <string>
#include <utility>
#include <vector>

namespace Quelt::HyperCasual {

/// One A/B test: its position in the stored list (0…99), its name prefix and its candidate values,
/// the first of which is the default.
struct AbTestEntry {
    int index = 0;
    std::string prefix;
    std::vector<std::string> values;

    AbTestEntry() = default;
    AbTestEntry(int index, std::string prefix, std::vector<std::string> values)
        : index(index)
        , prefix(std::move(prefix))
        , values(std::move(values)) {}

    /// A test whose values are "on" and "off", in that order.
    static AbTestEntry CreateBool(int index, std::string prefix) {
        return AbTestEntry(index, std::move(prefix), {"on", "off"});
    }
};

} // namespace Quelt::HyperCasual
