/*
 * Copies the SDK's attribution record into the game's own value type and renders it as text for
 * the log. The caller's choice about the install referrer is stored with the data, so copying and
 * printing follow the same decision.
 */
#include "analytics/AttributionInfo.h"

#include "platform/sdk/AttributionSdk.h"

#include <fmt/format.h>

namespace Quelt {

AttributionInfo AttributionInfo::FromRecord(const Sdk::AttributionRecord& record, bool keepInstallReferrer) {
    AttributionInfo info;
    info.AdId = record.adid;
    info.Network = record.network;
    info.AdGroup = record.adgroup;
    info.Campaign = record.campaign;
    info.Creative = record.creative;
    info.ClickLabel = record.clickLabel;
    info.TrackerName = record.trackerName;
    info.TrackerToken = record.trackerToken;
    info.CostType = record.costType;
    info.CostAmount = record.costAmount;
    info.CostCurrency = record.costCurrency;
    info.keepsInstallReferrer = keepInstallReferrer;
    // When the referrer is not wanted, its field keeps its default and ToString leaves the line
    // out, rather than printing an empty one.
    if (keepInstallReferrer) {
        info.FbInstallReferrer = record.fbInstallReferrer;
    }
    return info;
}

std::string AttributionInfo::ToString() const {
    std::string text = "[AttributeionInfo]\n";
    // An absent value prints like an empty string: a missing network gives "Network: " with
    // nothing after it.
    const auto line = [&text](const char* field, const std::optional<std::string>& value) {
        text += fmt::format("\t{}: {}\n", field, value.value_or(std::string()));
    };
    line("AdId", AdId);
    line("Network", Network);
    line("AdGroup", AdGroup);
    line("Campaign", Campaign);
    line("Creative", Creative);
    line("ClickLabel", ClickLabel);
    line("TrackerName", TrackerName);
    line("TrackerToken", TrackerToken);
    line("CostType", CostType);
    // An absent cost prints as zero, so the text cannot tell it from a reported cost of zero.
    line("CostAmount", fmt::format("{}", CostAmount.value_or(0.0)));
    line("CostCurrency", CostCurrency);
    if (keepsInstallReferrer) {
        line("FbInstallReferrer", FbInstallReferrer);
    }
    return text;
}

} // namespace Quelt
