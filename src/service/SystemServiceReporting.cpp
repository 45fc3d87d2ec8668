// The hub's reports: every exception log becomes a "qe_exception" event with its stack trace, the
// install attribution is reported once per run, and a low-memory notice frees unused assets.
#include "analytics/AdjustWrapper.h"
#include "analytics/Analytics.h"
#include "platform/core/Resources.h"
#include "platform/core/Runtime.h"
#include "service/SystemService.h"

#include <fmt/format.h>

namespace Quelt::HyperCasual {

// Filters by type: only exceptions go on to OnException, other log entries end here.
void SystemService::OnLogReceived(const std::string& logString, const std::string& stackTrace,
                                  Engine::LogType type) {
    if (type == Engine::LogType::Exception) {
        OnException(logString, stackTrace);
    }
}

// Turns the trace into numbered parameters trace1 to trace8 next to the message. The same text
// goes to the log as one error entry, and that happens even without analytics.
void SystemService::OnException(const std::string& logString, const std::string& stackTrace) {
    // At most 8 non-empty lines; the eighth keeps the rest of the trace as it is.
    std::vector<std::string> elements;
    std::size_t position = 0;
    while (position < stackTrace.size()) {
        if (elements.size() == 7) {
            std::string rest = stackTrace.substr(position);
            const std::size_t first = rest.find_first_not_of('\n');
            if (first != std::string::npos) {
                elements.push_back(rest.substr(first));
            }
            break;
        }
        // The last line may lack a newline; the end is then npos and the substring runs to the end
        // of the trace.
        const std::size_t end = stackTrace.find('\n', position);
        const std::string line =
            stackTrace.substr(position, end == std::string::npos ? std::string::npos : end - position);
        // Blank lines are skipped and do not count towards the limit.
        if (!line.empty()) {
            elements.push_back(line);
        }
        if (end == std::string::npos) {
            break;
        }
        // Steps over the newline. A trace that ends in one brings position to its size, which ends
        // the loop.
        position = end + 1;
    }

    // The parameters are built from views into logString and elements, so both must stay unchanged
    // until AddEvent has been called.
    std::vector<Analytics::Param> parameters;
    parameters.emplace_back(std::string("message"), std::optional<std::string_view>(logString));
    std::string text = fmt::format("Send Error to Firebase: {0}\n", logString);
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const std::string name = "trace" + std::to_string(i + 1);
        parameters.emplace_back(name, std::optional<std::string_view>(elements[i]));
        text += fmt::format("\t{0}: {1}\n", name, elements[i]);
    }
    Runtime().Log().Error(text);
    if (analytics) {
        analytics->AddEvent(std::string("qe_exception"), std::move(parameters));
    }
}

// Can be called repeatedly: it returns without effect until the wrapper has an attribution, and
// again once that has been reported.
void SystemService::ReportAttribution() {
    if (attributionSent) {
        return;
    }
    const AdjustWrapper* wrapper = adjust.Get();
    if (!wrapper || !wrapper->Attribution()) {
        return;
    }
    // Set before analytics is looked at, so the log line below is written once even when there is
    // no analytics object.
    attributionSent = true;
    const AdjustWrapper::AttributionInfo& info = *wrapper->Attribution();
    // Keeps a missing value missing: an empty optional string becomes an empty optional view, not
    // an empty text. The cost amount has no such form here and falls back to 0.0.
    auto text = [](const std::optional<std::string>& value) {
        return std::optional<std::string_view>(value);
    };
    if (analytics) {
        analytics->AddEvent(
            std::string("qe_attribution"),
            {
                Analytics::Param(std::string("attr_ad_id"), text(info.AdId)),
                Analytics::Param(std::string("attr_network"), text(info.Network)),
                Analytics::Param(std::string("attr_ad_group"), text(info.AdGroup)),
                Analytics::Param(std::string("attr_campaign"), text(info.Campaign)),
                Analytics::Param(std::string("attr_creative"), text(info.Creative)),
                Analytics::Param(std::string("attr_click_label"), text(info.ClickLabel)),
                Analytics::Param(std::string("attr_tracker_name"), text(info.TrackerName)),
                Analytics::Param(std::string("attr_tracker_token"), text(info.TrackerToken)),
                Analytics::Param(std::string("attr_cost_type"), text(info.CostType)),
                Analytics::Param(std::string("attr_cost_amount"), info.CostAmount.value_or(0.0)),
                Analytics::Param(std::string("attr_cost_currency"), text(info.CostCurrency)),
                Analytics::Param(std::string("attr_fb_install_referrer"), text(info.FbInstallReferrer)),
            });
    }
    Runtime().Log().Info(info.ToString());
}

void SystemService::OnLowMemory() {
    Runtime().Resources().UnloadUnusedAssets();
}

// Does nothing without a wrapper, like ReportAttribution.
void SystemService::CheckAdjustNewAttStatus() {
    if (AdjustWrapper* wrapper = adjust.Get()) {
        wrapper->CheckNewAttStatus();
    }
}

} // namespace Quelt::HyperCasual
