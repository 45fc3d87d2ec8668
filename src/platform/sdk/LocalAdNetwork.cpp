/*
 * Simulates an ad mediation SDK inside the process: full-screen ads and banners are loaded, shown,
 * paid for and clicked without any network traffic. Calls from the game mostly change the state of
 * a unit, and EventSystem moves that state forward once per frame by the unscaled frame time.
 * Outcomes travel back as notices, small closures that raise the format's events after the unit
 * maps have been walked, so listeners are free to call in again. One full-screen ad at a time
 * lives in `showing`, from an accepted Show until its close or failed display. Fill, latency,
 * revenue and injected failures all draw from the single `random`, so the order of the draws is
 * part of what a seed reproduces.
 */
#include "platform/sdk/LocalAdNetwork.h"

#include "platform/core/AsciiCase.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/sdk/LocaleCountry.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <string_view>

namespace Sdk {

namespace {

// The networks the local mediation pretends to mediate.
constexpr std::array<std::string_view, 4> kNetworkNames = {"Meadow Ads", "Harbor Exchange", "Pinecone Media",
                                                           "Lantern Bidding"};

constexpr double kBannerFirstRetrySeconds = 5.0;
constexpr double kBannerLongestRetrySeconds = 120.0;

// Lowers ASCII letters and turns spaces into hyphens, leaving other characters alone: "Meadow Ads"
// becomes "meadow-ads".
std::string Slug(std::string_view name) {
    std::string slug;
    for (const char c : name) {
        if (c == ' ') {
            slug.push_back('-');
        } else if (c >= 'A' && c <= 'Z') {
            slug.push_back(static_cast<char>(c - 'A' + 'a'));
        } else {
            slug.push_back(c);
        }
    }
    return slug;
}

/// Replaces a value outside [low, high] (or not a number) with `fallback`, saying so.
template <class T> void Check(Engine::Log& log, T& value, T low, T high, T fallback, std::string_view name) {
    // Written as a negated range test because each comparison with NaN is false: a plain `value <
    // low || value > high` would let NaN through into the timers and rates.
    if (!(value >= low && value <= high)) {
        log.Warning(fmt::format("LocalAdNetwork: {} = {} is outside {} … {}; using {}", name, value, low,
                                high, fallback));
        value = fallback;
    }
}

std::string StateName(bool loading, bool ready) {
    return loading ? "loading" : (ready ? "ready" : "idle");
}

} // namespace

// Raises an event and logs what a listener throws instead of passing it on. The callers rely on
// this: an exception that escaped would cut short the frame's remaining notices and timers.
template <class... Args, class... Values>
void LocalAdNetwork::Raise(Engine::Event<Args...>& event, const Values&... values) {
    try {
        event.Invoke(values...);
    } catch (...) {
        runtime.Log().Exception(std::current_exception());
    }
}

// Without a seed of its own the network derives one from the run's seed, so equal runs see equal
// ads; the xor gives it a different seed from code that uses the run's seed directly. Settings out
// of range are replaced with a warning, not refused.
LocalAdNetwork::LocalAdNetwork(Engine::Runtime& runtime, LocalAdNetworkSettings networkSettings)
    : runtime(runtime)
    , settings(std::move(networkSettings))
    , random(settings.seed.value_or(runtime.Configuration().seed ^ 0x6c6f63616c616473ULL))
    , views(runtime, settings.sortingOrder) {
    Engine::Log& log = runtime.Log();
    const LocalAdNetworkSettings defaults;
    constexpr float kLongest = 3600.f;
    Check(log, settings.fillRate, 0.f, 1.f, defaults.fillRate, "fill rate");
    Check(log, settings.loadLatencySeconds, 0.f, kLongest, defaults.loadLatencySeconds, "load latency");
    Check(log, settings.adSeconds, 0.f, kLongest, defaults.adSeconds, "ad seconds");
    Check(log, settings.initializationSeconds, 0.f, kLongest, defaults.initializationSeconds,
          "initialisation seconds");
    // The lower bound is one second, not zero: with a refresh time of 0 a visible banner would
    // start its next load on the frame after each ad arrived.
    Check(log, settings.bannerRefreshSeconds, 1.f, kLongest, defaults.bannerRefreshSeconds, "banner refresh");
    // The injected failures fall back to 0, so a mistyped rate switches the injection off.
    Check(log, settings.displayFailureRate, 0.f, 1.f, 0.f, "display failure rate");
    Check(log, settings.missingCloseRate, 0.f, 1.f, 0.f, "missing close rate");
    constexpr double kHighestEcpm = 1000.0;
    Check(log, settings.interstitialEcpm, 0.0, kHighestEcpm, defaults.interstitialEcpm, "interstitial eCPM");
    Check(log, settings.rewardedEcpm, 0.0, kHighestEcpm, defaults.rewardedEcpm, "rewarded eCPM");
    Check(log, settings.bannerEcpm, 0.0, kHighestEcpm, defaults.bannerEcpm, "banner eCPM");

    // A configured country wins and is upper-cased ("de" gives "DE"); an empty one counts as not
    // set, and the system locale is asked next.
    if (settings.countryCode && !settings.countryCode->empty()) {
        country = Engine::AsciiUpper(*settings.countryCode);
    } else if (auto fromLocale = SystemLocaleCountry()) {
        country = std::move(*fromLocale);
    } else {
        country = "US";
        log.Info("LocalAdNetwork: the system locale names no country; reporting US");
    }
}

// Only starts the timer; AdvanceInitialization finishes the work, so even with 0 seconds
// IsInitialized changes in a later EventSystem and not inside this call. A repeated call succeeds
// without restarting the timer. A configured error is tested first, so nothing starts in that
// case.
Engine::Result<void> LocalAdNetwork::Initialize() {
    if (settings.initializationError) {
        return Engine::Error{"LocalAdNetwork: initialisation failed: " + *settings.initializationError};
    }
    if (initializing || initialized) {
        return {};
    }
    initializing = true;
    initializationLeft = settings.initializationSeconds;
    return {};
}

Engine::Result<AdSdkConfiguration> LocalAdNetwork::Configuration() const {
    if (!initialized) {
        return Engine::Error{"LocalAdNetwork: the configuration is known once initialisation has finished"};
    }
    return AdSdkConfiguration{country};
}

// Any format but Rewarded gets the interstitial map, Banner included. Banners live in `banners`,
// so code that may be handed that format has to branch before it calls this, as LoadRequestCount
// does.
std::map<std::string, LocalAdNetwork::Unit>& LocalAdNetwork::Units(AdFormat format) {
    return format == AdFormat::Rewarded ? rewardedAds : interstitials;
}

const std::map<std::string, LocalAdNetwork::Unit>& LocalAdNetwork::Units(AdFormat format) const {
    return format == AdFormat::Rewarded ? rewardedAds : interstitials;
}

// Looks units up with find, so that asking about an unknown unit answers 0 without creating it.
int LocalAdNetwork::LoadRequestCount(AdFormat format, const std::string& adUnitId) const {
    if (format == AdFormat::Banner) {
        const auto found = banners.find(adUnitId);
        return found == banners.end() ? 0 : found->second.unit.loadRequests;
    }
    const auto& units = Units(format);
    const auto found = units.find(adUnitId);
    return found == units.end() ? 0 : found->second.loadRequests;
}

// Loading and showing full-screen ads.

void LocalAdNetwork::Load(AdFormat format, const std::string& adUnitId) {
    // Creates the unit at its first request. The count goes up before the checks, so it includes
    // requests that fail for want of initialisation and those that join an earlier load.
    Unit& unit = Units(format)[adUnitId];
    ++unit.loadRequests;
    if (!initialized) {
        // Handed to Defer rather than raised here, so a listener that answers a failure with
        // another load does not recurse through Load.
        Defer([this, format, adUnitId] {
            Raise(Events(format).loadFailed, adUnitId,
                  AdErrorInfo{AdErrorCode::NotInitialized,
                              "load requested before the SDK finished initialising"});
        });
        return;
    }
    // A unit that is already Ready raises no second loaded event for this request; a caller that
    // needs to know asks IsReady.
    if (unit.state != LoadState::Idle) {
        return; // already loading or loaded: the request joins it
    }
    unit.state = LoadState::Loading;
    unit.loadTimeLeft = DrawLatency();
}

bool LocalAdNetwork::IsReady(AdFormat format, const std::string& adUnitId) const {
    const auto& units = Units(format);
    const auto found = units.find(adUnitId);
    return found != units.end() && found->second.state == LoadState::Ready;
}

// Decides a load whose latency has run out, so the connection that counts is the one at the end of
// the wait, not at the request. Returns the error, or fills `unit.ad` and returns nothing; the
// unit's state is left to the caller. The offline test comes first and uses up no random number.
std::optional<AdErrorInfo> LocalAdNetwork::ResolveLoad(AdFormat format, const std::string& adUnitId,
                                                       Unit& unit) {
    if (runtime.Application().InternetReachability() == Engine::NetworkReachability::NotReachable) {
        return AdErrorInfo{AdErrorCode::NoNetwork, "the device is offline"};
    }
    if (!Chance(settings.fillRate)) {
        return AdErrorInfo{AdErrorCode::NoFill, "no network had an ad for this request"};
    }
    unit.ad = DrawAd(format, adUnitId);
    return std::nullopt;
}

// Counts down the loading units of one full-screen format and settles those whose time is up.
// Events are only collected: a listener may request a new unit, which would insert into the map
// this loop is walking.
void LocalAdNetwork::AdvanceLoads(AdFormat format, double dt, std::vector<Notice>& notices) {
    for (auto& [adUnitId, unit] : Units(format)) {
        if (unit.state != LoadState::Loading) {
            continue;
        }
        unit.loadTimeLeft -= dt;
        if (unit.loadTimeLeft > 0.0) {
            continue;
        }
        if (auto error = ResolveLoad(format, adUnitId, unit)) {
            // The state changes before the notice runs, so a loadFailed listener can request the
            // unit again at once and have a new load start instead of joining the failed one.
            unit.state = LoadState::Idle;
            notices.push_back([this, format, id = adUnitId, failure = std::move(*error)] {
                Raise(Events(format).loadFailed, id, failure);
            });
        } else {
            unit.state = LoadState::Ready;
            notices.push_back(
                [this, format, id = adUnitId, ad = unit.ad] { Raise(Events(format).loaded, id, ad); });
        }
    }
}

// Accepts or refuses a show; the card itself appears in the next AdvanceShowing. A refusal is
// reported through displayFailed by way of Defer and leaves the unit's loaded ad in place for a
// later attempt.
void LocalAdNetwork::Show(AdFormat format, const std::string& adUnitId,
                          const std::optional<std::string>& placement) {
    AdInfo info;
    info.adUnitIdentifier = adUnitId;
    info.format = format;
    info.placement = placement.value_or("");
    std::optional<AdErrorInfo> refusal;
    if (!initialized) {
        refusal =
            AdErrorInfo{AdErrorCode::NotInitialized, "show requested before the SDK finished initialising"};
    } else if (showing) {
        refusal =
            AdErrorInfo{AdErrorCode::FullScreenAdAlreadyShowing, "another full-screen ad is on the screen"};
    } else if (!IsReady(format, adUnitId)) {
        refusal = AdErrorInfo{AdErrorCode::AdNotReady, "the ad unit has no loaded ad"};
    }
    if (refusal) {
        Defer([this, format, adUnitId, failure = std::move(*refusal), info] {
            Raise(Events(format).displayFailed, adUnitId, failure, info);
        });
        return;
    }
    // The ad is copied into `showing` because the unit goes back to Idle below and may load its
    // next ad while this one is still on the screen. Both injected failures are drawn now, so the
    // fate of this show is settled before it is displayed.
    Unit& unit = Units(format)[adUnitId];
    Showing next;
    next.format = format;
    next.adUnitId = adUnitId;
    next.ad = unit.ad;
    next.ad.placement = info.placement;
    next.failDisplay = Chance(settings.displayFailureRate);
    next.dropClose = Chance(settings.missingCloseRate);
    unit.state = LoadState::Idle; // the loaded ad is used up
    showing = std::move(next);
}

// Puts the accepted ad on the screen, or fails it if Show drew a display failure. The caller makes
// sure that `showing` holds an ad.
void LocalAdNetwork::Display() {
    Showing& current = *showing;
    if (current.failDisplay) {
        // `current` refers into `showing`, so the data is moved out before the reset. Resetting
        // before the event lets a displayFailed listener show another ad without being told that
        // one is already on the screen.
        const Showing failed = std::move(current);
        showing.reset();
        runtime.Log().Info("LocalAdNetwork: the display of this ad fails (injected failure)");
        Raise(Events(failed.format).displayFailed, failed.adUnitId,
              AdErrorInfo{AdErrorCode::DisplayFailed, "the ad could not be displayed (injected failure)"},
              failed.ad);
        return;
    }
    // Revenue is drawn at the display, not at the load: an ad that is loaded but not displayed
    // earns nothing, and `lastShown` holds the amount that revenuePaid reports.
    current.displayed = true;
    current.ad.revenue = DrawRevenue(current.format);
    lastShown = current.ad;

    LocalAdNetworkViews::Card card;
    card.networkName = current.ad.networkName;
    card.headline =
        current.format == AdFormat::Rewarded
            ? fmt::format("Watch to the end to earn {} {}", settings.reward.amount, settings.reward.label)
            : "An ad from " + current.ad.networkName + ". Tap to learn more.";
    card.creativeColor = {0.6f + 0.4f * random.Value(), 0.6f + 0.4f * random.Value(),
                          0.6f + 0.4f * random.Value(), 1.f};
    views.ShowCard(
        card, [this] { OnCardClicked(); }, [this] { Close(); });
    UpdateCountdown();

    // Copies, because `current` points into `showing`, which may have changed by the time the
    // first event's listeners return and the second event goes out.
    const AdFormat format = current.format;
    const std::string adUnitId = current.adUnitId;
    const AdInfo ad = current.ad;
    Raise(Events(format).displayed, adUnitId, ad);
    Raise(Events(format).revenuePaid, adUnitId, ad);
}

// Takes one step per frame. The frame that displays the ad adds no time, so `elapsed` starts with
// the following frame and a long first frame does not shorten the ad.
void LocalAdNetwork::AdvanceShowing(double dt) {
    if (!showing) {
        return;
    }
    if (!showing->displayed) {
        Display();
        return;
    }
    showing->elapsed += dt;
    // `watched` is set once and is what earns the reward in Close. A non-interactive run has
    // nobody to press the close button, so the ad closes itself in this same frame; otherwise it
    // stays until the player closes it.
    if (!showing->watched && showing->elapsed >= static_cast<double>(settings.adSeconds)) {
        showing->watched = true;
        UpdateCountdown();
        if (!settings.interactive) {
            Close();
        }
        return;
    }
    UpdateCountdown();
}

// Sends text to the view only when the number changes, with `countdownShown` remembering the last
// one sent and 0 standing for the finished text.
void LocalAdNetwork::UpdateCountdown() {
    if (!showing) {
        return;
    }
    const bool rewardedAd = showing->format == AdFormat::Rewarded;
    if (showing->watched) {
        if (showing->countdownShown != 0) {
            showing->countdownShown = 0;
            views.SetCountdown(rewardedAd ? "Reward earned" : "Ad");
        }
        return;
    }
    // Rounds up: with 5 ad seconds and 3.2 elapsed, 1.8 are left and the card says 2. The minimum
    // of 1 keeps 0 free for the finished state, even when the ad length is 0.
    const int left =
        std::max(1, static_cast<int>(std::ceil(static_cast<double>(settings.adSeconds) - showing->elapsed)));
    if (left != showing->countdownShown) {
        showing->countdownShown = left;
        views.SetCountdown(rewardedAd ? fmt::format("Reward in {}", left) : fmt::format("Ad · {}", left));
    }
}

// A click only reports: the card stays up and the countdown goes on.
void LocalAdNetwork::OnCardClicked() {
    if (!showing || !showing->displayed) {
        return;
    }
    runtime.Log().Info("LocalAdNetwork: ad clicked (the advertiser's page would open)");
    const AdFormat format = showing->format;
    const std::string adUnitId = showing->adUnitId;
    const AdInfo ad = showing->ad;
    Raise(Events(format).clicked, adUnitId, ad);
}

// Ends the displayed ad, whether by the card's close button or by the end of a non-interactive ad.
// With no displayed ad it does nothing, so a second close raises no second reward or hidden event.
void LocalAdNetwork::Close() {
    if (!showing || !showing->displayed) {
        return;
    }
    // `showing` is emptied before any event goes out, so a listener of the reward or of the hidden
    // event can already show the next ad.
    const Showing closed = std::move(*showing);
    showing.reset();
    views.HideCard();
    // The reward goes out before hidden, so a listener of hidden already knows whether the player
    // earned it.
    if (closed.format == AdFormat::Rewarded) {
        if (closed.watched) {
            Raise(Events(closed.format).receivedReward, closed.adUnitId, settings.reward, closed.ad);
        } else {
            runtime.Log().Info("LocalAdNetwork: the rewarded ad was closed before its end; no reward");
        }
    }
    // Only the hidden event is left out. The reward has been raised and `showing` is empty, so the
    // next Show is still accepted.
    if (closed.dropClose) {
        runtime.Log().Info("LocalAdNetwork: the hidden event of this ad is dropped (injected failure)");
        return;
    }
    Raise(Events(closed.format).hidden, closed.adUnitId, closed.ad);
}

// Banners.

void LocalAdNetwork::CreateBanner(const std::string& adUnitId, BannerPosition position) {
    // Asked before operator[] inserts the unit. Creating an existing banner again therefore just
    // moves it, without a second load; one created before initialisation gets its first load from
    // AdvanceInitialization.
    const bool created = !banners.contains(adUnitId);
    BannerUnit& banner = banners[adUnitId];
    banner.position = position;
    if (created && initialized) {
        StartBannerLoad(adUnitId, banner);
    }
    UpdateBannerView(adUnitId, banner);
}

void LocalAdNetwork::SetBannerBackgroundColor(const std::string& adUnitId, const Engine::Color& color) {
    const auto found = banners.find(adUnitId);
    if (found == banners.end()) {
        runtime.Log().Warning("LocalAdNetwork: SetBannerBackgroundColor for the banner " + adUnitId +
                              ", which was never created; ignored");
        return;
    }
    found->second.background = color;
    UpdateBannerView(adUnitId, found->second);
}

void LocalAdNetwork::ShowBanner(const std::string& adUnitId) {
    const auto found = banners.find(adUnitId);
    if (found == banners.end()) {
        runtime.Log().Warning("LocalAdNetwork: ShowBanner for the banner " + adUnitId +
                              ", which was never created; ignored");
        return;
    }
    BannerUnit& banner = found->second;
    banner.visible = true;
    // Pays for an ad that arrived while the banner was hidden. Each loaded ad is paid once, so
    // hiding and showing the same ad again adds no revenue.
    if (banner.hasAd && !banner.impressionCounted) {
        std::vector<Notice> notices;
        CountBannerImpression(adUnitId, banner, notices);
        for (Notice& notice : notices) {
            Defer(std::move(notice));
        }
    }
    UpdateBannerView(adUnitId, banner);
}

// The loaded ad is kept for the next ShowBanner. A load or retry under way goes on, but the
// refresh timer stands still while the banner is hidden.
void LocalAdNetwork::HideBanner(const std::string& adUnitId) {
    const auto found = banners.find(adUnitId);
    if (found == banners.end()) {
        return;
    }
    found->second.visible = false;
    UpdateBannerView(adUnitId, found->second);
}

// Leaves `hasAd` and the current ad alone, so a refresh keeps the old ad on the screen while the
// new one loads.
void LocalAdNetwork::StartBannerLoad(const std::string& adUnitId, BannerUnit& banner) {
    (void)adUnitId;
    ++banner.unit.loadRequests;
    banner.unit.state = LoadState::Loading;
    banner.unit.loadTimeLeft = DrawLatency();
    // A negative value means that no retry is waiting; AdvanceBanners and AdvanceInitialization
    // both test for it.
    banner.retryLeft = -1.0;
}

// Stores the drawn revenue in the unit's own ad, so later clicks carry the same amount. The notice
// goes to the caller's list, because AdvanceBanners calls this in the middle of its walk.
void LocalAdNetwork::CountBannerImpression(const std::string& adUnitId, BannerUnit& banner,
                                           std::vector<Notice>& notices) {
    banner.unit.ad.revenue = DrawRevenue(AdFormat::Banner);
    banner.impressionCounted = true;
    notices.push_back(
        [this, id = adUnitId, ad = banner.unit.ad] { Raise(BannerEvents().revenuePaid, id, ad); });
}

// Brings the view in line with the unit and is called after each change of position, colour,
// visibility or ad. A banner without an ad is hidden even if the game has asked for it to be
// shown.
void LocalAdNetwork::UpdateBannerView(const std::string& adUnitId, BannerUnit& banner) {
    if (!banner.visible || !banner.hasAd) {
        views.HideBanner(adUnitId);
        return;
    }
    views.ShowBanner(
        adUnitId, banner.position, banner.background, "Ad · " + banner.unit.ad.networkName, [this, adUnitId] {
            // Looked up at the click, so the event carries the ad the unit holds at that moment,
            // not one captured when the view was built.
            const auto found = banners.find(adUnitId);
            if (found == banners.end() || !found->second.hasAd) {
                return;
            }
            runtime.Log().Info("LocalAdNetwork: banner clicked (the advertiser's page would open)");
            const AdInfo ad = found->second.unit.ad;
            Raise(BannerEvents().clicked, adUnitId, ad);
        });
}

// Each banner is in one timed phase at a time: loading, waiting to retry, or counting down to its
// refresh. Loading and retrying go on while hidden; a hidden banner that has its ad simply waits.
void LocalAdNetwork::AdvanceBanners(double dt, std::vector<Notice>& notices) {
    for (auto& [adUnitId, banner] : banners) {
        if (banner.unit.state == LoadState::Loading) {
            banner.unit.loadTimeLeft -= dt;
            if (banner.unit.loadTimeLeft > 0.0) {
                continue;
            }
            // Goes back to Idle on success too: for banners it is `hasAd`, not LoadState::Ready,
            // that says an ad is there. The result is resolved into a copy, and the unit takes the
            // new ad only once the load has succeeded.
            banner.unit.state = LoadState::Idle;
            Unit fresh = banner.unit;
            if (auto error = ResolveLoad(AdFormat::Banner, adUnitId, fresh)) {
                ++banner.failures;
                // The wait doubles with each failure in a row: 5, 10, 20, 40 and 80 seconds, then
                // 120 instead of 160. A success sets the count back to 0.
                banner.retryLeft = std::min(kBannerLongestRetrySeconds,
                                            kBannerFirstRetrySeconds * std::pow(2.0, banner.failures - 1));
                notices.push_back([this, id = adUnitId, failure = std::move(*error)] {
                    Raise(BannerEvents().loadFailed, id, failure);
                });
                continue;
            }
            banner.unit.ad = fresh.ad;
            banner.hasAd = true;
            banner.impressionCounted = false;
            banner.failures = 0;
            banner.refreshLeft = settings.bannerRefreshSeconds;
            // Collected before the impression below, so the game hears loaded first and
            // revenuePaid second, and the loaded record is copied before the new revenue is drawn.
            notices.push_back(
                [this, id = adUnitId, ad = banner.unit.ad] { Raise(BannerEvents().loaded, id, ad); });
            if (banner.visible) {
                CountBannerImpression(adUnitId, banner, notices);
            }
            UpdateBannerView(adUnitId, banner);
        } else if (banner.retryLeft >= 0.0) {
            banner.retryLeft -= dt;
            if (banner.retryLeft <= 0.0) {
                StartBannerLoad(adUnitId, banner);
            }
        } else if (banner.visible && banner.hasAd) {
            banner.refreshLeft -= dt;
            if (banner.refreshLeft <= 0.0) {
                StartBannerLoad(adUnitId, banner); // the current ad stays until the next one arrives
            }
        }
    }
}

// The frame.

void LocalAdNetwork::AdvanceInitialization(double dt) {
    // Runs ahead of the load steps in EventSystem, so a banner load started below already counts
    // this frame's time against its latency.
    if (!initializing) {
        return;
    }
    initializationLeft -= dt;
    if (initializationLeft > 0.0) {
        return;
    }
    initializing = false;
    initialized = true;
    runtime.Log().Info(fmt::format("LocalAdNetwork: initialised; country {}, fill {}, latency {} s, ads {} s",
                                   country, settings.fillRate, settings.loadLatencySeconds,
                                   settings.adSeconds));
    // Gives banners created before this point their first load. Full-screen requests made too
    // early are not resumed: they were answered with NotInitialized, and the game has to ask
    // again.
    for (auto& [adUnitId, banner] : banners) {
        if (banner.unit.state == LoadState::Idle && !banner.hasAd && banner.retryLeft < 0.0) {
            StartBannerLoad(adUnitId, banner);
        }
    }
}

// Uses unscaled time, so ads go on loading and playing while the game's time scale is slowed or
// zero.
void LocalAdNetwork::EventSystem() {
    const double dt = static_cast<double>(runtime.Time().UnscaledDeltaTime());
    // Swapped out first, so whatever these notices defer in turn waits for the next frame, and the
    // vector being walked does not grow under the loop.
    running.swap(deferred);
    for (Notice& notice : running) {
        notice();
    }
    running.clear();

    AdvanceInitialization(dt);
    std::vector<Notice> notices;
    AdvanceLoads(AdFormat::Interstitial, dt, notices);
    AdvanceLoads(AdFormat::Rewarded, dt, notices);
    AdvanceBanners(dt, notices);
    // Runs after all three walks and before AdvanceShowing: a listener that answers loaded with a
    // show gets its ad displayed in this same frame.
    for (Notice& notice : notices) {
        notice();
    }
    AdvanceShowing(dt);
}

// Debugger screens.

void LocalAdNetwork::ShowMediationDebugger() {
    std::string body =
        fmt::format("Initialised: {}\nCountry: {}\nFill rate: {}\nLoad latency: {} s\nNetworks:",
                    initialized ? "yes" : "no", country, settings.fillRate, settings.loadLatencySeconds);
    for (const std::string_view name : kNetworkNames) {
        body += fmt::format(" {};", name);
    }
    body += "\nAd units:";
    for (const AdFormat format : {AdFormat::Interstitial, AdFormat::Rewarded}) {
        for (const auto& [adUnitId, unit] : Units(format)) {
            body += fmt::format("\n{} {}: {}, {} load requests", AdFormatName(format), adUnitId,
                                StateName(unit.state == LoadState::Loading, unit.state == LoadState::Ready),
                                unit.loadRequests);
        }
    }
    // Banners report `hasAd` as ready, and a banner that is refreshing reads "loading" although
    // its old ad is still there.
    for (const auto& [adUnitId, banner] : banners) {
        body += fmt::format("\nBANNER {}: {}, {}, {} load requests", adUnitId,
                            StateName(banner.unit.state == LoadState::Loading, banner.hasAd),
                            banner.visible ? "shown" : "hidden", banner.unit.loadRequests);
    }
    runtime.Log().Info("LocalAdNetwork: mediation debugger opened");
    views.ShowDebugger("Mediation debugger", std::move(body));
}

void LocalAdNetwork::ShowCreativeDebugger() {
    std::string body = "No ad has been shown yet.";
    // Prefers the ad on the screen and falls back to `lastShown`, which Display alone sets.
    // Banners and failed displays therefore do not appear here, and an accepted show that is not
    // yet displayed does not count.
    if (const AdInfo* ad =
            showing && showing->displayed ? &showing->ad : (lastShown ? &*lastShown : nullptr)) {
        body = fmt::format(
            "{}\nFormat: {}\nAd unit: {}\nNetwork: {}\nNetwork placement: {}\nCreative: {}\n"
            "Placement: {}\nRevenue: {:.6f} USD ({})",
            showing && showing->displayed ? "On the screen" : "Last shown", AdFormatName(ad->format),
            ad->adUnitIdentifier, ad->networkName, ad->networkPlacement, ad->creativeIdentifier,
            ad->placement.empty() ? "(none)" : ad->placement, ad->revenue, ad->revenuePrecision);
    }
    runtime.Log().Info("LocalAdNetwork: creative debugger opened");
    views.ShowDebugger("Creative debugger", std::move(body));
}

// Draws.

AdInfo LocalAdNetwork::DrawAd(AdFormat format, const std::string& adUnitId) {
    // Takes two draws, the network and then the creative number. The revenue is not among them; it
    // is drawn when the impression happens.
    const std::string_view network =
        kNetworkNames[static_cast<std::size_t>(random.Range(0, static_cast<int>(kNetworkNames.size())))];
    AdInfo ad;
    ad.adUnitIdentifier = adUnitId;
    ad.format = format;
    ad.networkName = std::string(network);
    ad.networkPlacement = Slug(network) + "-" + Slug(AdFormatName(format));
    ad.creativeIdentifier = fmt::format("creative-{:08x}", random.NextUInt());
    ad.revenuePrecision = "estimated";
    return ad;
}

double LocalAdNetwork::Ecpm(AdFormat format) const {
    switch (format) {
    case AdFormat::Banner:
        return settings.bannerEcpm;
    case AdFormat::Rewarded:
        return settings.rewardedEcpm;
    case AdFormat::Interstitial:
        break;
    }
    return settings.interstitialEcpm;
}

// eCPM is the revenue of a thousand impressions, hence the division. With an eCPM of 10 and a draw
// of 0.25, one impression pays 10 / 1000 * 0.75 = 0.0075.
double LocalAdNetwork::DrawRevenue(AdFormat format) {
    return Ecpm(format) / 1000.0 * (0.5 + static_cast<double>(random.Value()));
}

double LocalAdNetwork::DrawLatency() {
    return static_cast<double>(settings.loadLatencySeconds) *
           (0.75 + 0.5 * static_cast<double>(random.Value()));
}

// Rates of 0 and 1 are answered without a draw, which makes them certain. It also means that
// moving a rate away from 0 or 1 shifts every later draw of the run, even with the same seed.
bool LocalAdNetwork::Chance(float probability) {
    if (probability >= 1.f) {
        return true;
    }
    if (probability <= 0.f) {
        return false;
    }
    return random.Value() < probability;
}

} // namespace Sdk
