#pragma once

#include "analytics/AdKeys.h"
#include "analytics/Analytics.h"
#include "analytics/AttributionInfo.h"
#include "analytics/Decimal.h"
#include "platform/core/Component.h"

#include <memory>
#include <optional>
#include <string>

namespace Sdk {
class AttributionSdk;
struct AttributionEvent;
struct AttributionRecord;
} // namespace Sdk

namespace Quelt::HyperCasual {

/// The component that wraps the attribution SDK: it starts the SDK with the game's app token, sends
/// the token events (start of run, engagement heartbeat, level start, level end, level loop), reports
/// ad revenue and purchase revenue, asks for the tracking-consent status again, and keeps the install
/// attribution the SDK reports. Tokens come from the game's key provider (`AdKeys`); an empty token
/// switches its event off (the purchase event is sent even then).
///
/// It sits at the root of the CPI test kit's object; the kit starts it and drives ManualUpdate while
/// it holds it, then the system service takes it over. The SDK is the runtime's
/// (`GetSystem<Sdk::AttributionSdk>()`), found at ManualStart. Calls that need ManualStart before it
/// has run are skipped with one error line. Main thread only.
class AdjustWrapper : public Engine::Component {
public:
    /// The install attribution as the SDK reported it.
    using AttributionInfo = Quelt::AttributionInfo;

    /// Seconds of game time between two engagement events.
    float engagementEventInterval = 30.f;

    /// The last attribution the SDK reported; empty until then.
    const std::optional<AttributionInfo>& Attribution() const { return attribution; }

    /// Creates the key provider, starts the SDK, sends the start-of-run event.
    void ManualStart();
    /// Advances the engagement timer by the frame's game time; sends the engagement event when it
    /// reaches the interval (at most one per frame; the excess is carried).
    void ManualUpdate();
    void OnLevelStart();
    /// The level-end event, then the level-loop event when `justLooped`.
    void OnLevelEnd(bool justLooped);
    /// Ad revenue of one impression, in US dollars, from the ad mediation SDK.
    void SendMaxRevenueEvent(double revenue, std::optional<std::string> networkName,
                             std::optional<std::string> adUnitId, std::optional<std::string> placement);
    /// A purchase: the purchase token's event (even when the token is empty) with the revenue.
    void SendPurchaseEvent(Decimal revenue, std::optional<std::string> currencyCode);
    /// Asks the SDK to read the tracking-consent status again, and logs that it did.
    void CheckNewAttStatus();
    /// The same re-read once the ad SDK has started, without a log line.
    void OnMaxSdkInitialized();
    /// Analytics hands every event here; the attribution SDK does not take them.
    void SendEvent(const Analytics::Event& data);
    /// Analytics hands the user properties here; the attribution SDK does not take them.
    void SendUserProperty(const Analytics::UserProperty& data);

private:
    void SendEvent(const std::optional<std::string>& token);
    void SendEvent(const Sdk::AttributionEvent& event);
    /// Turns an analytics parameter into a callback parameter of an SDK event.
    static void AddParameter(Sdk::AttributionEvent& event, const Analytics::Param& p);
    void OnAttributionChanged(const Sdk::AttributionRecord& record);
    /// True when ManualStart has run; otherwise logs (once) that `operation` needs it.
    bool Started(const char* operation);
    /// The runtime's attribution SDK, or null (reported once).
    Sdk::AttributionSdk* FindSdk();

    std::optional<AttributionInfo> attribution;
    std::unique_ptr<AdKeys> adKeys;
    float time = 0.f;
    Sdk::AttributionSdk* sdk = nullptr;
    bool reportedNotStarted = false;
    bool reportedNoSdk = false;
};

} // namespace Quelt::HyperCasual
