#pragma once

#include "analytics/AdKeys.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/sdk/AdSdk.h"
#include "platform/ui/Event.h"

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Engine {
class Button;
}

namespace Quelt::HyperCasual {

class Analytics;
class IAdServiceOwner;

/// Wraps the ad mediation SDK for a banner, interstitial ads and rewarded ads. It initialises the SDK
/// and learns from its configuration whether the device is in China; keeps one interstitial and one
/// rewarded ad loaded with its own timer-driven load and retry scheme (retries after 2, 4, 8, 16, 32,
/// then every 64 seconds, never giving up; offline counts as a failure with a 2-second retry); shows
/// full-screen ads as frame routines that end when the ad is closed; reports ad revenue and the first
/// click per ad to Analytics. While a full-screen ad plays, an emergency next button appears after
/// `emergencyNextButtonWaitTime` seconds, so that an SDK that never reports the close never leaves the
/// player stuck.
///
/// Driven by its owner (the system service): CoStart once, nested in the owner's start routine, then
/// ManualUpdate every frame; the show routines run nested in the owner's routines. The SDK is the
/// runtime's (`GetSystem<Sdk::AdSdk>()`), found by CoStart; its events reach the service on the main
/// thread. The ad unit ids are read from the key provider each time they are needed; an empty id
/// switches that format off. Clocks use the unscaled frame time capped at the engine's maximum frame
/// time. The analytics object and the owner are observed and must outlive the service; the service
/// owns its key provider. It unsubscribes from the SDK when destroyed. Main thread only.
class AdService : public Engine::Component {
public:
    /// Seconds a full-screen ad may play before the emergency next button is shown.
    float emergencyNextButtonWaitTime = 5.f;
    /// Period of the readiness checks of loading ads, in seconds.
    float checkLoadStateInterval = 1.f;
    /// The emergency next button; its scene object is hidden except while an ad has played too long.
    Engine::Ref<Engine::Button> emergencyNextButton;

    /// A full-screen ad is being shown.
    bool Playing() const { return playing; }
    /// The last full-screen ad was shown and closed (or skipped with the emergency button).
    bool LastAdShown() const { return lastAdShown; }
    /// The last rewarded ad granted its reward.
    bool LastRewardedReceived() const { return lastRewardedReceived; }
    /// The ad SDK's country code names China.
    bool IsInChina() const { return isInChina; }
    bool InterstitialReady() const { return interstitialLoadTimer > kThreshold; }
    bool RewardedReady() const { return rewardedLoadTimer > kThreshold; }
    /// The emergency button's scene object is active.
    bool AnyVisible() const;

    /// Stores its arguments, initialises the SDK and ends once the service is ready. The owner and
    /// the analytics object are observed (null switches their calls off, with an error line); the
    /// service takes the key provider (null: every format off).
    Engine::Routine CoStart(IAdServiceOwner* systemService, Analytics* analytics,
                            std::unique_ptr<AdKeys> adKeys);
    /// Per-frame work: load timers, readiness checks, a pending banner hide. Nothing before ready.
    void ManualUpdate();
    /// Shows the interstitial if one is ready; ends when it is closed. `placement` may be none.
    Engine::Routine CoShowInterstitial(std::optional<std::string> placement);
    /// Shows the rewarded ad if one is ready; ends when it is closed. Read LastRewardedReceived and
    /// LastAdShown afterwards.
    Engine::Routine CoShowRewarded();
    /// Asks for a rewarded ad to be loaded soon: unless one is ready or loading, the rewarded load is
    /// due on the next ManualUpdate. Does nothing while the rewarded format is off (empty unit id).
    void LoadRewarded();
    /// Hides the banner at the next ManualUpdate.
    void HideBanner() { bannerDisableRequested = true; }
    void ShowMediationDebugger();
    void ShowCreativeDebugger();

    void OnDestroy() override;

private:
    /// Load timer encoding, against the threshold 1e10: above it Ready, in (0, 1e10) Waiting (seconds
    /// until the next load request), in (-1e10, 0] Loading, at or below -1e10 Idle.
    static constexpr float kThreshold = 1e10f;
    static constexpr float kReadyValue = std::numeric_limits<float>::max();
    static constexpr float kIdleValue = std::numeric_limits<float>::lowest();
    static constexpr float kLoadSoon = 0.001f;

    static bool IsQueued(float timer) { return timer > -kThreshold && timer < kThreshold; }
    static bool IsLoading(float timer) { return timer <= 0.f && timer > -kThreshold; }

    // The ad unit ids, read from the keys once at CoStart (asking the keys every frame would build a
    // new string each time); empty when the format is off.
    const std::string& InterstitialUnitId() const { return interstitialUnitId; }
    const std::string& RewardedUnitId() const { return rewardedUnitId; }
    const std::string& BannerUnitId() const { return bannerUnitId; }
    float FrameDeltaTime() const;

    Engine::Routine CoInitializeMaxSdk();
    void SetupMaxSdkCallbacks();
    /// False (with the reason logged) when the configuration or its country code is missing.
    bool ProcessMaxSdkConfiguration();
    void LoadInterstitialInternal();
    void LoadRewardedInternal();
    bool InterstitialReadyInternal();
    bool RewardedReadyInternal();
    Engine::Routine CoWaitAd();
    void ResetAudioDevice();
    void OnClickEmergencyNextButton();
    void SetEmergencyButtonActive(bool active);
    void OnRevenuePaid(const std::string& placement, const Sdk::AdInfo& info);
    void OnClicked(const std::string& placement);

    void OnBannerRevenuePaid(const std::string& adUnitId, const Sdk::AdInfo& info);
    void OnBannerClicked(const std::string& adUnitId, const Sdk::AdInfo& info);
    void OnFirstBannerLoaded(const std::string& adUnitId, const Sdk::AdInfo& info);
    void OnInterstitialDisplayFailed(const std::string& adUnitId, const Sdk::AdErrorInfo& error,
                                     const Sdk::AdInfo& info);
    void OnInterstitialHidden(const std::string& adUnitId, const Sdk::AdInfo& info);
    void OnInterstitialRevenuePaid(const std::string& adUnitId, const Sdk::AdInfo& info);
    void OnInterstitialLoadFailed(const std::string& adUnitId, const Sdk::AdErrorInfo& error);
    void OnInterstitialClicked(const std::string& adUnitId, const Sdk::AdInfo& info);
    void OnRewardedDisplayFailed(const std::string& adUnitId, const Sdk::AdErrorInfo& error,
                                 const Sdk::AdInfo& info);
    void OnRewardedHidden(const std::string& adUnitId, const Sdk::AdInfo& info);
    void OnRewardedRevenuePaid(const std::string& adUnitId, const Sdk::AdInfo& info);
    void OnRewardedReceived(const std::string& adUnitId, const Sdk::AdReward& reward,
                            const Sdk::AdInfo& info);
    void OnRewardedLoadFailed(const std::string& adUnitId, const Sdk::AdErrorInfo& error);
    void OnRewardedClicked(const std::string& adUnitId, const Sdk::AdInfo& info);

    /// Subscribes a handler to an SDK event and remembers how to unsubscribe it.
    template <class... Args>
    Engine::ListenerId Subscribe(Engine::Event<Args...>& event, void (AdService::*handler)(Args...));
    /// The analytics object, or null (reported once).
    Analytics* AnalyticsOrNull();

    bool playing = false;
    bool lastAdShown = false;
    bool lastRewardedReceived = false;
    bool isInChina = false;
    IAdServiceOwner* systemService = nullptr;
    Analytics* analytics = nullptr;
    std::unique_ptr<AdKeys> adKeys;
    std::string interstitialUnitId;
    std::string rewardedUnitId;
    std::string bannerUnitId;
    bool ready = false;
    std::int32_t interstitialLoadFailCount = 0;
    std::int32_t rewardedLoadFailCount = 0;
    float interstitialLoadTimer = 0.f;
    float rewardedLoadTimer = 0.f;
    float loadStateCheckTimer = 0.f;
    bool bannerDisableRequested = false;
    bool currentBannerClicked = false;
    bool currentFullScreenAdClicked = false;
    bool showingRewarded = false; // which format the ad on screen is, for the emergency button

    Sdk::AdSdk* sdk = nullptr;
    std::vector<std::function<void()>> unsubscribers;
    Engine::ListenerId firstBannerLoadedListener = Engine::kNoListener;
    Engine::ListenerId emergencyListener = Engine::kNoListener;
    bool reportedNoAnalytics = false;
};

} // namespace Quelt::HyperCasual
