/*
 * Feeds the attribution SDK from game code: start-up creates the token provider and starts the
 * SDK, and later calls turn game moments into token events or revenue records. Two gates decide
 * whether a call gets through: Started tests for the key provider, which the token lookups
 * dereference, and FindSdk supplies the pointer through which everything is sent. Ad revenue and
 * consent re-reads need no token, so they pass only the second gate. Attribution travels the other
 * way, through a callback registered at start-up.
 */
#include "analytics/AdjustWrapper.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/sdk/AttributionSdk.h"

#include <fmt/format.h>

namespace Quelt::HyperCasual {

void AdjustWrapper::ManualStart() {
    // Created before the SDK lookup, so Started returns true even in a run without an SDK; later
    // token calls then end in FindSdk instead of reporting a missing ManualStart.
    adKeys = AdKeys::Instantiate(Runtime().Log());
    if (FindSdk() == nullptr) {
        return;
    }
    Sdk::AttributionConfig config;
    config.appToken = adKeys->AdjustAppToken();
    config.environment = Sdk::AttributionEnvironment::Production;
    config.needsCost = true;
    config.callbackObjectName = SceneObject().Name();
    // The callback holds a Ref, not a raw pointer, so a report that arrives after this component
    // is gone finds null and is dropped.
    config.attributionChanged = [self =
                                     Engine::Ref<AdjustWrapper>(this)](const Sdk::AttributionRecord& record) {
        if (AdjustWrapper* wrapper = self.Get()) {
            wrapper->OnAttributionChanged(record);
        }
    };
    sdk->Start(std::move(config));
    // Sent after Start, so the SDK has its app token and callback before the first event reaches
    // it.
    SendEvent(adKeys->AdjustSessionStartEventToken());
}

void AdjustWrapper::ManualUpdate() {
    if (!Started("ManualUpdate")) {
        return;
    }
    time += Runtime().Time().DeltaTime();
    if (time >= engagementEventInterval) {
        SendEvent(adKeys->AdjustEngagementEventToken());
        // Subtracting the interval instead of resetting to zero keeps the average pace: with 30, a
        // timer at 30.02 restarts at 0.02. After a 70-second frame 40 remains, so the next frame
        // sends again and leaves about 10.
        time -= engagementEventInterval;
    }
}

void AdjustWrapper::OnLevelStart() {
    if (Started("OnLevelStart")) {
        SendEvent(adKeys->AdjustLevelStartEventToken());
    }
}

void AdjustWrapper::OnLevelEnd(bool justLooped) {
    if (!Started("OnLevelEnd")) {
        return;
    }
    SendEvent(adKeys->AdjustLevelEndEventToken());
    if (justLooped) {
        SendEvent(adKeys->AdjustLevelLoopEventToken());
    }
}

void AdjustWrapper::SendMaxRevenueEvent(double revenue, std::optional<std::string> networkName,
                                        std::optional<std::string> adUnitId,
                                        std::optional<std::string> placement) {
    if (FindSdk() == nullptr) {
        return;
    }
    Sdk::AdRevenueRecord record("applovin_max_sdk");
    record.SetRevenue(revenue, "USD");
    record.network = std::move(networkName);
    record.adUnit = std::move(adUnitId);
    record.placement = std::move(placement);
    sdk->TrackAdRevenue(record);
}

void AdjustWrapper::SendPurchaseEvent(Decimal revenue, std::optional<std::string> currencyCode) {
    if (!Started("SendPurchaseEvent")) {
        return;
    }
    // Building the event here goes around the token overload of SendEvent, whose empty-token check
    // would drop the purchase and its revenue.
    Sdk::AttributionEvent event(adKeys->AdjustPurchaseEventToken());
    event.SetRevenue(revenue.ToDouble(), std::move(currencyCode));
    SendEvent(event);
}

void AdjustWrapper::CheckNewAttStatus() {
    if (FindSdk() == nullptr) {
        return;
    }
    sdk->CheckForNewAttStatus();
    Runtime().Log().Info("Adjust.checkForNewAttStatus() called.");
}

void AdjustWrapper::OnMaxSdkInitialized() {
    if (FindSdk() != nullptr) {
        sdk->CheckForNewAttStatus();
    }
}

void AdjustWrapper::SendEvent(const Analytics::Event& data) {
    (void)data;
}

void AdjustWrapper::SendUserProperty(const Analytics::UserProperty& data) {
    (void)data;
}

// Null and empty tokens both stop here, before the SDK lookup, so a switched-off event never
// triggers the missing-SDK error.
void AdjustWrapper::SendEvent(const std::optional<std::string>& token) {
    if (!token || token->empty()) {
        return;
    }
    SendEvent(Sdk::AttributionEvent(token));
}

void AdjustWrapper::SendEvent(const Sdk::AttributionEvent& event) {
    if (FindSdk() != nullptr) {
        sdk->TrackEvent(event);
    }
}

void AdjustWrapper::AddParameter(Sdk::AttributionEvent& event, const Analytics::Param& p) {
    std::optional<std::string> name;
    switch (p.Type()) {
    case Analytics::ParamType::LevelName:
        name = "level_name";
        break;
    case Analytics::ParamType::Index:
        name = "index";
        break;
    case Analytics::ParamType::Custom:
        name = p.CustomName();
        break;
    }
    if (!name || name->empty()) {
        return;
    }
    switch (p.ValueType()) {
    case Analytics::ValueType::String:
        event.AddCallbackParameter(std::move(*name), p.StringValue().value_or(std::string()));
        break;
    case Analytics::ValueType::Float:
        event.AddCallbackParameter(std::move(*name), fmt::format("{:.18f}", p.FloatValue()));
        break;
    case Analytics::ValueType::Int:
        event.AddCallbackParameter(std::move(*name), std::to_string(p.IntValue()));
        break;
    }
}

void AdjustWrapper::OnAttributionChanged(const Sdk::AttributionRecord& record) {
    // Each report replaces the whole previous record; passing true keeps the install referrer, so
    // the logged text includes it.
    attribution = AttributionInfo::FromRecord(record, true);
    Runtime().Log().Info(attribution->ToString());
}

// A found SDK is cached, while a failed lookup is repeated on the next call, so an SDK registered
// later is still picked up. Only the error line is limited to one.
Sdk::AttributionSdk* AdjustWrapper::FindSdk() {
    if (sdk == nullptr) {
        sdk = Runtime().GetSystem<Sdk::AttributionSdk>();
    }
    if (sdk == nullptr && !reportedNoSdk) {
        reportedNoSdk = true;
        Runtime().Log().Error("AdjustWrapper: there is no attribution SDK; attribution is off in this run");
    }
    return sdk;
}

// The key provider doubles as the started flag. One report flag serves all operations, so the log
// names only the first one called too early.
bool AdjustWrapper::Started(const char* operation) {
    if (adKeys) {
        return true;
    }
    if (!reportedNotStarted) {
        reportedNotStarted = true;
        Runtime().Log().Error(std::string("AdjustWrapper.") + operation +
                              " was called before ManualStart; skipped");
    }
    return false;
}

} // namespace Quelt::HyperCasual
