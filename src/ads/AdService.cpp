/*
 * Runs banner, interstitial and rewarded ads through an ad SDK and reports clicks, revenue and
 * display failures to analytics. CoStart reads the unit ids, waits for the SDK and subscribes
 * handlers for the formats whose id is not empty; until it finishes, ManualUpdate does nothing.
 * Each full-screen format has one float timer that is both countdown and state: ManualUpdate runs
 * it down to a load, and the failure, ready and close paths write its next value. The show
 * coroutines set `playing` and wait until an SDK handler or the emergency button clears it.
 * OnDestroy undoes the subscriptions.
 */
#include "ads/AdService.h"

#include "ads/IAdServiceOwner.h"
#include "analytics/Analytics.h"
#include "platform/audio/AudioSettings.h"
#include "platform/core/AsciiCase.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Button.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <string_view>

namespace Quelt::HyperCasual {

namespace {

// A key that is not set (null) and one set to an empty string both become an empty id, which the
// rest of the class reads as "format off".
std::string UnitId(const std::optional<std::string>& id) {
    return id.value_or(std::string());
}

/// The retry delay after `failures` failed loads in a row: 2, 4, 8, 16, 32, then 64 seconds.
float BackOffSeconds(std::int32_t failures) {
    // Computes 2 to the power of `failures`, with the exponent capped at 6. The failure handlers
    // increment their count before calling, so the first failure gives 2 s, not 1 s.
    return std::ldexp(1.f, std::min(failures, 6));
}

std::optional<std::string> OrNone(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

} // namespace

// Connects a member function to an SDK event and queues the matching removal for OnDestroy. The
// removal holds the event by reference, so the event must still exist when OnDestroy runs; the
// listener holds `this`, so the service must not be destroyed before that. The id is returned for
// handlers that remove themselves earlier.
template <class... Args>
Engine::ListenerId AdService::Subscribe(Engine::Event<Args...>& event, void (AdService::*handler)(Args...)) {
    const Engine::ListenerId id =
        event.AddListener([this, handler](Args... args) { (this->*handler)(args...); });
    unsubscribers.push_back([&event, id] { event.RemoveListener(id); });
    return id;
}

bool AdService::AnyVisible() const {
    const Engine::Button* button = emergencyNextButton.Get();
    return button != nullptr && button->SceneObject().ActiveSelf();
}

// Caps the unscaled frame time, so one long stall cannot use up a whole countdown: with a maximum
// of 0.1 s, a 3 s stall counts as 0.1 s.
float AdService::FrameDeltaTime() const {
    const Engine::Time& time = Runtime().Time();
    return std::min(time.UnscaledDeltaTime(), time.MaximumDeltaTime());
}

// Analytics is optional: callers skip their report on null, and the flag keeps the log to one
// error instead of one per ad event.
Analytics* AdService::AnalyticsOrNull() {
    if (analytics == nullptr && !reportedNoAnalytics) {
        reportedNoAnalytics = true;
        Runtime().Log().Error("AdService: no Analytics was given to CoStart; ad events are not reported");
    }
    return analytics;
}

// Start-up.

Engine::Routine AdService::CoStart(IAdServiceOwner* owner, Analytics* analyticsObject,
                                   std::unique_ptr<AdKeys> keys) {
    systemService = owner;
    analytics = analyticsObject;
    adKeys = std::move(keys);
    // The ids are read before the SDK starts because SetupMaxSdkCallbacks decides from them which
    // formats to subscribe. Without a key provider all three stay empty and no format is used.
    interstitialUnitId = adKeys ? UnitId(adKeys->MaxInterstitialAdUnitId()) : std::string();
    rewardedUnitId = adKeys ? UnitId(adKeys->MaxRewardedAdUnitId()) : std::string();
    bannerUnitId = adKeys ? UnitId(adKeys->MaxBannerAdUnitId()) : std::string();
    loadStateCheckTimer = checkLoadStateInterval;
    rewardedLoadTimer = kIdleValue;

    if (Engine::Button* button = emergencyNextButton.Get()) {
        // This listener is not put in `unsubscribers`: the button can be gone by teardown, so
        // OnDestroy looks it up again before removing the listener.
        emergencyListener = button->OnClick().AddListener([this] { OnClickEmergencyNextButton(); });
    }
    SetEmergencyButtonActive(false);

    co_await CoInitializeMaxSdk();
    // Reached after a failed initialisation too, since CoInitializeMaxSdk logs its errors and
    // returns normally. Code that runs once `ready` is set must therefore still cope with a null
    // `sdk`.
    ready = true;
}

Engine::Routine AdService::CoInitializeMaxSdk() {
    Engine::Log& log = Runtime().Log();
    sdk = Runtime().GetSystem<Sdk::AdSdk>();
    if (sdk == nullptr) {
        log.Error("AdService: the runtime has no ad SDK; no ad is loaded or shown");
        co_return;
    }
    try {
        if (auto started = sdk->Initialize(); !started) {
            log.Error("AdService: the ad SDK could not be initialised: " + started.ErrorMessage());
            co_return;
        }
    } catch (...) {
        log.Exception(std::current_exception());
        co_return;
    }
    // There is no time limit here: `ready` stays false, and ManualUpdate idle, for as long as the
    // SDK does not report itself initialised.
    while (!sdk->IsInitialized()) {
        co_await Engine::NextFrame{};
    }
    try {
        SetupMaxSdkCallbacks();
        // The handlers are already subscribed at this point, so an unreadable configuration skips
        // only the tracking-consent check below; ads still load.
        if (!ProcessMaxSdkConfiguration()) {
            co_return;
        }
        if (systemService != nullptr) {
            systemService->CheckAdjustNewAttStatus();
        } else {
            log.Error("AdService: no owner was given to CoStart; the tracking-consent status is not re-read");
        }
    } catch (...) {
        log.Exception(std::current_exception());
    }
}

void AdService::SetupMaxSdkCallbacks() {
    if (const std::string& banner = BannerUnitId(); !banner.empty()) {
        Sdk::AdFormatEvents& events = sdk->BannerEvents();
        Subscribe(events.revenuePaid, &AdService::OnBannerRevenuePaid);
        Subscribe(events.clicked, &AdService::OnBannerClicked);
        // Subscribed before CreateBanner, so that the first load cannot be reported before anyone
        // listens; that event is what makes the banner appear.
        firstBannerLoadedListener = Subscribe(events.loaded, &AdService::OnFirstBannerLoaded);
        sdk->CreateBanner(banner, Sdk::BannerPosition::BottomCenter);
        sdk->SetBannerBackgroundColor(banner, {0.75f, 0.75f, 0.75f, 0.75f});
    }
    if (!InterstitialUnitId().empty()) {
        Sdk::AdFormatEvents& events = sdk->InterstitialEvents();
        Subscribe(events.displayFailed, &AdService::OnInterstitialDisplayFailed);
        Subscribe(events.hidden, &AdService::OnInterstitialHidden);
        Subscribe(events.revenuePaid, &AdService::OnInterstitialRevenuePaid);
        Subscribe(events.loadFailed, &AdService::OnInterstitialLoadFailed);
        Subscribe(events.clicked, &AdService::OnInterstitialClicked);
        // Only queues the first load. The request itself is made by ManualUpdate, once `ready` is
        // set and the countdown has run out.
        interstitialLoadTimer = kLoadSoon;
    }
    if (!RewardedUnitId().empty()) {
        Sdk::AdFormatEvents& events = sdk->RewardedEvents();
        Subscribe(events.displayFailed, &AdService::OnRewardedDisplayFailed);
        Subscribe(events.hidden, &AdService::OnRewardedHidden);
        Subscribe(events.revenuePaid, &AdService::OnRewardedRevenuePaid);
        Subscribe(events.receivedReward, &AdService::OnRewardedReceived);
        Subscribe(events.loadFailed, &AdService::OnRewardedLoadFailed);
        Subscribe(events.clicked, &AdService::OnRewardedClicked);
        // The rewarded timer stays Idle: rewarded ads load only after LoadRewarded.
    }
}

bool AdService::ProcessMaxSdkConfiguration() {
    const auto configuration = sdk->Configuration();
    if (!configuration) {
        Runtime().Log().Error("AdService: the ad SDK's configuration cannot be read: " +
                              configuration.ErrorMessage());
        return false;
    }
    if (!configuration->countryCode) {
        Runtime().Log().Error("AdService: the ad SDK's configuration has no country code");
        return false;
    }
    const std::string country = Engine::AsciiUpper(*configuration->countryCode);
    // All three searches are needed, as none of the strings contains another: "CHN" and "CHINA"
    // have no "CN" in them. Upper-casing first lets "cn" match as well.
    isInChina = country.find("CN") != std::string::npos || country.find("CHN") != std::string::npos ||
                country.find("CHINA") != std::string::npos;
    return true;
}

// The frame.

void AdService::ManualUpdate() {
    if (!ready) {
        return;
    }
    const float dt = FrameDeltaTime();
    // One format counts down per frame; the interstitial waits while a rewarded ad is queued.
    if (IsQueued(rewardedLoadTimer)) {
        if (rewardedLoadTimer > 0.f) {
            rewardedLoadTimer -= dt;
            if (rewardedLoadTimer <= 0.f) {
                LoadRewardedInternal();
            }
        }
    } else if (interstitialLoadTimer > 0.f && interstitialLoadTimer < kThreshold) {
        interstitialLoadTimer -= dt;
        if (interstitialLoadTimer <= 0.f) {
            LoadInterstitialInternal();
        }
    }

    // No loaded event is subscribed for the full-screen formats; a finished load is noticed by
    // this poll, which asks the SDK and moves the timer to kReadyValue.
    loadStateCheckTimer -= dt;
    if (loadStateCheckTimer <= 0.f) {
        if (IsLoading(rewardedLoadTimer)) {
            RewardedReadyInternal();
        }
        if (IsLoading(interstitialLoadTimer)) {
            InterstitialReadyInternal();
        }
        loadStateCheckTimer = checkLoadStateInterval;
    }

    // The request stays pending while there is no banner id, and is dropped after one attempt
    // otherwise, even if no SDK was found.
    if (bannerDisableRequested) {
        if (const std::string& banner = BannerUnitId(); !banner.empty()) {
            if (sdk != nullptr) {
                sdk->HideBanner(banner);
            }
            bannerDisableRequested = false;
        }
    }
}

void AdService::LoadRewarded() {
    if (RewardedUnitId().empty()) {
        return; // the format is off; a queued load would only freeze the interstitial countdown
    }
    if (RewardedReady() || IsLoading(rewardedLoadTimer)) {
        return;
    }
    // Replaces whatever wait was left but keeps the failure count, so after three failed loads in
    // a row a fourth one while online still backs off 16 s.
    rewardedLoadTimer = kLoadSoon;
}

// Loading.

void AdService::LoadInterstitialInternal() {
    if (Runtime().Application().InternetReachability() == Engine::NetworkReachability::NotReachable) {
        // Being offline is not held against the ad unit: the count goes to 0 and the handler
        // raises it to 1, so each offline attempt is followed by a 2 s wait, however long the
        // connection is missing.
        interstitialLoadFailCount = 0;
        OnInterstitialLoadFailed(InterstitialUnitId(),
                                 {Sdk::AdErrorCode::NoNetwork, "the device is offline"});
        return;
    }
    if (sdk != nullptr) {
        sdk->LoadInterstitial(InterstitialUnitId());
    }
    // At 0 the countdown stands still, so the load is not requested again each frame; a failure or
    // a successful ready check writes the next value.
    interstitialLoadTimer = 0.f;
}

void AdService::LoadRewardedInternal() {
    if (Runtime().Application().InternetReachability() == Engine::NetworkReachability::NotReachable) {
        rewardedLoadFailCount = 0;
        OnRewardedLoadFailed(RewardedUnitId(), {Sdk::AdErrorCode::NoNetwork, "the device is offline"});
        return;
    }
    if (sdk != nullptr) {
        sdk->LoadRewardedAd(RewardedUnitId());
    }
    rewardedLoadTimer = 0.f;
    Runtime().Log().Info("LoadRewarded");
}

bool AdService::InterstitialReadyInternal() {
    const std::string& id = InterstitialUnitId();
    if (id.empty() || sdk == nullptr || !sdk->IsInterstitialReady(id)) {
        return false;
    }
    // A successful load ends the run of failures: after four in a row (16 s) the next failure
    // waits 2 s again, not 32 s.
    interstitialLoadFailCount = 0;
    interstitialLoadTimer = kReadyValue;
    return true;
}

bool AdService::RewardedReadyInternal() {
    const std::string& id = RewardedUnitId();
    if (id.empty() || sdk == nullptr || !sdk->IsRewardedAdReady(id)) {
        return false;
    }
    rewardedLoadFailCount = 0;
    rewardedLoadTimer = kReadyValue;
    return true;
}

// Called by the SDK event and directly by LoadInterstitialInternal when offline. Writing the delay
// into the timer is what schedules the retry, as ManualUpdate counts it down like a first load.
void AdService::OnInterstitialLoadFailed(const std::string& adUnitId, const Sdk::AdErrorInfo& error) {
    (void)adUnitId;
    (void)error;
    ++interstitialLoadFailCount;
    interstitialLoadTimer = BackOffSeconds(interstitialLoadFailCount);
    Runtime().Log().Info(
        fmt::format("Interstitial Load Failed: {} t={}", interstitialLoadFailCount, interstitialLoadTimer));
}

void AdService::OnRewardedLoadFailed(const std::string& adUnitId, const Sdk::AdErrorInfo& error) {
    (void)adUnitId;
    (void)error;
    ++rewardedLoadFailCount;
    rewardedLoadTimer = BackOffSeconds(rewardedLoadFailCount);
    Runtime().Log().Info(
        fmt::format("Rewarded Load Failed: {} t={}", rewardedLoadFailCount, rewardedLoadTimer));
}

// Showing.

Engine::Routine AdService::CoShowInterstitial(std::optional<std::string> placement) {
    // A second call during an ad returns at once and leaves the flags and the button to the call
    // that is already waiting.
    if (playing) {
        co_return;
    }
    playing = false;
    // Cleared before the checks below, so a caller that looks at it after an early return does not
    // see the result of the previous ad.
    lastAdShown = false;
    const std::string& id = InterstitialUnitId();
    if (id.empty()) {
        SetEmergencyButtonActive(false);
        co_return;
    }
    if (!InterstitialReady()) {
        if (Analytics* events = AnalyticsOrNull()) {
            events->AddEvent(std::optional<std::string>("qe_interstitial_not_ready"), {});
        }
        SetEmergencyButtonActive(false);
        co_return;
    }
    // The flags are set before the SDK call: if a close or failure handler ran inside it, setting
    // `playing` afterwards would undo the handler's false and CoWaitAd would wait on.
    playing = true;
    showingRewarded = false;
    currentFullScreenAdClicked = false;
    sdk->ShowInterstitial(id, placement, std::nullopt);
    co_await CoWaitAd();
    SetEmergencyButtonActive(false);
}

Engine::Routine AdService::CoShowRewarded() {
    if (playing) {
        co_return;
    }
    playing = false;
    lastAdShown = false;
    // Belongs to the ad about to be shown. Left over from an earlier ad, it would make the close
    // handler go idle instead of loading a replacement for an unrewarded one.
    lastRewardedReceived = false;
    const std::string& id = RewardedUnitId();
    if (id.empty() || !RewardedReady()) {
        SetEmergencyButtonActive(false);
        co_return;
    }
    playing = true;
    showingRewarded = true;
    currentFullScreenAdClicked = false;
    sdk->ShowRewardedAd(id, std::nullopt, std::nullopt);
    co_await CoWaitAd();
    SetEmergencyButtonActive(false);
}

// Suspends the show coroutine frame by frame until `playing` is false. Past
// emergencyNextButtonWaitTime it offers the emergency button as a way out, should the SDK never
// report the close. The audio reset follows however the wait ended, a failed display included.
Engine::Routine AdService::CoWaitAd() {
    float elapsed = 0.f;
    while (playing) {
        elapsed += FrameDeltaTime();
        if (elapsed >= emergencyNextButtonWaitTime) {
            SetEmergencyButtonActive(true);
        }
        co_await Engine::NextFrame{};
    }
    ResetAudioDevice();
}

void AdService::ResetAudioDevice() {
    Engine::Runtime& runtime = Runtime();
    // Reapplies the configuration now in use, so the output is restarted without changing any
    // setting. A failure is only logged and the game goes on.
    const Engine::AudioConfiguration configuration = Engine::AudioSettings::GetConfiguration(runtime);
    if (auto reset = Engine::AudioSettings::Reset(runtime, configuration); !reset) {
        runtime.Log().Error("AdService: the audio output could not be reset after the ad: " +
                            reset.ErrorMessage());
    }
}

void AdService::SetEmergencyButtonActive(bool active) {
    if (Engine::Button* button = emergencyNextButton.Get()) {
        button->SceneObject().SetActive(active);
    }
}

void AdService::OnClickEmergencyNextButton() {
    SetEmergencyButtonActive(false);
    // The ad may have ended by itself before the click arrived; its handler has then set the
    // timer, which must not be overwritten.
    if (!playing) {
        return;
    }
    // As the close handler of the ad on screen would: the used ad is gone, the next one loads.
    playing = false;
    lastAdShown = true;
    if (showingRewarded) {
        rewardedLoadTimer = lastRewardedReceived ? kIdleValue : kLoadSoon;
    } else {
        interstitialLoadTimer = kLoadSoon;
    }
}

// Close and failure handlers.

void AdService::OnInterstitialHidden(const std::string& adUnitId, const Sdk::AdInfo& info) {
    (void)adUnitId;
    (void)info;
    playing = false;
    lastAdShown = true;
    interstitialLoadTimer = kLoadSoon;
}

void AdService::OnRewardedHidden(const std::string& adUnitId, const Sdk::AdInfo& info) {
    (void)adUnitId;
    (void)info;
    playing = false;
    lastAdShown = true;
    // After an earned reward nothing loads until LoadRewarded is called again; an ad closed
    // without one is replaced at once. This depends on the reward event arriving before the close
    // event.
    rewardedLoadTimer = lastRewardedReceived ? kIdleValue : kLoadSoon;
}

void AdService::OnInterstitialDisplayFailed(const std::string& adUnitId, const Sdk::AdErrorInfo& error,
                                            const Sdk::AdInfo& info) {
    (void)adUnitId;
    (void)error;
    (void)info;
    if (Analytics* events = AnalyticsOrNull()) {
        events->AddErrorEvent("AddService.InterstitialDisplayFailed");
    }
    // Unlike the close handler this leaves `lastAdShown` false, so the caller can tell that no ad
    // was seen. The reload is queued without back-off, as the load itself had worked.
    playing = false;
    interstitialLoadTimer = kLoadSoon;
}

void AdService::OnRewardedDisplayFailed(const std::string& adUnitId, const Sdk::AdErrorInfo& error,
                                        const Sdk::AdInfo& info) {
    (void)adUnitId;
    (void)error;
    (void)info;
    if (Analytics* events = AnalyticsOrNull()) {
        events->AddErrorEvent("AddService.RewardedDisplayFailed");
    }
    playing = false;
    rewardedLoadTimer = lastRewardedReceived ? kIdleValue : kLoadSoon;
}

void AdService::OnRewardedReceived(const std::string& adUnitId, const Sdk::AdReward& reward,
                                   const Sdk::AdInfo& info) {
    (void)adUnitId;
    (void)reward;
    (void)info;
    // Only records the reward; the wait goes on until the ad is closed, and the close handler
    // reads this flag to choose the next timer value.
    lastRewardedReceived = true;
}

void AdService::OnFirstBannerLoaded(const std::string& adUnitId, const Sdk::AdInfo& info) {
    (void)info;
    sdk->ShowBanner(adUnitId);
    // Works once only, so later banner loads do not show a banner that ManualUpdate has hidden.
    // The removal happens while the event is being raised, which the event type has to allow. The
    // entry in `unsubscribers` remains, so OnDestroy removes the same id again.
    sdk->BannerEvents().loaded.RemoveListener(firstBannerLoadedListener);
    firstBannerLoadedListener = Engine::kNoListener;
}

// Revenue and clicks.

void AdService::OnBannerRevenuePaid(const std::string& adUnitId, const Sdk::AdInfo& info) {
    (void)adUnitId;
    // A revenue event starts a new click period for the banner: its first click is reported and
    // further ones are dropped until the next revenue event. Full-screen ads reset their flag when
    // shown instead.
    currentBannerClicked = false;
    OnRevenuePaid("banner", info);
}

void AdService::OnInterstitialRevenuePaid(const std::string& adUnitId, const Sdk::AdInfo& info) {
    (void)adUnitId;
    OnRevenuePaid("interstitial", info);
}

void AdService::OnRewardedRevenuePaid(const std::string& adUnitId, const Sdk::AdInfo& info) {
    (void)adUnitId;
    OnRevenuePaid("rewarded", info);
}

void AdService::OnRevenuePaid(const std::string& placement, const Sdk::AdInfo& info) {
    // Written as a negated comparison so that NaN is rejected along with zero and negative
    // amounts.
    if (!(info.revenue > 0.0)) {
        return;
    }
    if (Analytics* events = AnalyticsOrNull()) {
        events->AddRevenueEvent(placement, info.revenue, info.networkName, info.adUnitIdentifier,
                                OrNone(info.placement));
    }
}

void AdService::OnInterstitialClicked(const std::string& adUnitId, const Sdk::AdInfo& info) {
    (void)adUnitId;
    (void)info;
    // One flag serves interstitial and rewarded ads, because `playing` lets only one full-screen
    // ad run at a time; repeated clicks on the same ad count once.
    if (currentFullScreenAdClicked) {
        return;
    }
    currentFullScreenAdClicked = true;
    OnClicked("interstitial");
}

void AdService::OnRewardedClicked(const std::string& adUnitId, const Sdk::AdInfo& info) {
    (void)adUnitId;
    (void)info;
    if (currentFullScreenAdClicked) {
        return;
    }
    currentFullScreenAdClicked = true;
    OnClicked("rewarded");
}

void AdService::OnBannerClicked(const std::string& adUnitId, const Sdk::AdInfo& info) {
    (void)adUnitId;
    (void)info;
    if (currentBannerClicked) {
        return;
    }
    currentBannerClicked = true;
    OnClicked("banner");
}

void AdService::OnClicked(const std::string& placement) {
    if (Analytics* events = AnalyticsOrNull()) {
        events->AddEvent(
            std::optional<std::string>("qe_ad_click"),
            {Analytics::Param(std::optional<std::string>("placement"), std::string_view(placement))});
    }
}

// Debugger screens and teardown.

void AdService::ShowMediationDebugger() {
    // `sdk` is set before it is initialised, so this catches a call made too early or a runtime
    // without an SDK, not a failed initialisation.
    if (sdk == nullptr) {
        Runtime().Log().Warning("AdService: ShowMediationDebugger before the ad SDK was found; ignored");
        return;
    }
    sdk->ShowMediationDebugger();
}

void AdService::ShowCreativeDebugger() {
    if (sdk == nullptr) {
        Runtime().Log().Warning("AdService: ShowCreativeDebugger before the ad SDK was found; ignored");
        return;
    }
    sdk->ShowCreativeDebugger();
}

void AdService::OnDestroy() {
    for (const auto& unsubscribe : unsubscribers) {
        unsubscribe();
    }
    // Emptying the list makes a second call harmless, as does resetting `emergencyListener` below.
    unsubscribers.clear();
    if (Engine::Button* button = emergencyNextButton.Get();
        button && emergencyListener != Engine::kNoListener) {
        button->OnClick().RemoveListener(emergencyListener);
    }
    emergencyListener = Engine::kNoListener;
}

} // namespace Quelt::HyperCasual
