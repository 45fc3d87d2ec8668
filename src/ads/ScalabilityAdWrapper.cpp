/*
 * Starts the attribution SDK once and sends it session, level and periodic engagement events.
 * Every public entry that needs the keys goes through StartKit first, so a level hook may run
 * before Start. Without an SDK the start still completes and events are dropped in
 * SendAdjustEvent.
 */
#include "ads/ScalabilityAdWrapper.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/sdk/AttributionSdk.h"

#include <fmt/format.h>

namespace Quelt {

void ScalabilityAdWrapper::Start() {
    StartKit();
}

void ScalabilityAdWrapper::StartKit() {
    if (state != State::NotStarted) {
        return;
    }
    // Leaves NotStarted before the session event below, because SendAdjustEvent calls StartKit
    // again and would otherwise recurse without end.
    state = State::SdkInitializing;
    adKeys = AdKeys::Instantiate(Runtime().Log());
    sdk = Runtime().GetSystem<Sdk::AttributionSdk>();
    if (sdk == nullptr) {
        Runtime().Log().Error(
            "ScalabilityAdWrapper: there is no attribution SDK; attribution is off in this run");
    } else {
        Sdk::AttributionConfig config;
        config.appToken = adKeys->AdjustAppToken();
        config.environment = Sdk::AttributionEnvironment::Production;
        config.needsCost = true;
        config.callbackObjectName = SceneObject().Name();
        config.attributionChanged =
            [self = Engine::Ref<ScalabilityAdWrapper>(this)](const Sdk::AttributionRecord& record) {
                if (ScalabilityAdWrapper* wrapper = self.Get()) {
                    wrapper->OnAttributionChanged(record);
                }
            };
        sdk->Start(std::move(config));
    }
    SendAdjustEvent(adKeys->AdjustSessionStartEventToken());
    state = State::SdkInitialized;
}

void ScalabilityAdWrapper::SendAdjustEvent(const std::optional<std::string>& token) {
    StartKit();
    // A missing or empty token switches off just that event.
    if (!token || token->empty() || sdk == nullptr) {
        return;
    }
    sdk->TrackEvent(Sdk::AttributionEvent(token));
}

void ScalabilityAdWrapper::Update() {
    // The keys exist only once StartKit has run, so no engagement time is counted before that.
    if (!adKeys) {
        return;
    }
    time += Runtime().Time().DeltaTime();
    if (time >= engagementEventInterval) {
        SendAdjustEvent(adKeys->AdjustEngagementEventToken());
        // Subtracting keeps the overshoot, so the period does not drift: with an interval of 10, a
        // time of 10.02 leaves 0.02. At most one event goes out per frame.
        time -= engagementEventInterval;
    }
}

void ScalabilityAdWrapper::OnLevelStart() {
    StartKit();
    SendAdjustEvent(adKeys->AdjustLevelStartEventToken());
}

void ScalabilityAdWrapper::OnLevelEnd(bool justLooped) {
    StartKit();
    SendAdjustEvent(adKeys->AdjustLevelEndEventToken());
    // A looping level end sends two events, the level end first and then the loop.
    if (justLooped) {
        SendAdjustEvent(adKeys->AdjustLevelLoopEventToken());
    }
}

void ScalabilityAdWrapper::OnAttributionChanged(const Sdk::AttributionRecord& record) {
    attribution = AttributionInfo::FromRecord(record, false);
    Runtime().Log().Info(attribution->ToString());
}

} // namespace Quelt
