#pragma once

#include "platform/core/Random.h"
#include "platform/sdk/AdSdk.h"
#include "platform/sdk/LocalAdNetworkViews.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Engine {
class Runtime;
}

namespace Sdk {

/// How the local ad network behaves. The host maps its options onto these (`--ad-fill`,
/// `--ad-latency`, `--ad-seconds`, `--country`); tests and demos set the rest.
struct LocalAdNetworkSettings {
    /// Probability that a load request is filled, 0…1.
    float fillRate = 0.85f;
    /// Mean time a load request takes, in seconds; each load takes 0.75…1.25 times this.
    float loadLatencySeconds = 1.5f;
    /// How long a full-screen ad runs, in seconds, before it counts as watched.
    float adSeconds = 5.f;
    /// The country the configuration reports (any case); none: the system locale's, else "US".
    std::optional<std::string> countryCode = std::nullopt;
    /// Time from Initialize until the SDK reports itself initialised.
    float initializationSeconds = 0.5f;
    /// Revenue per thousand impressions in US dollars; each impression earns 0.5…1.5 times eCPM / 1000.
    double interstitialEcpm = 8.0;
    double rewardedEcpm = 14.0;
    double bannerEcpm = 0.6;
    /// A visible banner loads a new ad this often.
    float bannerRefreshSeconds = 30.f;
    /// With a display (the window host sets this), a watched ad stays until its close button is
    /// clicked. Without, an ad closes itself when its time has run.
    bool interactive = false;
    /// Seed of every random draw (fill, latency, network, revenue, injected failures); none: derived
    /// from the runtime's seed, so a run with the same seed is the same run.
    std::optional<std::uint64_t> seed = std::nullopt;
    /// Injected failures for tests and demos: the probability that a show raises display-failed
    /// instead of showing, and that a closed ad never raises hidden.
    float displayFailureRate = 0.f;
    float missingCloseRate = 0.f;
    /// When set, Initialize fails at once with this reason.
    std::optional<std::string> initializationError = std::nullopt;
    /// What a rewarded ad grants.
    AdReward reward{"coins", 1};
    /// The ad canvas's sorting order: above the game's canvases.
    int sortingOrder = 30000;
};

/// The ad mediation SDK of this machine. It behaves like a real mediated network, without one:
/// initialisation finishes after a short delay and reports the country; every load takes a latency and
/// is filled with a probability by one of a few invented networks, otherwise it raises load-failed
/// (also when the machine is offline); a show puts a full-screen card on the game's UI that raises
/// displayed and revenue-paid (once per impression, a revenue drawn around the format's eCPM), clicked
/// for each click on the creative, received-reward for a rewarded ad watched to the end, and hidden when
/// it closes. A banner loads and refreshes by itself, retrying failures with a growing delay, and is drawn
/// as a strip at its position while shown.
///
/// Time is real (unscaled) frame time: the network advances, and raises the events of its loads,
/// shows and closes, at the event-system point of each frame, on the main thread. Events of a call
/// are never raised inside the call. No call blocks or touches the disk. A listener that throws is
/// logged and the network goes on.
///
/// Owned by the runtime: `runtime.AddSystem<Sdk::LocalAdNetwork>(runtime, settings)`. Main thread only.
class LocalAdNetwork final : public AdSdk {
public:
    explicit LocalAdNetwork(Engine::Runtime& runtime, LocalAdNetworkSettings settings = {});
    LocalAdNetwork(const LocalAdNetwork&) = delete;
    LocalAdNetwork& operator=(const LocalAdNetwork&) = delete;

    Engine::Result<void> Initialize() override;
    bool IsInitialized() const override { return initialized; }
    Engine::Result<AdSdkConfiguration> Configuration() const override;

    void CreateBanner(const std::string& adUnitId, BannerPosition position) override;
    void SetBannerBackgroundColor(const std::string& adUnitId, const Engine::Color& color) override;
    void ShowBanner(const std::string& adUnitId) override;
    void HideBanner(const std::string& adUnitId) override;

    void LoadInterstitial(const std::string& adUnitId) override { Load(AdFormat::Interstitial, adUnitId); }
    bool IsInterstitialReady(const std::string& adUnitId) const override {
        return IsReady(AdFormat::Interstitial, adUnitId);
    }
    void ShowInterstitial(const std::string& adUnitId, const std::optional<std::string>& placement,
                          const std::optional<std::string>& customData) override {
        (void)customData;
        Show(AdFormat::Interstitial, adUnitId, placement);
    }

    void LoadRewardedAd(const std::string& adUnitId) override { Load(AdFormat::Rewarded, adUnitId); }
    bool IsRewardedAdReady(const std::string& adUnitId) const override {
        return IsReady(AdFormat::Rewarded, adUnitId);
    }
    void ShowRewardedAd(const std::string& adUnitId, const std::optional<std::string>& placement,
                        const std::optional<std::string>& customData) override {
        (void)customData;
        Show(AdFormat::Rewarded, adUnitId, placement);
    }

    void ShowMediationDebugger() override;
    void ShowCreativeDebugger() override;

    /// Advances the network by the frame's real time and raises what became due.
    void EventSystem() override;

    /// The settings in force; tests and demos may change the rates and injections at run time.
    LocalAdNetworkSettings& Settings() { return settings; }
    /// The country the configuration reports.
    const std::string& CountryCode() const { return country; }
    /// Load requests for a unit so far: the game's calls, and a banner's own loads and retries.
    int LoadRequestCount(AdFormat format, const std::string& adUnitId) const;
    /// True while a full-screen ad is on the screen.
    bool ShowingFullScreenAd() const { return showing.has_value(); }
    /// The screens, for the host and for tests that click them.
    LocalAdNetworkViews& Views() { return views; }

private:
    enum class LoadState { Idle, Loading, Ready };

    struct Unit {
        LoadState state = LoadState::Idle;
        double loadTimeLeft = 0.0;
        AdInfo ad;
        int loadRequests = 0;
    };

    struct BannerUnit {
        Unit unit;
        BannerPosition position = BannerPosition::BottomCenter;
        Engine::Color background = Engine::Color::White();
        bool visible = false;
        bool hasAd = false;
        bool impressionCounted = false;
        int failures = 0;
        double retryLeft = -1.0;
        double refreshLeft = 0.0;
    };

    struct Showing {
        AdFormat format = AdFormat::Interstitial;
        std::string adUnitId;
        AdInfo ad;
        double elapsed = 0.0;
        bool displayed = false;
        bool watched = false;
        bool failDisplay = false;
        bool dropClose = false;
        int countdownShown = -1;
    };

    using Notice = std::function<void()>;

    void Load(AdFormat format, const std::string& adUnitId);
    bool IsReady(AdFormat format, const std::string& adUnitId) const;
    void Show(AdFormat format, const std::string& adUnitId, const std::optional<std::string>& placement);
    std::map<std::string, Unit>& Units(AdFormat format);
    const std::map<std::string, Unit>& Units(AdFormat format) const;

    void AdvanceInitialization(double dt);
    void AdvanceLoads(AdFormat format, double dt, std::vector<Notice>& notices);
    void AdvanceBanners(double dt, std::vector<Notice>& notices);
    void AdvanceShowing(double dt);
    void StartBannerLoad(const std::string& adUnitId, BannerUnit& banner);
    void CountBannerImpression(const std::string& adUnitId, BannerUnit& banner, std::vector<Notice>& notices);
    void UpdateBannerView(const std::string& adUnitId, BannerUnit& banner);
    /// Resolves a finished load: the unit's new ad, or the reason it failed.
    std::optional<AdErrorInfo> ResolveLoad(AdFormat format, const std::string& adUnitId, Unit& unit);

    void Display();
    void OnCardClicked();
    void Close();
    void UpdateCountdown();

    AdInfo DrawAd(AdFormat format, const std::string& adUnitId);
    double DrawRevenue(AdFormat format);
    double DrawLatency();
    bool Chance(float probability);
    double Ecpm(AdFormat format) const;

    /// Calls the listeners of an event; a listener's exception is logged, not passed on.
    template <class... Args, class... Values>
    void Raise(Engine::Event<Args...>& event, const Values&... values);
    void Defer(Notice notice) { deferred.push_back(std::move(notice)); }

    Engine::Runtime& runtime;
    LocalAdNetworkSettings settings;
    Engine::Random random;
    std::string country;
    LocalAdNetworkViews views;

    bool initializing = false;
    bool initialized = false;
    double initializationLeft = 0.0;

    std::map<std::string, Unit> interstitials;
    std::map<std::string, Unit> rewardedAds;
    std::map<std::string, BannerUnit> banners;
    std::optional<Showing> showing;
    std::optional<AdInfo> lastShown;
    std::vector<Notice> deferred;
    std::vector<Notice> running;
};

} // namespace Sdk
