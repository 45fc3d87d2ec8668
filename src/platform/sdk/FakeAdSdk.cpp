/*
 * Logs the commands it is given in one list and answers queries from state the test sets, so no ad
 * is really loaded or shown. A load request only raises a counter; the unit becomes ready through
 * SetReady, and a show takes that away again. Readiness and load counts are keyed by format and
 * unit id together, so an interstitial and a rewarded ad can share an id without mixing.
 */
#include "platform/sdk/FakeAdSdk.h"

namespace Sdk {

void FakeAdSdk::SetReady(AdFormat format, const std::string& adUnitId, bool isReady) {
    if (isReady) {
        ready.insert({format, adUnitId});
    } else {
        ready.erase({format, adUnitId});
    }
}

AdInfo FakeAdSdk::Info(AdFormat format, const std::string& adUnitId, double revenue, std::string networkName,
                       std::string placement) {
    AdInfo info;
    info.adUnitIdentifier = adUnitId;
    info.format = format;
    info.networkName = std::move(networkName);
    info.networkPlacement = "fake-placement";
    info.placement = std::move(placement);
    info.creativeIdentifier = "fake-creative";
    info.revenue = revenue;
    info.revenuePrecision = "exact";
    return info;
}

int FakeAdSdk::CallCount(std::string_view name) const {
    int count = 0;
    for (const Call& call : calls) {
        count += call.name == name ? 1 : 0;
    }
    return count;
}

int FakeAdSdk::LoadCount(AdFormat format, const std::string& adUnitId) const {
    const auto found = loads.find({format, adUnitId});
    // Looked up with find because operator[] would not compile in a const method; a unit never
    // requested counts as 0.
    return found == loads.end() ? 0 : found->second;
}

// Searches from the newest entry back. The pointer refers into the call log, so the next recorded
// call may reallocate the vector and invalidate it.
const FakeAdSdk::Call* FakeAdSdk::LastCall(std::string_view name) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
        if (it->name == name) {
            return &*it;
        }
    }
    return nullptr;
}

Engine::Result<void> FakeAdSdk::Initialize() {
    // Recorded before the outcome is known, so a failed attempt counts too. Success does not make
    // IsInitialized true; that takes CompleteInitialization.
    Record("Initialize", {});
    if (initializeError) {
        return Engine::Error{*initializeError};
    }
    return {};
}

Engine::Result<AdSdkConfiguration> FakeAdSdk::Configuration() const {
    if (!initialized) {
        return Engine::Error{"the fake ad SDK is not initialised"};
    }
    if (!configuration) {
        return Engine::Error{"the fake ad SDK has no configuration"};
    }
    return *configuration;
}

void FakeAdSdk::CreateBanner(const std::string& adUnitId, BannerPosition position) {
    Record("CreateBanner", adUnitId);
    bannerPosition = position;
}

void FakeAdSdk::SetBannerBackgroundColor(const std::string& adUnitId, const Engine::Color& color) {
    Record("SetBannerBackgroundColor", adUnitId);
    bannerBackgroundColor = color;
}

void FakeAdSdk::LoadInterstitial(const std::string& adUnitId) {
    Record("LoadInterstitial", adUnitId);
    ++loads[{AdFormat::Interstitial, adUnitId}];
}

bool FakeAdSdk::IsInterstitialReady(const std::string& adUnitId) const {
    // The string_view key relies on the set's transparent comparison; a plain std::less would need
    // a std::string copy for each query.
    return ready.contains(std::pair<AdFormat, std::string_view>{AdFormat::Interstitial, adUnitId});
}

void FakeAdSdk::ShowInterstitial(const std::string& adUnitId, const std::optional<std::string>& placement,
                                 const std::optional<std::string>& customData) {
    (void)customData;
    Record("ShowInterstitial", adUnitId, placement);
    // Erasing a unit that is not ready does nothing, so such a show is still recorded and raises
    // no error.
    ready.erase({AdFormat::Interstitial, adUnitId});
}

void FakeAdSdk::LoadRewardedAd(const std::string& adUnitId) {
    Record("LoadRewardedAd", adUnitId);
    ++loads[{AdFormat::Rewarded, adUnitId}];
}

bool FakeAdSdk::IsRewardedAdReady(const std::string& adUnitId) const {
    return ready.contains(std::pair<AdFormat, std::string_view>{AdFormat::Rewarded, adUnitId});
}

void FakeAdSdk::ShowRewardedAd(const std::string& adUnitId, const std::optional<std::string>& placement,
                               const std::optional<std::string>& customData) {
    (void)customData;
    Record("ShowRewardedAd", adUnitId, placement);
    ready.erase({AdFormat::Rewarded, adUnitId});
}

} // namespace Sdk
