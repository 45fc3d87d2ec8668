/*
 * Starts the attribution SDK once and sends it events named by the tokens of the game's AdKeys.
 * StartKit is the single way in: Start and the event methods call it, and its state check makes
 * repeated calls harmless. It also creates `adKeys`, so code that reads a token has to run after
 * it. Events pass through SendAdjustEvent, which drops those without a token or an SDK.
 * Attribution data comes back through the callback given to the SDK.
 */
#include "ads/ScalabilityAdWrapper.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/sdk/AttributionSdk.h"

#include <fmt/format.h>

namespace Quelt {

std::string ScalabilityAdWrapper::AttributionInfo::ToString() const {
    std::string text = "[AttributeionInfo]\n";
    // An absent value still gets its line, with nothing after the colon.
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
    // Formatted first because the helper takes text: 1.5 gives "CostAmount: 1.5".
    line("CostAmount", fmt::format("{}", CostAmount.value_or(0.0)));
    line("CostCurrency", CostCurrency);
    return text;
}

void ScalabilityAdWrapper::Start() {
    StartKit();
}

void ScalabilityAdWrapper::StartKit() {
    if (state != State::NotStarted) {
        return;
    }
    // Must change before the session event below: SendAdjustEvent calls StartKit again, and that
    // inner call has to return at the check above instead of recursing.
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
        // The callback holds a Ref and looks the component up on each call, so a report that comes
        // after the component is gone is ignored.
        config.attributionChanged =
            [self = Engine::Ref<ScalabilityAdWrapper>(this)](const Sdk::AttributionRecord& record) {
                if (ScalabilityAdWrapper* wrapper = self.Get()) {
                    wrapper->OnAttributionChanged(record);
                }
            };
        sdk->Start(std::move(config));
    }
    SendAdjustEvent(adKeys->AdjustSessionStartEventToken());
    // Reached without an SDK too, so this state says that start-up has run, not that events go
    // out.
    state = State::SdkInitialized;
}

void ScalabilityAdWrapper::SendAdjustEvent(const std::optional<std::string>& token) {
    StartKit();
    if (!token || token->empty() || sdk == nullptr) {
        return;
    }
    sdk->TrackEvent(Sdk::AttributionEvent(token));
}

void ScalabilityAdWrapper::Update() {
    // No keys means the kit has not started, and time before that does not count towards the
    // interval.
    if (!adKeys) {
        return;
    }
    time += Runtime().Time().DeltaTime();
    if (time >= engagementEventInterval) {
        SendAdjustEvent(adKeys->AdjustEngagementEventToken());
        // Subtracting keeps the remainder: with an interval of 30, a time of 30.5 sends and leaves
        // 0.5. One event goes out per frame at most, so after a 65-second frame 35 remain and the
        // next frame sends again.
        time -= engagementEventInterval;
    }
}

void ScalabilityAdWrapper::OnLevelStart() {
    // Needed before the next line, which dereferences `adKeys` before SendAdjustEvent could start
    // the kit.
    StartKit();
    SendAdjustEvent(adKeys->AdjustLevelStartEventToken());
}

void ScalabilityAdWrapper::OnLevelEnd(bool justLooped) {
    StartKit();
    SendAdjustEvent(adKeys->AdjustLevelEndEventToken());
    if (justLooped) {
        SendAdjustEvent(adKeys->AdjustLevelLoopEventToken());
    }
}

void ScalabilityAdWrapper::OnAttributionChanged(const Sdk::AttributionRecord& record) {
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
    attribution = std::move(info);
    Runtime().Log().Info(attribution->ToString());
}

} // namespace Quelt
