/*
 * Runs the ad service against the simulated ad network instead of a scripted fake, so loads,
 * shows, closes and revenue come from the network's own timing and rates. A rig owns the runtime,
 * adds the network to it and builds the service on top; the tests then only step frames and read
 * the service, the network's views and the recorded analytics and attribution. Settings are passed
 * when the rig is built, and Start has to come before a show or a load is requested.
 */
#include "ads/AdService.h"
#include "platform/sdk/LocalAdNetwork.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "AdsTestSupport.h"
#include "support/TestRuntime.h"

namespace {

using AdsTest::UnitIds;
using Quelt::HyperCasual::Analytics;
using Sdk::AdFormat;

constexpr double kFrame = 1.0 / 60.0;

/// The ad service over the local ad network, as the game runs it headless.
class LocalNetworkRig {
public:
    // The network is registered before the service rig is built, and both take the runtime, so the
    // order of the members below matters: rt first, then network, then rig.
    explicit LocalNetworkRig(Sdk::LocalAdNetworkSettings settings)
        : network(rt->AddSystem<Sdk::LocalAdNetwork>(rt.Runtime(), WithCountry(settings)))
        , rig(rt) {}

    void Start(const UnitIds& ids) {
        rig.Start(ids);
        // The network initialises in simulated time, so these two seconds must cover its start-up;
        // otherwise the assertion below fails.
        rt.StepSeconds(2.0, kFrame);
        ASSERT_TRUE(rig.Started());
    }
    /// Shows an interstitial and steps until the show routine ends (or `limit` seconds pass).
    void ShowInterstitial(double limit = 30.0) {
        rig.Run(rig.service->CoShowInterstitial(std::string("level_end")));
        // The limit keeps a show that never ends from hanging the test. The loop reports nothing
        // itself, so the caller has to check the outcome.
        for (double t = 0.0; rig.Running() && t < limit; t += kFrame) {
            rt.Step(kFrame);
        }
    }
    void StepUntilInterstitialReady(double limit = 30.0) {
        for (double t = 0.0; !rig.service->InterstitialReady() && t < limit; t += kFrame) {
            rt.Step(kFrame);
        }
        // In a helper, ASSERT leaves the helper and not the calling test; the failure is recorded,
        // but the caller's next lines still run.
        ASSERT_TRUE(rig.service->InterstitialReady());
    }

    // Members are built in this order and destroyed in reverse, so the runtime outlives the rig
    // and the reference that depend on it.
    Testing::TestRuntime rt;
    Sdk::LocalAdNetwork& network;
    AdsTest::AdServiceRig rig;

private:
    static Sdk::LocalAdNetworkSettings WithCountry(Sdk::LocalAdNetworkSettings settings) {
        // Fills in a country only when the test gave none, so a case such as "cn" keeps its own
        // value. A configuration without a country would make the service log an error and skip
        // its consent check.
        if (!settings.countryCode) {
            settings.countryCode = "JP";
        }
        return settings;
    }
};

TEST(AdServiceOnTheLocalNetwork,
     AFilledInterstitialLoadsShowsClosesAndItsRevenueReachesAnalyticsAndAttribution) {
    // An eCPM of 10 is the price of 1000 impressions, so one is worth about 10 / 1000 = 0.01. The
    // range accepted below, 0.005 to 0.015, allows half of that to either side.
    LocalNetworkRig local({.fillRate = 1.f, .adSeconds = 3.f, .interstitialEcpm = 10.0});
    local.Start({"inter-unit", std::nullopt, std::nullopt});
    local.StepUntilInterstitialReady();

    local.rig.Run(local.rig.service->CoShowInterstitial(std::string("level_end")));
    local.rt.Step(kFrame);
    EXPECT_TRUE(local.network.Views().CardVisible());
    EXPECT_TRUE(local.rig.service->Playing());
    // Two clicks on the same ad must end up as a single qe_ad_click, checked further down.
    local.network.Views().CardButton()->Click();
    local.network.Views().CardButton()->Click();
    local.rt.StepSeconds(3.5, kFrame);
    EXPECT_FALSE(local.rig.Running()) << "headless, the ad closed itself after its seconds";
    EXPECT_FALSE(local.network.Views().CardVisible());
    EXPECT_TRUE(local.rig.service->LastAdShown());
    EXPECT_FALSE(local.rig.ButtonShown());

    const auto revenues = local.rig.firebase->Named("qe_revenue");
    ASSERT_EQ(revenues.size(), 1u);
    EXPECT_EQ(revenues[0].Parameters()[0].StringValue(), "interstitial");
    const double revenue = revenues[0].Parameters()[1].FloatValue();
    EXPECT_GE(revenue, 0.005);
    EXPECT_LE(revenue, 0.015);
    ASSERT_EQ(local.rig.attribution.adRevenues.size(), 1u);
    const Sdk::AdRevenueRecord& record = local.rig.attribution.adRevenues[0];
    EXPECT_EQ(record.source, "applovin_max_sdk");
    EXPECT_EQ(record.currency, "USD");
    // Exact equality is intended: both reports must carry the same amount, not two separately
    // rounded ones.
    EXPECT_EQ(record.revenue, revenue);
    EXPECT_EQ(record.adUnit, "inter-unit");
    EXPECT_EQ(record.placement, "level_end");
    EXPECT_EQ(local.rig.firebase->Count("qe_ad_click"), 1);

    local.StepUntilInterstitialReady();
    EXPECT_EQ(local.network.LoadRequestCount(AdFormat::Interstitial, "inter-unit"), 2)
        << "reloaded after the close";
}

TEST(AdServiceOnTheLocalNetwork, AnAdWhoseCloseNeverComesIsEndedByTheEmergencyButtonAndTheGameRecovers) {
    LocalNetworkRig local({.fillRate = 1.f, .adSeconds = 2.f, .missingCloseRate = 1.f});
    local.Start({"inter-unit", std::nullopt, std::nullopt});
    local.StepUntilInterstitialReady();
    local.rig.Run(local.rig.service->CoShowInterstitial(std::nullopt));
    // The ad lasts 2 s, so after 4.5 s its card is gone, yet the button is still due. One more
    // second passes the five-second mark.
    local.rt.StepSeconds(4.5, kFrame);
    EXPECT_FALSE(local.network.Views().CardVisible()) << "the ad has gone";
    EXPECT_TRUE(local.rig.Running()) << "but its hidden event never came";
    EXPECT_FALSE(local.rig.ButtonShown());
    local.rt.StepSeconds(1.0, kFrame);
    ASSERT_TRUE(local.rig.ButtonShown());
    local.rig.button->Click();
    local.rt.Step(kFrame);
    EXPECT_FALSE(local.rig.Running());
    EXPECT_TRUE(local.rig.service->LastAdShown());

    // The button leaves the service as a close does: the used ad no longer counts as ready and the
    // next one loads, so the next opportunity shows an ad and reports no error.
    EXPECT_FALSE(local.rig.service->InterstitialReady());
    // Without this the second show would also lose its close event and could not end by itself.
    local.network.Settings().missingCloseRate = 0.f;
    local.StepUntilInterstitialReady();
    local.ShowInterstitial();
    EXPECT_EQ(local.rig.firebase->Count("qe_error"), 0);
    EXPECT_TRUE(local.rig.service->LastAdShown());
}

TEST(AdServiceOnTheLocalNetwork, TheLocalNetworksCountryReachesIsInChina) {
    LocalNetworkRig local({.countryCode = "cn"});
    local.Start({"inter-unit", std::nullopt, std::nullopt});
    EXPECT_TRUE(local.rig.service->IsInChina());
    EXPECT_EQ(local.rig.owner.attStatusChecks, 1);
}

// ids decides which formats run, while format and unit name the one whose requests are counted.
// The first two rows run the same units and differ in what they count.
struct NeverFillCase {
    std::string name;
    UnitIds ids;
    AdFormat format;
    std::string unit;
    bool askForRewarded;
};

// One simulated hour with a network that never fills: the service keeps asking, backing off to one
// request every 64 seconds plus the load's latency, and so stays within 60 requests per unit.
TEST(AdServiceReliability, AnHourWithoutFillStaysWithinSixtyLoadRequestsPerUnitAndNeverGivesUp) {
    const std::vector<NeverFillCase> cases = {
        {"interstitial",
         {"inter-unit", std::nullopt, "banner-unit"},
         AdFormat::Interstitial,
         "inter-unit",
         false},
        {"banner", {"inter-unit", std::nullopt, "banner-unit"}, AdFormat::Banner, "banner-unit", false},
        {"rewarded",
         {std::nullopt, "rewarded-unit", std::nullopt},
         AdFormat::Rewarded,
         "rewarded-unit",
         true},
    };
    constexpr double kLargeFrame = 0.25; // below the engine's 1/3 s cap, so no time is lost
    constexpr double kHour = 3600.0;
    for (const NeverFillCase& c : cases) {
        SCOPED_TRACE(c.name);
        LocalNetworkRig local({.fillRate = 0.f});
        local.Start(c.ids);
        // Rewarded ads load only on request, so this row has to ask once; the repeated requests
        // must then come from the service.
        if (c.askForRewarded) {
            local.rig.service->LoadRewarded();
        }
        // The last 70 s are counted apart. They are longer than the 64 s wait, with 6 s left for
        // the load's latency, so a service that still asks must send a request within them.
        local.rt.StepSeconds(kHour - 70.0, kLargeFrame);
        const int beforeLastMinute = local.network.LoadRequestCount(c.format, c.unit);
        local.rt.StepSeconds(70.0, kLargeFrame);
        const int requests = local.network.LoadRequestCount(c.format, c.unit);
        std::printf("[ measured ] %s: %d load requests in one hour without fill\n", c.name.c_str(), requests);
        // Waits of 2, 4, 8, 16 and 32 s put six requests into the first 62 s; one per 64 s then
        // adds about 3538 / 64 = 55. That makes 61, so the latency of the loads is what keeps the
        // total within the limit.
        EXPECT_LE(requests, 60);
        EXPECT_GT(requests, beforeLastMinute) << "still asking at the end of the hour";
        EXPECT_FALSE(local.rig.service->InterstitialReady());
    }
}

} // namespace
