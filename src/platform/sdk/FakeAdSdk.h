#pragma once

#include "platform/sdk/AdSdk.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Sdk {

/// A scriptable ad SDK for tests. It records every call it receives and answers from what the test
/// set: whether initialisation fails or has finished, the configuration, which units are ready. It
/// never raises an event by itself; the test raises each one through the format's events
/// (`sdk.InterstitialEvents().hidden.Invoke(unit, sdk.Info(...))`). A show consumes the unit's
/// readiness, as a real SDK's does. Add it with `runtime.AddSystem<Sdk::FakeAdSdk>()`.
class FakeAdSdk final : public AdSdk {
public:
    struct Call {
        std::string name;
        std::string adUnitId;
        std::optional<std::string> placement;
    };

    // What the test sets.
    /// When set, Initialize fails with this reason.
    std::optional<std::string> initializeError;
    /// Answer of Configuration once initialised; an error when none.
    std::optional<AdSdkConfiguration> configuration = AdSdkConfiguration{"US"};

    /// Makes IsInitialized true (initialisation finished).
    void CompleteInitialization() { initialized = true; }
    void SetReady(AdFormat format, const std::string& adUnitId, bool isReady);

    /// A record the events can carry.
    static AdInfo Info(AdFormat format, const std::string& adUnitId, double revenue = 0.0,
                       std::string networkName = "FakeNetwork", std::string placement = {});

    // What the test reads.
    const std::vector<Call>& Calls() const { return calls; }
    int CallCount(std::string_view name) const;
    /// Load requests for one unit of one format.
    int LoadCount(AdFormat format, const std::string& adUnitId) const;
    /// The last call with this name, or null.
    const Call* LastCall(std::string_view name) const;
    std::optional<BannerPosition> bannerPosition;
    std::optional<Engine::Color> bannerBackgroundColor;

    Engine::Result<void> Initialize() override;
    bool IsInitialized() const override { return initialized; }
    Engine::Result<AdSdkConfiguration> Configuration() const override;

    void CreateBanner(const std::string& adUnitId, BannerPosition position) override;
    void SetBannerBackgroundColor(const std::string& adUnitId, const Engine::Color& color) override;
    void ShowBanner(const std::string& adUnitId) override { Record("ShowBanner", adUnitId); }
    void HideBanner(const std::string& adUnitId) override { Record("HideBanner", adUnitId); }

    void LoadInterstitial(const std::string& adUnitId) override;
    bool IsInterstitialReady(const std::string& adUnitId) const override;
    void ShowInterstitial(const std::string& adUnitId, const std::optional<std::string>& placement,
                          const std::optional<std::string>& customData) override;

    void LoadRewardedAd(const std::string& adUnitId) override;
    bool IsRewardedAdReady(const std::string& adUnitId) const override;
    void ShowRewardedAd(const std::string& adUnitId, const std::optional<std::string>& placement,
                        const std::optional<std::string>& customData) override;

    void ShowMediationDebugger() override { Record("ShowMediationDebugger", {}); }
    void ShowCreativeDebugger() override { Record("ShowCreativeDebugger", {}); }

private:
    void Record(std::string name, std::string adUnitId, std::optional<std::string> placement = std::nullopt) {
        calls.push_back({std::move(name), std::move(adUnitId), std::move(placement)});
    }

    std::vector<Call> calls;
    // Transparent, so that asking whether a unit is ready builds no string.
    struct ReadyLess {
        using is_transparent = void;
        template <class A, class B> bool operator()(const A& a, const B& b) const {
            if (a.first != b.first) {
                return a.first < b.first;
            }
            return std::string_view(a.second) < std::string_view(b.second);
        }
    };
    std::set<std::pair<AdFormat, std::string>, ReadyLess> ready;
    std::map<std::pair<AdFormat, std::string>, int> loads;
    bool initialized = false;
};

} // namespace Sdk
