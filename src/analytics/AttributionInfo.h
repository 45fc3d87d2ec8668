#pragma once

#include <optional>
#include <string>

namespace Sdk {
struct AttributionRecord;
}

namespace Quelt {

/// The install attribution as the attribution SDK reported it, as the attribution wrapper and the
/// attribution-only kit keep and log it. Absent fields print as nothing.
struct AttributionInfo {
    std::optional<std::string> AdId;
    std::optional<std::string> Network;
    std::optional<std::string> AdGroup;
    std::optional<std::string> Campaign;
    std::optional<std::string> Creative;
    std::optional<std::string> ClickLabel;
    std::optional<std::string> TrackerName;
    std::optional<std::string> TrackerToken;
    std::optional<std::string> CostType;
    std::optional<double> CostAmount;
    std::optional<std::string> CostCurrency;
    std::optional<std::string> FbInstallReferrer;
    /// Whether this record has the install referrer's field at all (the kit's records do not).
    bool keepsInstallReferrer = true;

    /// The SDK's record; without the install referrer when `keepInstallReferrer` is false.
    static AttributionInfo FromRecord(const Sdk::AttributionRecord& record, bool keepInstallReferrer);

    /// "[AttributeionInfo]\n" and one "\t<Field>: <value>\n" line per field in order (the install
    /// referrer's only for a record that keeps it); an absent CostAmount prints 0.
    std::string ToString() const;
};

} // namespace Quelt
