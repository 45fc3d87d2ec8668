/*
 * Drives a simulated ad network on a stepped runtime and compares the events it raises with what a
 * game would see from an ad SDK. A test sets rates and delays, initialises the network, requests
 * loads, steps until their latency has passed and then shows the ad; results come as events in
 * later frames, except that a click acts at once. The fixture attaches one log to the banner,
 * interstitial and rewarded events, so the order across formats can be checked. Rates of 0 and 1
 * make outcomes certain, and the views stand in for the player's taps.
 */
#include "platform/sdk/LocalAdNetwork.h"

#include "platform/core/Runtime.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/TestRuntime.h"

namespace {

using Sdk::AdFormat;
using Sdk::LocalAdNetwork;
using Sdk::LocalAdNetworkSettings;

// Steps of one frame at 60 per second. Waits are chosen with a margin of several frames around the
// delay under test, so the summed rounding doesn't matter.
constexpr double kFrame = 1.0 / 60.0;
const std::string kUnit = "inter-unit";

/// Records every event of every format as "format:event:unit", and keeps the last records.
struct EventLog {
    // Kept in the order of arrival; tests compare the whole list when order matters and use Count
    // when it doesn't.
    std::vector<std::string> lines;
    std::vector<Sdk::AdInfo> revenues;
    // Shared by failed loads and failed displays, so back() is the latest failure of either kind.
    std::vector<Sdk::AdErrorInfo> errors;

    void Attach(Sdk::AdSdk& sdk) {
        for (const AdFormat format : {AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded}) {
            const std::string name = Sdk::AdFormatName(format);
            Sdk::AdFormatEvents& events = sdk.Events(format);
            // The name is copied because it is local to the loop, while the log is held by its
            // address and so must stay in place as long as the network can raise events.
            events.loaded.AddListener([this, name](const std::string& unit, const Sdk::AdInfo&) {
                lines.push_back(name + ":loaded:" + unit);
            });
            events.loadFailed.AddListener(
                [this, name](const std::string& unit, const Sdk::AdErrorInfo& error) {
                    lines.push_back(name + ":loadFailed:" + unit);
                    errors.push_back(error);
                });
            events.displayed.AddListener([this, name](const std::string& unit, const Sdk::AdInfo&) {
                lines.push_back(name + ":displayed:" + unit);
            });
            events.displayFailed.AddListener(
                [this, name](const std::string& unit, const Sdk::AdErrorInfo& error, const Sdk::AdInfo&) {
                    lines.push_back(name + ":displayFailed:" + unit);
                    errors.push_back(error);
                });
            events.clicked.AddListener([this, name](const std::string& unit, const Sdk::AdInfo&) {
                lines.push_back(name + ":clicked:" + unit);
            });
            events.hidden.AddListener([this, name](const std::string& unit, const Sdk::AdInfo&) {
                lines.push_back(name + ":hidden:" + unit);
            });
            events.revenuePaid.AddListener([this, name](const std::string& unit, const Sdk::AdInfo& info) {
                lines.push_back(name + ":revenuePaid:" + unit);
                revenues.push_back(info);
            });
            events.receivedReward.AddListener(
                [this, name](const std::string& unit, const Sdk::AdReward&, const Sdk::AdInfo&) {
                    lines.push_back(name + ":receivedReward:" + unit);
                });
        }
    }
    // Counts whole lines that are equal, not partial matches, so a unit whose name merely contains
    // another is not mixed in.
    int Count(const std::string& line) const {
        int count = 0;
        for (const std::string& l : lines) {
            count += l == line ? 1 : 0;
        }
        return count;
    }
};

class LocalAdNetworkTest : public ::testing::Test {
protected:
    // Fixes the country unless a test gives one, so that results don't depend on the machine. The
    // log is attached before initialisation, which means no event can slip past it.
    LocalAdNetwork& Make(LocalAdNetworkSettings settings = {}) {
        if (!settings.countryCode) {
            settings.countryCode = "JP";
        }
        auto& network = rt->AddSystem<LocalAdNetwork>(rt.Runtime(), settings);
        log.Attach(network);
        return network;
    }
    LocalAdNetwork& MakeInitialised(LocalAdNetworkSettings settings = {}) {
        LocalAdNetwork& network = Make(settings);
        EXPECT_TRUE(network.Initialize().Ok());
        // Steps three frames beyond the delay, since it runs out on game time and the network only
        // notices in a step.
        rt.StepSeconds(static_cast<double>(settings.initializationSeconds) + 0.05, kFrame);
        EXPECT_TRUE(network.IsInitialized());
        return network;
    }
    /// Loads the unit and steps until it is ready (fill 1).
    void LoadReady(LocalAdNetwork& network, AdFormat format, const std::string& unit) {
        if (format == AdFormat::Rewarded) {
            network.LoadRewardedAd(unit);
        } else {
            network.LoadInterstitial(unit);
        }
        // Loads take 0.75 to 1.25 of the mean latency, so twice the mean covers the slowest; the
        // extra 0.1 s still gives some frames when the latency is 0.
        rt.StepSeconds(2.0 * static_cast<double>(network.Settings().loadLatencySeconds) + 0.1, kFrame);
    }

    Testing::TestRuntime rt;
    EventLog log;
};

TEST_F(LocalAdNetworkTest, InitialisesAfterItsDelayAndReportsTheCountry) {
    LocalAdNetwork& network = Make({.countryCode = "cn", .initializationSeconds = 0.5f});
    EXPECT_FALSE(network.Configuration().Ok());
    ASSERT_TRUE(network.Initialize().Ok());
    EXPECT_FALSE(network.IsInitialized()) << "initialisation finishes later, not inside the call";
    // 0.4 s is short of the 0.5 s delay; the next 0.15 s bring the total to 0.55 s. The lower-case
    // country given above comes back in capitals.
    rt.StepSeconds(0.4, kFrame);
    EXPECT_FALSE(network.IsInitialized());
    rt.StepSeconds(0.15, kFrame);
    ASSERT_TRUE(network.IsInitialized());
    const auto configuration = network.Configuration();
    ASSERT_TRUE(configuration.Ok());
    EXPECT_EQ(configuration->countryCode, "CN");
}

TEST_F(LocalAdNetworkTest, AnInjectedInitialisationFailureIsReturnedAndNothingInitialises) {
    LocalAdNetwork& network = Make({.initializationError = "no configuration server"});
    const auto started = network.Initialize();
    ASSERT_FALSE(started.Ok());
    EXPECT_NE(started.ErrorMessage().find("no configuration server"), std::string::npos);
    // The failure was returned at once; stepping on shows that no delayed initialisation follows
    // it.
    rt.StepSeconds(2.0, kFrame);
    EXPECT_FALSE(network.IsInitialized());
}

TEST_F(LocalAdNetworkTest, ALoadTakesItsLatencyAndFillsWhenTheFillRateIsOne) {
    LocalAdNetwork& network = MakeInitialised({.fillRate = 1.f, .loadLatencySeconds = 1.f});
    network.LoadInterstitial(kUnit);
    EXPECT_FALSE(network.IsInterstitialReady(kUnit)) << "a load never completes inside the call";
    rt.StepSeconds(0.7, kFrame); // the shortest latency is 0.75 of the mean
    EXPECT_FALSE(network.IsInterstitialReady(kUnit));
    rt.StepSeconds(0.6, kFrame); // the longest is 1.25
    EXPECT_TRUE(network.IsInterstitialReady(kUnit));
    EXPECT_EQ(log.Count("INTER:loaded:" + kUnit), 1);
    // Asking whether the ad is ready, as done three times above, must not count as a request.
    EXPECT_EQ(network.LoadRequestCount(AdFormat::Interstitial, kUnit), 1);
}

TEST_F(LocalAdNetworkTest, LoadsFailWithNoFillOrNoNetwork) {
    LocalAdNetwork& network = MakeInitialised({.fillRate = 0.f, .loadLatencySeconds = 0.5f});
    network.LoadRewardedAd("rewarded-unit");
    // The longest latency is 1.25 × 0.5 = 0.625 s, so the load has ended by now.
    rt.StepSeconds(1.0, kFrame);
    EXPECT_FALSE(network.IsRewardedAdReady("rewarded-unit"));
    ASSERT_EQ(log.Count("REWARDED:loadFailed:rewarded-unit"), 1);
    EXPECT_EQ(log.errors.back().code, Sdk::AdErrorCode::NoFill);

    // The settings can be changed while the network runs. A certain fill leaves the missing
    // connection as the only reason for the second failure.
    network.Settings().fillRate = 1.f;
    rt->Application().SetReachabilitySource([] { return Engine::NetworkReachability::NotReachable; });
    network.LoadRewardedAd("rewarded-unit");
    rt.StepSeconds(1.0, kFrame);
    ASSERT_EQ(log.Count("REWARDED:loadFailed:rewarded-unit"), 2);
    EXPECT_EQ(log.errors.back().code, Sdk::AdErrorCode::NoNetwork);
}

TEST_F(LocalAdNetworkTest, AShownInterstitialPaysOnceCountsEveryClickAndClosesItselfHeadless) {
    LocalAdNetwork& network = MakeInitialised({.fillRate = 1.f, .adSeconds = 3.f, .interstitialEcpm = 10.0});
    LoadReady(network, AdFormat::Interstitial, kUnit);
    // Drops the line from loading, so the list compared below starts with the show.
    log.lines.clear();

    network.ShowInterstitial(kUnit, "level_end", std::nullopt);
    EXPECT_TRUE(log.lines.empty()) << "no event is raised inside the show call";
    EXPECT_FALSE(network.IsInterstitialReady(kUnit)) << "the loaded ad is used up";
    rt.Step(kFrame);
    ASSERT_TRUE(network.Views().CardVisible());
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"INTER:displayed:" + kUnit, "INTER:revenuePaid:" + kUnit}));
    ASSERT_EQ(log.revenues.size(), 1u);
    // An eCPM is the price of a thousand impressions: 10 / 1000 = 0.01 for one, with a spread of
    // half that to either side.
    EXPECT_GE(log.revenues[0].revenue, 0.005);
    EXPECT_LE(log.revenues[0].revenue, 0.015);
    EXPECT_EQ(log.revenues[0].placement, "level_end");
    EXPECT_FALSE(log.revenues[0].networkName.empty());

    network.Views().CardButton()->Click();
    network.Views().CardButton()->Click();
    EXPECT_EQ(log.Count("INTER:clicked:" + kUnit), 2)
        << "the SDK reports every click; the game de-duplicates";
    // Hardly any of the 3 s has passed, so the countdown must still contain a 3.
    EXPECT_NE(network.Views().CountdownText()->GetText().find('3'), std::string::npos);

    // With the frame in which it appeared, the ad has run just over 2.8 s and stays up; the next
    // 0.3 s take it past 3 s.
    rt.StepSeconds(2.8, kFrame);
    EXPECT_TRUE(network.Views().CardVisible());
    rt.StepSeconds(0.3, kFrame);
    EXPECT_FALSE(network.Views().CardVisible());
    EXPECT_EQ(log.Count("INTER:hidden:" + kUnit), 1);
    EXPECT_EQ(log.Count("INTER:revenuePaid:" + kUnit), 1);
}

// endEvents is the complete list after the ad has appeared, in order, so an extra reward fails as
// surely as a missing one.
struct RewardCase {
    std::string name;
    bool closeEarly;
    std::vector<std::string> endEvents;
};

TEST_F(LocalAdNetworkTest, ARewardedAdGrantsItsRewardBeforeHiddenOnlyWhenWatchedToTheEnd) {
    const std::string unit = "rewarded-unit";
    const std::vector<RewardCase> cases = {
        {"watched", false, {"REWARDED:receivedReward:" + unit, "REWARDED:hidden:" + unit}},
        {"closed early", true, {"REWARDED:hidden:" + unit}},
    };
    LocalAdNetwork& network = MakeInitialised({.fillRate = 1.f, .adSeconds = 2.f});
    for (const RewardCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoadReady(network, AdFormat::Rewarded, unit);
        network.ShowRewardedAd(unit, std::nullopt, std::nullopt);
        rt.Step(kFrame);
        // The ad is now on screen; clearing here removes its load, display and revenue lines and
        // leaves only what its end raises.
        log.lines.clear();
        if (c.closeEarly) {
            rt.StepSeconds(1.0, kFrame);
            // Closes after 1 s of 2, before the reward is earned. The hidden event is raised
            // inside the click, so no further step is needed before the comparison.
            network.Views().CloseButton()->Click();
        } else {
            rt.StepSeconds(2.1, kFrame);
        }
        EXPECT_EQ(log.lines, c.endEvents);
        // The cases share one network, so the screen must be free again before the next one shows
        // its ad.
        EXPECT_FALSE(network.ShowingFullScreenAd());
    }
}

TEST_F(LocalAdNetworkTest, InteractiveAdsWaitForTheCloseButton) {
    LocalAdNetwork& network = MakeInitialised({.fillRate = 1.f, .adSeconds = 1.f, .interactive = true});
    LoadReady(network, AdFormat::Interstitial, kUnit);
    network.ShowInterstitial(kUnit, std::nullopt, std::nullopt);
    // Five times the ad's length: a non-interactive ad would have closed itself long before.
    rt.StepSeconds(5.0, kFrame);
    EXPECT_TRUE(network.Views().CardVisible());
    EXPECT_EQ(log.Count("INTER:hidden:" + kUnit), 0);
    network.Views().CloseButton()->Click();
    EXPECT_FALSE(network.Views().CardVisible());
    EXPECT_EQ(log.Count("INTER:hidden:" + kUnit), 1);
}

TEST_F(LocalAdNetworkTest, ShowsThatCannotHappenRaiseDisplayFailedOnTheNextFrame) {
    LocalAdNetwork& network = MakeInitialised({.fillRate = 1.f});
    // Nothing has been loaded yet, so the show has to fail, and the failure comes as an event in
    // the next frame instead of inside the call.
    network.ShowInterstitial(kUnit, std::nullopt, std::nullopt);
    EXPECT_EQ(log.Count("INTER:displayFailed:" + kUnit), 0);
    rt.Step(kFrame);
    ASSERT_EQ(log.Count("INTER:displayFailed:" + kUnit), 1);
    EXPECT_EQ(log.errors.back().code, Sdk::AdErrorCode::AdNotReady);

    LoadReady(network, AdFormat::Interstitial, kUnit);
    LoadReady(network, AdFormat::Rewarded, "rewarded-unit");
    network.ShowInterstitial(kUnit, std::nullopt, std::nullopt);
    // Asked in the same frame as the interstitial, which has already claimed the screen although
    // its card isn't up yet. The order of the two calls decides which one is refused.
    network.ShowRewardedAd("rewarded-unit", std::nullopt, std::nullopt);
    rt.Step(kFrame);
    ASSERT_EQ(log.Count("REWARDED:displayFailed:rewarded-unit"), 1);
    EXPECT_EQ(log.errors.back().code, Sdk::AdErrorCode::FullScreenAdAlreadyShowing);
    EXPECT_TRUE(network.IsRewardedAdReady("rewarded-unit")) << "a refused show keeps the loaded ad";
}

TEST_F(LocalAdNetworkTest, InjectedFailuresFailTheDisplayOrDropTheCloseEvent) {
    LocalAdNetwork& network = MakeInitialised({.fillRate = 1.f, .adSeconds = 1.f, .displayFailureRate = 1.f});
    LoadReady(network, AdFormat::Interstitial, kUnit);
    network.ShowInterstitial(kUnit, std::nullopt, std::nullopt);
    rt.Step(kFrame);
    EXPECT_EQ(log.Count("INTER:displayFailed:" + kUnit), 1);
    EXPECT_EQ(log.errors.back().code, Sdk::AdErrorCode::DisplayFailed);
    // A display that fails is no impression, so it must not pay.
    EXPECT_EQ(log.Count("INTER:revenuePaid:" + kUnit), 0);
    EXPECT_FALSE(network.Views().CardVisible());

    network.Settings().displayFailureRate = 0.f;
    // Now the display succeeds and the close event is certain to be lost, which lets a game test
    // how it copes when hidden never arrives.
    network.Settings().missingCloseRate = 1.f;
    LoadReady(network, AdFormat::Interstitial, kUnit);
    network.ShowInterstitial(kUnit, std::nullopt, std::nullopt);
    // The ad lasts 1 s, so its card has gone by itself; only the event is missing.
    rt.StepSeconds(1.5, kFrame);
    EXPECT_FALSE(network.Views().CardVisible());
    EXPECT_FALSE(network.ShowingFullScreenAd()) << "the next ad may be shown";
    // One and not two, because the first show ended in displayFailed.
    EXPECT_EQ(log.Count("INTER:displayed:" + kUnit), 1);
    EXPECT_EQ(log.Count("INTER:hidden:" + kUnit), 0);
}

TEST_F(LocalAdNetworkTest, TheBannerLoadsByItselfShowsAtItsPositionAndPaysPerImpression) {
    LocalAdNetwork& network = MakeInitialised({.fillRate = 1.f, .bannerRefreshSeconds = 10.f});
    network.CreateBanner("banner-unit", Sdk::BannerPosition::BottomCenter);
    network.SetBannerBackgroundColor("banner-unit", {0.75f, 0.75f, 0.75f, 0.75f});
    // No load is requested: creating the banner is enough to start one.
    rt.StepSeconds(2.0, kFrame);
    EXPECT_EQ(log.Count("BANNER:loaded:banner-unit"), 1);
    EXPECT_FALSE(network.Views().BannerVisible("banner-unit")) << "hidden until shown";
    EXPECT_EQ(log.Count("BANNER:revenuePaid:banner-unit"), 0) << "no impression while hidden";

    network.ShowBanner("banner-unit");
    // The impression, and with it the revenue, is counted in a step and not in the show call.
    rt.Step(kFrame);
    EXPECT_TRUE(network.Views().BannerVisible("banner-unit"));
    EXPECT_EQ(log.Count("BANNER:revenuePaid:banner-unit"), 1);
    network.Views().BannerButton("banner-unit")->Click();
    EXPECT_EQ(log.Count("BANNER:clicked:banner-unit"), 1);

    // The refresh falls due after 10 s and its load needs a little longer; 12 s is enough for one
    // and too short for a second.
    rt.StepSeconds(12.0, kFrame); // one refresh
    EXPECT_EQ(log.Count("BANNER:loaded:banner-unit"), 2);
    EXPECT_EQ(log.Count("BANNER:revenuePaid:banner-unit"), 2);

    network.HideBanner("banner-unit");
    EXPECT_FALSE(network.Views().BannerVisible("banner-unit"));
    // Three refresh periods, so a banner that went on refreshing while hidden would have raised
    // the count.
    rt.StepSeconds(30.0, kFrame);
    EXPECT_EQ(log.Count("BANNER:loaded:banner-unit"), 2) << "a hidden banner does not refresh";
}

TEST_F(LocalAdNetworkTest, AFailingBannerRetriesWithAGrowingDelay) {
    // Without latency each attempt fails almost at once, so the retry delays alone set the
    // timetable.
    LocalAdNetwork& network = MakeInitialised({.fillRate = 0.f, .loadLatencySeconds = 0.f});
    network.CreateBanner("banner-unit", Sdk::BannerPosition::TopCenter);
    // Coarse quarter-second steps keep ten minutes down to 2400 frames. Loads start near 0, 5, 15,
    // 35, 75, 155, 275, 395 and 515 s; the next would be due at 635 s.
    rt.StepSeconds(600.0, 0.25);
    // Retries after 5, 10, 20, 40, 80, then every 120 s: 1 + 5 + 3 loads in ten minutes.
    EXPECT_EQ(network.LoadRequestCount(AdFormat::Banner, "banner-unit"), 9);
}

TEST_F(LocalAdNetworkTest, TheSameSeedGivesTheSameRun) {
    // Builds its own runtime and network, so the seed is the only thing that differs between runs.
    // Fill rate 0.5 makes it matter, as each load may go either way.
    auto run = [](std::uint64_t seed) {
        Testing::TestRuntime runtime;
        auto& network = runtime->AddSystem<LocalAdNetwork>(
            runtime.Runtime(), LocalAdNetworkSettings{.fillRate = 0.5f, .countryCode = "US", .seed = seed});
        std::vector<std::string> trace;
        network.InterstitialEvents().loaded.AddListener([&](const std::string&, const Sdk::AdInfo& info) {
            trace.push_back(info.networkName + " " + info.creativeIdentifier);
        });
        network.InterstitialEvents().loadFailed.AddListener(
            [&](const std::string&, const Sdk::AdErrorInfo&) { trace.push_back("failed"); });
        network.InterstitialEvents().revenuePaid.AddListener(
            [&](const std::string&, const Sdk::AdInfo& info) {
                trace.push_back(std::to_string(info.revenue));
            });
        EXPECT_TRUE(network.Initialize().Ok());
        for (int i = 0; i < 20; ++i) {
            runtime.StepSeconds(3.0, kFrame);
            if (network.IsInterstitialReady("unit")) {
                network.ShowInterstitial("unit", std::nullopt, std::nullopt);
                runtime.StepSeconds(6.0, kFrame);
            }
            // Requested at the end of a round and judged in the next, after 3 s of stepping. The
            // first round therefore finds nothing to show.
            network.LoadInterstitial("unit");
        }
        return trace;
    };
    const auto first = run(7);
    EXPECT_EQ(first, run(7));
    // A different seed must change the trace; otherwise the equality above could hold simply
    // because the seed is ignored.
    EXPECT_NE(first, run(8));
    // Guards against comparing nearly empty traces: 19 of the 20 loads are followed by another
    // round, and each should leave at least one entry.
    EXPECT_GT(first.size(), 10u);
}

TEST_F(LocalAdNetworkTest, AThrowingListenerIsLoggedAndTheNetworkGoesOn) {
    LocalAdNetwork& network = MakeInitialised({.fillRate = 1.f});
    // Added after the log's own listener. Only the interstitial event throws, so the rewarded load
    // shows whether the network survives it.
    network.InterstitialEvents().loaded.AddListener(
        [](const std::string&, const Sdk::AdInfo&) { throw std::runtime_error("listener failed"); });
    network.LoadInterstitial(kUnit);
    network.LoadRewardedAd("rewarded-unit");
    rt.StepSeconds(3.0, kFrame);
    EXPECT_EQ(rt.CountLines(Engine::LogType::Exception, "listener failed"), 1);
    EXPECT_TRUE(network.IsRewardedAdReady("rewarded-unit"));
    EXPECT_EQ(log.Count("REWARDED:loaded:rewarded-unit"), 1);
}

TEST_F(LocalAdNetworkTest, BadSettingsAreReplacedWithAWarningThatNamesThem) {
    // Both values are out of range: a fill rate above 1 and a negative latency. Each must give
    // exactly one warning that quotes the setting and the value it had.
    Make({.fillRate = 1.5f, .loadLatencySeconds = -1.f});
    EXPECT_EQ(rt.CountLines(Engine::LogType::Warning, "fill rate = 1.5"), 1);
    EXPECT_EQ(rt.CountLines(Engine::LogType::Warning, "load latency = -1"), 1);
}

TEST_F(LocalAdNetworkTest, TheDebuggersDescribeTheUnitsAndTheLastAd) {
    LocalAdNetwork& network = MakeInitialised({.fillRate = 1.f});
    LoadReady(network, AdFormat::Interstitial, kUnit);
    network.ShowMediationDebugger();
    ASSERT_TRUE(network.Views().DebuggerVisible());
    EXPECT_NE(network.Views().DebuggerText()->GetText().find("INTER " + kUnit + ": ready"),
              std::string::npos);
    network.ShowInterstitial(kUnit, "menu", std::nullopt);
    // The ad appears in this step, and the creative debugger describes the last ad shown, so
    // asking before it would not find the placement.
    rt.Step(kFrame);
    network.ShowCreativeDebugger();
    EXPECT_NE(network.Views().DebuggerText()->GetText().find("Placement: menu"), std::string::npos);
}

} // namespace
