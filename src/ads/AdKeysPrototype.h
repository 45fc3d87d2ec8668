#pragma once

#include "analytics/AdKeys.h"

/// This game's key provider: the interstitial and banner ad units, the attribution app token and the
/// engagement event token. Rewarded ads and the level and session tokens are switched off (empty);
/// the purchase token is not set at all (null). Registered at start-up by RegisterAdKeysPrototype().
class AdKeysPrototype : public Quelt::AdKeys {
public:
    AdKeysPrototype() = default;

    std::optional<std::string> MaxInterstitialAdUnitId() const override { return "3f9c2a7b1e8d4c60"; }
    std::optional<std::string> MaxRewardedAdUnitId() const override { return ""; }
    std::optional<std::string> MaxBannerAdUnitId() const override { return "a41d7e0c9b52f836"; }
    std::optional<std::string> AdjustAppToken() const override { return "q7mz2kx9w4tb"; }
    std::optional<std::string> AdjustEngagementEventToken() const override { return "x8k2pq"; }
    std::optional<std::string> AdjustLevelEndEventToken() const override { return ""; }
    std::optional<std::string> AdjustLevelLoopEventToken() const override { return ""; }
    std::optional<std::string> AdjustLevelStartEventToken() const override { return ""; }
    std::optional<std::string> AdjustSessionStartEventToken() const override { return ""; }
};
