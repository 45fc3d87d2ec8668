#pragma once

#include "analytics/AdKeys.h"
#include "analytics/AttributionInfo.h"
#include "platform/core/Component.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Sdk {
class AttributionSdk;
struct AttributionRecord;
} // namespace Sdk

namespace Quelt {

/// An attribution-only kit: a component that starts the attribution SDK by itself (as the attribution
/// wrapper does) and sends the start-of-run, engagement and level events with the tokens of the game's
/// key provider, without analytics, ads or the system service. It starts when it first runs, or on
/// demand from its public operations.
///
/// Brought into the scene by ScalabilityAdWrapperLauncher from the template
/// "Quelt/HyperCasual/Prefabs/ScalabilityAdWrapper"; it sits at the scene root for the whole run.
/// The SDK is the runtime's (`GetSystem<Sdk::AttributionSdk>()`); without one it logs an error once
/// and sends nothing. Main thread only.
class ScalabilityAdWrapper : public Engine::Component {
public:
    enum class State : std::int32_t { NotStarted = 0, SdkInitializing = 1, SdkInitialized = 2, Error = 3 };

    /// The install attribution as the SDK reported it, without the install referrer.
    using AttributionInfo = Quelt::AttributionInfo;

    /// Seconds of game time between two engagement events.
    float engagementEventInterval = 30.f;

    /// The last attribution reported; empty until then.
    const std::optional<AttributionInfo>& Attribution() const { return attribution; }
    State KitState() const { return state; }

    /// Tracks an SDK event with `token` (starting the kit first if needed); an empty token sends nothing.
    void SendAdjustEvent(const std::optional<std::string>& token);
    void OnLevelStart();
    /// The level-end event, then the level-loop event when `justLooped`.
    void OnLevelEnd(bool justLooped);
    /// The SDK's attribution callback: keeps the record and logs its text.
    void OnAttributionChanged(const Sdk::AttributionRecord& record);

    void Start() override;
    void Update() override;

private:
    void StartKit();

    std::optional<AttributionInfo> attribution;
    State state = State::NotStarted;
    std::unique_ptr<AdKeys> adKeys;
    float time = 0.f;
    Sdk::AttributionSdk* sdk = nullptr;
};

} // namespace Quelt
