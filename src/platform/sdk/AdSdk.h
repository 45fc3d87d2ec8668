#pragma once

#include "platform/core/Result.h"
#include "platform/core/RuntimeSystem.h"
#include "platform/ui/Color.h"
#include "platform/ui/Event.h"

#include <optional>
#include <string>
#include <string_view>

namespace Sdk {

/// The three ad formats a mediation SDK serves.
enum class AdFormat { Banner, Interstitial, Rewarded };

/// "BANNER", "INTER" or "REWARDED": the format's label in ad records and log lines.
const char* AdFormatName(AdFormat format);

/// What the SDK reports about one ad: who served it, where, and what its impression earned.
struct AdInfo {
    std::string adUnitIdentifier;
    AdFormat format = AdFormat::Interstitial;
    /// The network that filled the request.
    std::string networkName;
    /// The network's own placement id.
    std::string networkPlacement;
    /// The placement the game passed to the show call; empty when it passed none.
    std::string placement;
    std::string creativeIdentifier;
    /// The impression's revenue in US dollars; 0 until the ad was shown, negative when unknown.
    double revenue = 0.0;
    /// "exact", "estimated" or "undefined".
    std::string revenuePrecision;
};

enum class AdErrorCode {
    Unknown,
    /// The networks had no ad for the request.
    NoFill,
    /// The request could not reach the networks.
    NoNetwork,
    NetworkTimeout,
    /// A call was made before the SDK finished initialising.
    NotInitialized,
    /// A show call for a unit that has no loaded ad.
    AdNotReady,
    /// A loaded ad that could not be put on the screen.
    DisplayFailed,
    /// Another full-screen ad is on the screen.
    FullScreenAdAlreadyShowing,
};

/// "NoFill", "AdNotReady", ...
const char* AdErrorCodeName(AdErrorCode code);

struct AdErrorInfo {
    AdErrorCode code = AdErrorCode::Unknown;
    std::string message;
};

/// What a rewarded ad grants when it was watched to the end.
struct AdReward {
    std::string label;
    int amount = 0;
};

/// Where a banner sits on the screen.
enum class BannerPosition {
    TopLeft,
    TopCenter,
    TopRight,
    CenterLeft,
    Centered,
    CenterRight,
    BottomLeft,
    BottomCenter,
    BottomRight,
};

/// What the SDK learnt about the user while initialising.
struct AdSdkConfiguration {
    /// Two-letter country code of the user ("US", "JP"); none when the SDK could not tell.
    std::optional<std::string> countryCode;
};

/// The events of one ad format, raised on the main thread. Every event names the ad unit first.
/// Banners raise loaded, loadFailed, clicked and revenuePaid; interstitials add displayed,
/// displayFailed and hidden; rewarded ads add receivedReward, raised before hidden when the ad was
/// watched to the end.
struct AdFormatEvents {
    Engine::Event<const std::string&, const AdInfo&> loaded;
    Engine::Event<const std::string&, const AdErrorInfo&> loadFailed;
    Engine::Event<const std::string&, const AdInfo&> displayed;
    Engine::Event<const std::string&, const AdErrorInfo&, const AdInfo&> displayFailed;
    Engine::Event<const std::string&, const AdInfo&> clicked;
    Engine::Event<const std::string&, const AdInfo&> hidden;
    /// Once per impression, with the revenue in the record.
    Engine::Event<const std::string&, const AdInfo&> revenuePaid;
    Engine::Event<const std::string&, const AdReward&, const AdInfo&> receivedReward;
};

/// The ad mediation SDK as the game sees it: initialisation with a configuration, a banner,
/// interstitial and rewarded ads by ad unit id, two debugger screens, and the events of each format.
///
/// No call blocks: loads and shows return at once and their outcome arrives later as events (a load's
/// success is learnt by asking whether the unit is ready). Misuse (a show without a loaded ad, a call
/// before initialisation) is answered with an event or ignored, never an exception. The
/// implementations are runtime systems, so the host adds one (the local ad network, or a test's fake)
/// and the game finds it with `runtime.GetSystem<Sdk::AdSdk>()`. Main thread only; events are raised
/// on the main thread too. Listeners must unsubscribe before they are destroyed.
class AdSdk : public Engine::RuntimeSystem {
public:
    /// Starts the SDK's asynchronous initialisation. Fails at once (with the reason) when the SDK
    /// cannot start at all; otherwise IsInitialized becomes true later.
    virtual Engine::Result<void> Initialize() = 0;
    /// True once initialisation has finished; it stays true.
    virtual bool IsInitialized() const = 0;
    /// The configuration learnt while initialising; an error before that.
    virtual Engine::Result<AdSdkConfiguration> Configuration() const = 0;

    /// Creates the banner of a unit; it loads (and refreshes) by itself and raises loaded when it has
    /// an ad. It stays hidden until ShowBanner.
    virtual void CreateBanner(const std::string& adUnitId, BannerPosition position) = 0;
    virtual void SetBannerBackgroundColor(const std::string& adUnitId, const Engine::Color& color) = 0;
    virtual void ShowBanner(const std::string& adUnitId) = 0;
    virtual void HideBanner(const std::string& adUnitId) = 0;

    /// Asks for an ad for the unit; failure raises loadFailed, success makes the unit ready.
    virtual void LoadInterstitial(const std::string& adUnitId) = 0;
    virtual bool IsInterstitialReady(const std::string& adUnitId) const = 0;
    /// Shows the unit's loaded ad. `placement` is the game's label for where it shows (none for none).
    virtual void ShowInterstitial(const std::string& adUnitId, const std::optional<std::string>& placement,
                                  const std::optional<std::string>& customData) = 0;

    virtual void LoadRewardedAd(const std::string& adUnitId) = 0;
    virtual bool IsRewardedAdReady(const std::string& adUnitId) const = 0;
    virtual void ShowRewardedAd(const std::string& adUnitId, const std::optional<std::string>& placement,
                                const std::optional<std::string>& customData) = 0;

    /// Opens the screen that lists the mediated networks and the units' states.
    virtual void ShowMediationDebugger() = 0;
    /// Opens the screen that describes the ad on the screen.
    virtual void ShowCreativeDebugger() = 0;

    AdFormatEvents& BannerEvents() { return banner; }
    AdFormatEvents& InterstitialEvents() { return interstitial; }
    AdFormatEvents& RewardedEvents() { return rewarded; }
    AdFormatEvents& Events(AdFormat format);

protected:
    AdSdk() = default;

private:
    AdFormatEvents banner;
    AdFormatEvents interstitial;
    AdFormatEvents rewarded;
};

} // namespace Sdk
