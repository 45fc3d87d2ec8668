#pragma once

#include "platform/core/RuntimeSystem.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Sdk {

enum class AttributionEnvironment { Sandbox, Production };

/// "sandbox" or "production".
const char* AttributionEnvironmentName(AttributionEnvironment environment);

/// What the attribution service knows about where this install came from. Absent fields are
/// unknown (an organic install has no campaign, and no cost data).
struct AttributionRecord {
    std::optional<std::string> adid;
    std::optional<std::string> network;
    std::optional<std::string> adgroup;
    std::optional<std::string> campaign;
    std::optional<std::string> creative;
    std::optional<std::string> clickLabel;
    std::optional<std::string> trackerName;
    std::optional<std::string> trackerToken;
    std::optional<std::string> costType;
    std::optional<double> costAmount;
    std::optional<std::string> costCurrency;
    std::optional<std::string> fbInstallReferrer;

    bool operator==(const AttributionRecord&) const = default;
};

struct AttributionConfig {
    /// The app's token at the service; a start without one is recorded and warned about.
    std::optional<std::string> appToken;
    AttributionEnvironment environment = AttributionEnvironment::Sandbox;
    /// Ask for cost type, amount and currency in the reported attribution.
    bool needsCost = false;
    /// Called on the main thread whenever the attribution becomes known or changes.
    std::function<void(const AttributionRecord& attribution)> attributionChanged;
    /// The name of the scene object that receives the attribution (kept for the record).
    std::string callbackObjectName;
};

/// A token event: its token names the event at the service.
struct AttributionEvent {
    std::optional<std::string> token;
    std::optional<double> revenue;
    std::optional<std::string> currency;
    std::vector<std::pair<std::string, std::string>> callbackParameters;

    explicit AttributionEvent(std::optional<std::string> eventToken)
        : token(std::move(eventToken)) {}
    void SetRevenue(double amount, std::optional<std::string> currencyCode) {
        revenue = amount;
        currency = std::move(currencyCode);
    }
    void AddCallbackParameter(std::string key, std::string value) {
        callbackParameters.emplace_back(std::move(key), std::move(value));
    }
};

/// Revenue of one ad impression, reported by the ad mediation layer.
struct AdRevenueRecord {
    std::string source;
    std::optional<double> revenue;
    std::optional<std::string> currency;
    std::optional<std::string> network;
    std::optional<std::string> adUnit;
    std::optional<std::string> placement;

    explicit AdRevenueRecord(std::string revenueSource)
        : source(std::move(revenueSource)) {}
    void SetRevenue(double amount, std::string currencyCode) {
        revenue = amount;
        currency = std::move(currencyCode);
    }
};

/// The attribution back end as the game sees it: a start with a configuration, token events with
/// revenue and callback parameters, ad revenue, and the tracking-consent re-check; the install
/// attribution comes back through the configuration's callback. Implementations are runtime systems
/// (`runtime.GetSystem<Sdk::AttributionSdk>()` finds the one the host added). Main thread only; the
/// calls never wait for the disk or the network.
class AttributionSdk : public Engine::RuntimeSystem {
public:
    virtual void Start(AttributionConfig config) = 0;
    virtual void TrackEvent(const AttributionEvent& event) = 0;
    virtual void TrackAdRevenue(const AdRevenueRecord& adRevenue) = 0;
    /// Asks the SDK to read the app-tracking consent status again.
    virtual void CheckForNewAttStatus() = 0;
};

} // namespace Sdk
