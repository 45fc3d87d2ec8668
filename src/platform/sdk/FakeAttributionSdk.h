#pragma once

#include "platform/sdk/AttributionSdk.h"

#include <vector>

namespace Sdk {

/// A scriptable attribution SDK for tests: it records every call, and the test delivers the
/// attribution itself with DeliverAttribution (on the test's thread, which plays the main thread).
/// Add it with `AddSystem<Sdk::FakeAttributionSdk>()` so that the game finds it like the real one.
class FakeAttributionSdk final : public AttributionSdk {
public:
    void Start(AttributionConfig config) override { starts.push_back(std::move(config)); }
    void TrackEvent(const AttributionEvent& event) override { events.push_back(event); }
    void TrackAdRevenue(const AdRevenueRecord& adRevenue) override { adRevenues.push_back(adRevenue); }
    void CheckForNewAttStatus() override { ++attStatusChecks; }

    /// Calls the attribution callback of the last start; false when there was no start with one.
    bool DeliverAttribution(const AttributionRecord& record) {
        if (starts.empty() || !starts.back().attributionChanged) {
            return false;
        }
        starts.back().attributionChanged(record);
        return true;
    }

    std::vector<AttributionConfig> starts;
    std::vector<AttributionEvent> events;
    std::vector<AdRevenueRecord> adRevenues;
    int attStatusChecks = 0;
};

} // namespace Sdk
