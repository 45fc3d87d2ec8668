/*
 * Drives the ad service through a scripted ad SDK: a test raises the SDK's events by hand, steps
 * the runtime in small frames and checks the calls the SDK received and the analytics, attribution
 * and log lines that followed. The fixture shares one runtime, one fake and one service rig within
 * a test, so counts add up and are often compared with a value read earlier. Events change the
 * service's state at once, whereas its routines, timers and loads move on only when frames are
 * stepped. The service must be started and the SDK's initialisation completed before ads can load.
 */
#include "ads/AdService.h"

#include "platform/audio/LoopbackAudioDevice.h"
#include "platform/sdk/FakeAdSdk.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "AdsTestSupport.h"
#include "support/TestRuntime.h"

namespace {

using AdsTest::kAllFormats;
using AdsTest::UnitIds;
using Quelt::HyperCasual::Analytics;
using Sdk::AdFormat;

constexpr double kFrame = 1.0 / 60.0;
const std::string kInter = "inter-unit";
const std::string kRewarded = "rewarded-unit";
const std::string kBanner = "banner-unit";

// Gives the first parameter of that name, or nothing if the event has none. Comparing the result
// with a plain string then fails the check cleanly instead of reading a missing value.
std::optional<std::string> StringParam(const Analytics::Event& event, const std::string& name) {
    for (const Analytics::Param& p : event.Parameters()) {
        if (p.CustomName() == name) {
            return p.StringValue();
        }
    }
    return std::nullopt;
}

class AdServiceTest : public ::testing::Test {
protected:
    // The fake is registered in the runtime before the rig is built on it. The members are
    // declared in the same order, because the other two are initialised from rt.
    AdServiceTest()
        : sdk(rt->AddSystem<Sdk::FakeAdSdk>())
        , rig(rt) {}

    /// Starts the service and lets the fake SDK finish its initialisation.
    void StartReady(const UnitIds& ids = kAllFormats) {
        // The order counts: the service begins to wait, the SDK then reports that it is done, and
        // one frame lets the waiting start routine resume.
        rig.Start(ids);
        sdk.CompleteInitialization();
        rt.Step(kFrame);
        ASSERT_TRUE(rig.Started());
    }
    /// Steps frames until the unit has had `count` load requests; returns the time that took, or a
    /// negative value after `limit` seconds.
    double StepUntilLoads(AdFormat format, const std::string& unit, int count, double frame, double limit) {
        // Time is added up in whole frames, so a result can be off by about one frame and callers
        // compare with a tolerance. If the unit already has enough requests the result is 0.
        // Callers test for >= 0 where they only need the load to happen.
        double waited = 0.0;
        while (sdk.LoadCount(format, unit) < count) {
            if (waited > limit) {
                return -1.0;
            }
            rt.Step(frame);
            waited += frame;
        }
        return waited;
    }
    /// Makes the interstitial Ready through a readiness check.
    void MakeInterstitialReady() {
        sdk.SetReady(AdFormat::Interstitial, kInter, true);
        // The service notices the flag by polling, so a little over a second is stepped to be sure
        // a check falls inside. No loaded event is raised here.
        rt.StepSeconds(1.1, kFrame);
        ASSERT_TRUE(rig.service->InterstitialReady());
    }
    void MakeRewardedReady() {
        // The request has to come first, since the service does not look for a rewarded ad that
        // nobody asked for.
        rig.service->LoadRewarded();
        sdk.SetReady(AdFormat::Rewarded, kRewarded, true);
        rt.StepSeconds(1.1, kFrame);
        ASSERT_TRUE(rig.service->RewardedReady());
    }
    Sdk::AdInfo Info(AdFormat format, const std::string& unit, double revenue = 0.0) {
        return Sdk::FakeAdSdk::Info(format, unit, revenue);
    }

    Testing::TestRuntime rt;
    Sdk::FakeAdSdk& sdk;
    AdsTest::AdServiceRig rig;
};

TEST_F(AdServiceTest, StartsOnceTheSdkIsInitialisedAndSetsUpEachFormat) {
    rig.Start(kAllFormats);
    // A full second without completion shows that the service really waits and does not go on
    // after a few frames.
    rt.StepSeconds(1.0, kFrame);
    EXPECT_FALSE(rig.Started()) << "CoStart waits for the SDK";
    EXPECT_EQ(sdk.CallCount("Initialize"), 1);
    EXPECT_EQ(sdk.CallCount("LoadInterstitial"), 0) << "nothing loads before the service is ready";

    sdk.CompleteInitialization();
    rt.Step(kFrame);
    ASSERT_TRUE(rig.Started());
    EXPECT_EQ(sdk.CallCount("CreateBanner"), 1);
    EXPECT_EQ(sdk.bannerPosition, Sdk::BannerPosition::BottomCenter);
    EXPECT_EQ(sdk.bannerBackgroundColor, (Engine::Color{0.75f, 0.75f, 0.75f, 0.75f}));
    EXPECT_EQ(rig.owner.attStatusChecks, 1);
    EXPECT_FALSE(rig.ButtonShown());

    // The first load needs a frame of its own after the start, which is why other tests step once
    // more after StartReady before they count loads.
    rt.Step(kFrame);
    EXPECT_EQ(sdk.LoadCount(AdFormat::Interstitial, kInter), 1) << "the interstitial loads at once";
    rt.StepSeconds(30.0, kFrame);
    EXPECT_EQ(sdk.LoadCount(AdFormat::Rewarded, kRewarded), 0) << "rewarded ads load only when asked";
}

TEST_F(AdServiceTest, EmptyUnitIdsSwitchTheirFormatsOff) {
    // A missing id and an empty one must behave alike, so the same steps run for both, each with a
    // runtime of its own.
    for (const std::optional<std::string>& empty :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        SCOPED_TRACE(empty ? "empty string" : "none");
        Testing::TestRuntime runtime;
        auto& fake = runtime->AddSystem<Sdk::FakeAdSdk>();
        AdsTest::AdServiceRig off(runtime);
        off.Start({empty, empty, empty});
        fake.CompleteInitialization();
        runtime.StepSeconds(1.0, kFrame);
        ASSERT_TRUE(off.Started());
        off.service->LoadRewarded();
        // Even an ad reported ready under the empty id must not make the switched-off format count
        // as ready.
        fake.SetReady(AdFormat::Interstitial, "", true);
        runtime.StepSeconds(5.0, kFrame);
        EXPECT_EQ(fake.Calls().size(), 1u) << "only Initialize: no banner, no loads";
        EXPECT_FALSE(off.service->InterstitialReady());

        // The button is switched on by hand so that the check below proves the show request hides
        // it. Had it been hidden from the start, the check would pass whatever the request did.
        off.button->SceneObject().SetActive(true);
        off.Run(off.service->CoShowInterstitial(std::string("level_end")));
        EXPECT_FALSE(off.Running());
        EXPECT_FALSE(off.ButtonShown());
        off.Run(off.service->CoShowRewarded());
        EXPECT_FALSE(off.Running());
        EXPECT_FALSE(off.service->LastAdShown());
        EXPECT_TRUE(off.firebase->events.empty()) << "no event, not even qe_interstitial_not_ready";
    }
}

TEST_F(AdServiceTest, AnInterstitialThatIsNotReadyQueuesOneEventPerRequestAndShowsNothing) {
    StartReady({kInter, std::nullopt, std::nullopt});
    rt.Step(kFrame);
    // Two requests in a row show that the event is sent per request and not once per missing ad.
    // Each routine has to end at once, without a frame being stepped.
    for (int request = 1; request <= 2; ++request) {
        rig.Run(rig.service->CoShowInterstitial(std::string("level_end")));
        EXPECT_FALSE(rig.Running());
        EXPECT_EQ(rig.firebase->Count("qe_interstitial_not_ready"), request);
    }
    ASSERT_EQ(rig.firebase->Named("qe_interstitial_not_ready").size(), 2u);
    EXPECT_TRUE(rig.firebase->Named("qe_interstitial_not_ready")[0].Parameters().empty());
    EXPECT_EQ(sdk.CallCount("ShowInterstitial"), 0);
    EXPECT_FALSE(rig.service->Playing());
}

TEST_F(AdServiceTest, FailedLoadsBackOffTo64SecondsAndASuccessResetsTheCount) {
    StartReady({kInter, std::nullopt, std::nullopt});
    // Coarser frames shorten the long waits. The tolerance of 0.06 s used below is just over one
    // such frame.
    constexpr double frame = 0.05;
    ASSERT_GE(StepUntilLoads(AdFormat::Interstitial, kInter, 1, frame, 1.0), 0.0);
    // The wait is 2 to the power of the failure count, with the count capped at 6: the third
    // failure waits 8 s, the sixth 64 s, and the seventh and eighth stay at 64 s.
    const std::vector<double> delays = {2, 4, 8, 16, 32, 64, 64, 64};
    for (std::size_t i = 0; i < delays.size(); ++i) {
        SCOPED_TRACE(i + 1);
        sdk.InterstitialEvents().loadFailed.Invoke(kInter, {Sdk::AdErrorCode::NoFill, "no fill"});
        // Read after the failure was raised, so the time measured is the wait until the next
        // request and nothing before it.
        const int loads = sdk.LoadCount(AdFormat::Interstitial, kInter);
        EXPECT_NEAR(StepUntilLoads(AdFormat::Interstitial, kInter, loads + 1, frame, 100.0), delays[i], 0.06);
    }
    // The count in the log goes on rising after the wait has reached its cap: failure 8 still
    // reports t=64.
    EXPECT_EQ(rt.CountLines(Engine::LogType::Log, "Interstitial Load Failed: 3 t=8"), 1);
    EXPECT_EQ(rt.CountLines(Engine::LogType::Log, "Interstitial Load Failed: 6 t=64"), 1);
    EXPECT_EQ(rt.CountLines(Engine::LogType::Log, "Interstitial Load Failed: 8 t=64"), 1);

    // Readiness alone resets the failure count. The ad is then shown and hidden because a new
    // load, and with it a new failure, comes only once the ready ad has been used.
    MakeInterstitialReady();
    rig.Run(rig.service->CoShowInterstitial(std::nullopt));
    sdk.InterstitialEvents().hidden.Invoke(kInter, Info(AdFormat::Interstitial, kInter));
    const int loads = sdk.LoadCount(AdFormat::Interstitial, kInter);
    ASSERT_GE(StepUntilLoads(AdFormat::Interstitial, kInter, loads + 1, frame, 1.0), 0.0)
        << "reloads at once";
    sdk.InterstitialEvents().loadFailed.Invoke(kInter, {Sdk::AdErrorCode::NoFill, "no fill"});
    // One of the two lines comes from the first failure of the loop above, the other from this
    // failure. Without the reset this one would be number 9.
    EXPECT_EQ(rt.CountLines(Engine::LogType::Log, "Interstitial Load Failed: 1 t=2"), 2)
        << "the readiness check reset the count";
}

TEST_F(AdServiceTest, OfflineCountsAsAFailureWithATwoSecondRetryAndNoRequest) {
    rt->Application().SetReachabilitySource([] { return Engine::NetworkReachability::NotReachable; });
    StartReady({kInter, std::nullopt, std::nullopt});
    rt.StepSeconds(9.0, kFrame);
    EXPECT_EQ(sdk.LoadCount(AdFormat::Interstitial, kInter), 0);
    // At 0, 2, 4, 6 and 8 seconds, each a first failure.
    EXPECT_EQ(rt.CountLines(Engine::LogType::Log, "Interstitial Load Failed: 1 t=2"), 5);
    // Being offline never raises the count to 2, so the wait stays at 2 s however long the network
    // is away.
    EXPECT_EQ(rt.CountLines(Engine::LogType::Log, "Interstitial Load Failed: 2"), 0);

    // Clears the source set above. The next attempt is due at about 10 s, and 9 + 2.1 = 11.1 s
    // passes it with room to spare, while a second request is not yet expected.
    rt->Application().SetReachabilitySource({});
    rt.StepSeconds(2.1, kFrame);
    EXPECT_EQ(sdk.LoadCount(AdFormat::Interstitial, kInter), 1);
}

TEST_F(AdServiceTest, TheInterstitialCountdownIsFrozenWhileARewardedAdIsQueued) {
    StartReady({kInter, kRewarded, std::nullopt});
    rt.Step(kFrame);
    ASSERT_EQ(sdk.LoadCount(AdFormat::Interstitial, kInter), 1);
    // From here the interstitial has its whole 2 s wait ahead of it, as one frame is all that
    // passes before the rewarded load takes over.
    sdk.InterstitialEvents().loadFailed.Invoke(kInter, {Sdk::AdErrorCode::NoFill, "no fill"}); // waits 2 s

    rig.service->LoadRewarded();
    rt.Step(kFrame);
    ASSERT_EQ(sdk.LoadCount(AdFormat::Rewarded, kRewarded), 1);
    EXPECT_EQ(rt.CountLines(Engine::LogType::Log, "LoadRewarded"), 1);
    // Five times the interstitial's wait: had the countdown gone on, a second request would have
    // been sent long ago.
    rt.StepSeconds(10.0, kFrame); // the rewarded load never answers
    EXPECT_EQ(sdk.LoadCount(AdFormat::Interstitial, kInter), 1);

    sdk.SetReady(AdFormat::Rewarded, kRewarded, true);
    while (!rig.service->RewardedReady()) {
        rt.Step(kFrame);
    }
    // The full two seconds are still to run.
    EXPECT_NEAR(StepUntilLoads(AdFormat::Interstitial, kInter, 2, kFrame, 5.0), 2.0, 0.05);
}

struct SilenceCase {
    std::string name;
    std::function<void(AdServiceTest&)> end;
};

TEST_F(AdServiceTest, TheEmergencyButtonAppearsAfterFiveSecondsOfSilenceAndEndsTheShow) {
    StartReady({kInter, std::nullopt, std::nullopt});
    rt.Step(kFrame);
    MakeInterstitialReady();
    int shows = 0;
    // Both ways out of a show must leave the service in the same state, so the same checks follow
    // each. The lambdas only raise the event or click; the loop does the waiting.
    const std::vector<std::pair<std::string, std::function<void()>>> endings = {
        {"hidden event",
         [&] { sdk.InterstitialEvents().hidden.Invoke(kInter, Info(AdFormat::Interstitial, kInter)); }},
        {"emergency button", [&] { EXPECT_TRUE(rig.button->Click()); }},
    };
    for (const auto& [name, end] : endings) {
        SCOPED_TRACE(name);
        // The first pass starts with the ad made ready above. After it that ad is used up, so the
        // second pass has to wait for the service to find a new one.
        if (!rig.service->InterstitialReady()) {
            sdk.SetReady(AdFormat::Interstitial, kInter, true);
            rt.StepSeconds(2.1, kFrame);
            ASSERT_TRUE(rig.service->InterstitialReady());
        }
        rig.Run(rig.service->CoShowInterstitial(std::string("level_end")));
        ++shows;
        ASSERT_EQ(sdk.CallCount("ShowInterstitial"), shows);
        EXPECT_EQ(sdk.LastCall("ShowInterstitial")->placement, "level_end");
        EXPECT_TRUE(rig.service->Playing());
        // 4.9 s and then 0.2 s step across the five-second mark, so the button must appear between
        // them. The 1.9 s added further down bring the silence to 7 s.
        rt.StepSeconds(4.9, kFrame);
        EXPECT_FALSE(rig.ButtonShown());
        rt.StepSeconds(0.2, kFrame);
        EXPECT_TRUE(rig.ButtonShown());
        EXPECT_TRUE(rig.service->AnyVisible());
        rt.StepSeconds(1.9, kFrame);
        EXPECT_TRUE(rig.service->Playing()) << "7 s of silence still count as playing";
        EXPECT_TRUE(rig.Running());

        // The state changes inside the event or click itself, so it is checked before any frame.
        // The show routine sees it on the next frame, and only then has it ended and the button
        // gone.
        end();
        EXPECT_FALSE(rig.service->Playing());
        EXPECT_TRUE(rig.service->LastAdShown());
        EXPECT_FALSE(rig.service->InterstitialReady()) << "the used ad is reloaded, as after a close";
        rt.Step(kFrame);
        EXPECT_FALSE(rig.Running());
        EXPECT_FALSE(rig.ButtonShown());
    }
}

TEST_F(AdServiceTest, AShowRequestWhileAnAdPlaysIsIgnored) {
    StartReady({kInter, kRewarded, std::nullopt});
    rt.Step(kFrame);
    MakeInterstitialReady();
    // With the rewarded ad ready too, the running interstitial is the one reason left for refusing
    // the second request.
    MakeRewardedReady();
    rig.Run(rig.service->CoShowInterstitial(std::nullopt));
    // Started on the service directly, so that this routine has a handle of its own to check. It
    // must already have ended on return, without waiting for the interstitial to close.
    const Engine::RoutineHandle second = rig.service->StartRoutine(rig.service->CoShowRewarded());
    EXPECT_FALSE(rt->Routines().IsRunning(second));
    EXPECT_EQ(sdk.CallCount("ShowRewardedAd"), 0);
    EXPECT_TRUE(rig.service->Playing());
}

TEST_F(AdServiceTest, OnlyTheFirstClickOfEachShownAdOrBannerImpressionIsReported) {
    StartReady({kInter, std::nullopt, kBanner});
    rt.Step(kFrame);
    // Counts the reported clicks by placement, so that interstitial and banner clicks do not mix.
    // The count runs over the whole test, which is why the expected number equals the number of
    // ads shown so far.
    const auto clicks = [&](const std::string& placement) {
        int count = 0;
        for (const auto& event : rig.firebase->Named("qe_ad_click")) {
            count += StringParam(event, "placement") == placement ? 1 : 0;
        }
        return count;
    };
    for (int shown = 1; shown <= 2; ++shown) {
        SCOPED_TRACE(shown);
        MakeInterstitialReady();
        rig.Run(rig.service->CoShowInterstitial(std::nullopt));
        sdk.InterstitialEvents().clicked.Invoke(kInter, Info(AdFormat::Interstitial, kInter));
        sdk.InterstitialEvents().clicked.Invoke(kInter, Info(AdFormat::Interstitial, kInter));
        EXPECT_EQ(clicks("interstitial"), shown);
        // Closing the ad lets the service show the next one, whose first click must be reported
        // again.
        sdk.InterstitialEvents().hidden.Invoke(kInter, Info(AdFormat::Interstitial, kInter));
        rt.Step(kFrame);
    }

    sdk.BannerEvents().clicked.Invoke(kBanner, Info(AdFormat::Banner, kBanner));
    sdk.BannerEvents().clicked.Invoke(kBanner, Info(AdFormat::Banner, kBanner));
    EXPECT_EQ(clicks("banner"), 1);
    // For a banner, the paid revenue marks a new impression. Three clicks before and after it thus
    // give two reports: the second click is dropped, the third counts again.
    sdk.BannerEvents().revenuePaid.Invoke(kBanner, Info(AdFormat::Banner, kBanner, 0.0005));
    sdk.BannerEvents().clicked.Invoke(kBanner, Info(AdFormat::Banner, kBanner));
    EXPECT_EQ(clicks("banner"), 2) << "a new banner impression may be clicked again";
}

struct RevenueCase {
    AdFormat format;
    std::string unit;
    double revenue;
    std::string placement; // empty: nothing is reported
};

TEST_F(AdServiceTest, RevenueIsReportedWithItsPlacementAndZeroOrLessIsIgnored) {
    StartReady(kAllFormats);
    const std::vector<RevenueCase> cases = {
        {AdFormat::Interstitial, kInter, 0.0, ""},
        {AdFormat::Interstitial, kInter, -1.0, ""},
        {AdFormat::Interstitial, kInter, 0.0123, "interstitial"},
        {AdFormat::Rewarded, kRewarded, 0.02, "rewarded"},
        {AdFormat::Banner, kBanner, 0.0004, "banner"},
        {AdFormat::Banner, kBanner, 0.0, ""},
    };
    for (const RevenueCase& c : cases) {
        SCOPED_TRACE(std::string(Sdk::AdFormatName(c.format)) + " " + std::to_string(c.revenue));
        // The rows share one service, so both sizes are taken before the event and each row checks
        // only what it added. The rows that are ignored must leave both unchanged.
        const std::size_t events = rig.firebase->Named("qe_revenue").size();
        const std::size_t records = rig.attribution.adRevenues.size();
        Sdk::AdInfo info = Info(c.format, c.unit, c.revenue);
        // Set apart from the placement in the table to show that the two reports differ: analytics
        // gets the name of the format, attribution the placement that came with the SDK's event.
        info.placement = "sdk-placement";
        sdk.Events(c.format).revenuePaid.Invoke(c.unit, info);
        if (c.placement.empty()) {
            EXPECT_EQ(rig.firebase->Named("qe_revenue").size(), events);
            EXPECT_EQ(rig.attribution.adRevenues.size(), records);
            continue;
        }
        ASSERT_EQ(rig.firebase->Named("qe_revenue").size(), events + 1);
        const Analytics::Event event = rig.firebase->Named("qe_revenue").back();
        EXPECT_EQ(StringParam(event, "placement"), c.placement);
        ASSERT_EQ(event.Parameters().size(), 2u);
        // Read by position: the placement is parameter 0 and the amount parameter 1.
        EXPECT_DOUBLE_EQ(event.Parameters()[1].FloatValue(), c.revenue);
        ASSERT_EQ(rig.attribution.adRevenues.size(), records + 1);
        const Sdk::AdRevenueRecord& record = rig.attribution.adRevenues.back();
        EXPECT_EQ(record.revenue, c.revenue);
        EXPECT_EQ(record.network, "FakeNetwork");
        EXPECT_EQ(record.adUnit, c.unit);
        EXPECT_EQ(record.placement, "sdk-placement");
    }
}

TEST_F(AdServiceTest, AFailedDisplayReportsAnErrorAndReloadsAtOnce) {
    StartReady({kInter, std::nullopt, std::nullopt});
    rt.Step(kFrame);
    MakeInterstitialReady();
    // Taken before the show, so the check at the end counts just the reload that follows the
    // failure.
    const int loads = sdk.LoadCount(AdFormat::Interstitial, kInter);
    rig.Run(rig.service->CoShowInterstitial(std::nullopt));
    sdk.InterstitialEvents().displayFailed.Invoke(kInter, {Sdk::AdErrorCode::DisplayFailed, "failed"},
                                                  Info(AdFormat::Interstitial, kInter));
    EXPECT_FALSE(rig.service->Playing());
    EXPECT_FALSE(rig.service->LastAdShown());
    ASSERT_EQ(rig.firebase->Count("qe_error"), 1);
    // The text is compared exactly, so its spelling here has to match what the service sends.
    EXPECT_EQ(StringParam(rig.firebase->Named("qe_error")[0], "arg"), "AddService.InterstitialDisplayFailed");
    rt.Step(kFrame);
    EXPECT_FALSE(rig.Running());
    // The first frame ends the show routine; this second one gives the service the chance to send
    // the new load without any back-off.
    rt.Step(kFrame);
    EXPECT_EQ(sdk.LoadCount(AdFormat::Interstitial, kInter), loads + 1);
}

// displayFails is looked at first, so a row that sets it raises no reward or close event, and its
// rewarded flag serves only as the expected result.
struct RewardedCase {
    std::string name;
    bool rewarded;
    bool displayFails;
    bool reloadsAtOnce;
};

TEST_F(AdServiceTest, ARewardedAdIsReloadedAtOnceUnlessItGrantedItsReward) {
    StartReady({std::nullopt, kRewarded, std::nullopt});
    const std::vector<RewardedCase> cases = {
        {"watched", true, false, false},
        {"closed early", false, false, true},
        {"display failed", false, true, true},
    };
    for (const RewardedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Asks for an ad in each pass. After the watched ad nothing was reloaded, so the second
        // pass depends on this request.
        MakeRewardedReady();
        rig.Run(rig.service->CoShowRewarded());
        ASSERT_TRUE(rig.service->Playing());
        const Sdk::AdInfo info = Info(AdFormat::Rewarded, kRewarded);
        const int loads = sdk.LoadCount(AdFormat::Rewarded, kRewarded);
        if (c.displayFails) {
            sdk.RewardedEvents().displayFailed.Invoke(kRewarded, {Sdk::AdErrorCode::DisplayFailed, "x"},
                                                      info);
        } else {
            if (c.rewarded) {
                // The reward comes before the close, so it is already known when the close ends
                // the show and the reload is decided.
                sdk.RewardedEvents().receivedReward.Invoke(kRewarded, {"coins", 1}, info);
            }
            sdk.RewardedEvents().hidden.Invoke(kRewarded, info);
        }
        rt.Step(kFrame);
        EXPECT_FALSE(rig.Running());
        // The rows run in this order on one service: "watched" leaves the flag true, so "closed
        // early" also proves that a new show clears it.
        EXPECT_EQ(rig.service->LastRewardedReceived(), c.rewarded);
        EXPECT_EQ(rig.service->LastAdShown(), !c.displayFails);
        // Half a second leaves time for a reload to go out, and also for an unwanted one after the
        // watched ad to be noticed.
        rt.StepSeconds(0.5, kFrame);
        EXPECT_EQ(sdk.LoadCount(AdFormat::Rewarded, kRewarded), c.reloadsAtOnce ? loads + 1 : loads);
    }
    // Of the three rows just the failed display reports an error; closing an ad early is not one.
    EXPECT_EQ(rig.firebase->Count("qe_error"), 1);
}

TEST_F(AdServiceTest, AHideBeforeTheFirstBannerLoadDoesNotStopTheFirstLoadFromShowingIt) {
    StartReady({std::nullopt, std::nullopt, kBanner});
    // The hide is only noted here and reaches the SDK on the next frame.
    rig.service->HideBanner();
    rt.Step(kFrame);
    EXPECT_EQ(sdk.CallCount("HideBanner"), 1);
    rt.Step(kFrame);
    EXPECT_EQ(sdk.CallCount("HideBanner"), 1) << "the pending hide is done once";

    // The first load shows the banner although a hide came before it. That happens within the
    // event, so no frame is needed.
    sdk.BannerEvents().loaded.Invoke(kBanner, Info(AdFormat::Banner, kBanner));
    EXPECT_EQ(sdk.CallCount("ShowBanner"), 1);
    EXPECT_EQ(sdk.LastCall("ShowBanner")->adUnitId, kBanner);
    sdk.BannerEvents().loaded.Invoke(kBanner, Info(AdFormat::Banner, kBanner));
    EXPECT_EQ(sdk.CallCount("ShowBanner"), 1) << "later loads show nothing";
}

struct CountryCase {
    std::optional<std::string> country;
    bool inChina;
};

TEST(AdServiceCountry, CountryCodesThatNameChinaSetIsInChina) {
    // The two-letter code in lower case, the three-letter code and the plain name must all be
    // recognised.
    const std::vector<CountryCase> cases = {
        {"cn", true}, {"CHN", true}, {"China", true}, {"US", false}, {"JP", false}, {std::nullopt, false},
    };
    for (const CountryCase& c : cases) {
        SCOPED_TRACE(c.country.value_or("(none)"));
        Testing::TestRuntime rt;
        auto& sdk = rt->AddSystem<Sdk::FakeAdSdk>();
        // Set before the initialisation completes, because the service learns the country from the
        // configuration it is given then. Each row has a new runtime, so no country or log line
        // carries over.
        sdk.configuration = Sdk::AdSdkConfiguration{c.country};
        AdsTest::AdServiceRig rig(rt);
        rig.Start(kAllFormats);
        sdk.CompleteInitialization();
        rt.Step(kFrame);
        ASSERT_TRUE(rig.Started());
        EXPECT_EQ(rig.service->IsInChina(), c.inChina);
        // A configuration without a country is a failure: logged, and the consent check is skipped.
        EXPECT_EQ(rig.owner.attStatusChecks, c.country ? 1 : 0);
        EXPECT_EQ(rt.CountLines(Engine::LogType::Error, "no country code"), c.country ? 0 : 1);
    }
}

TEST(AdServiceStartUp, AnSdkThatCannotStartLeavesTheServiceReadyWithoutAds) {
    for (const bool sdkPresent : {true, false}) {
        SCOPED_TRACE(sdkPresent ? "initialisation fails" : "no SDK");
        Testing::TestRuntime rt;
        Sdk::FakeAdSdk* sdk = nullptr;
        if (sdkPresent) {
            sdk = &rt->AddSystem<Sdk::FakeAdSdk>();
            // The error has to be in place before Start, which calls Initialize. No completion is
            // raised in this test: the service must not wait for one after a failure.
            sdk->initializeError = "no configuration server";
        }
        AdsTest::AdServiceRig rig(rt);
        rig.Start(kAllFormats);
        EXPECT_TRUE(rig.Started()) << "the service is ready at once";
        EXPECT_EQ(rt.CountLines(Engine::LogType::Error, sdkPresent ? "no configuration server" : "no ad SDK"),
                  1);
        rt.StepSeconds(5.0, kFrame);
        if (sdk != nullptr) {
            EXPECT_EQ(sdk->Calls().size(), 1u) << "no callbacks, no loads";
        }
        // The formats still have unit ids here, so a show request counts as not ready and is
        // reported, unlike a format that was switched off by an empty id.
        rig.Run(rig.service->CoShowInterstitial(std::nullopt));
        EXPECT_FALSE(rig.Running());
        EXPECT_EQ(rig.firebase->Count("qe_interstitial_not_ready"), 1);
        EXPECT_EQ(rig.owner.attStatusChecks, 0);
    }
}

TEST_F(AdServiceTest, ClosingAnAdResetsTheAudioOutput) {
    auto device = Engine::LoopbackAudioDevice::Open(rt.Runtime());
    ASSERT_TRUE(device.Ok()) << device.ErrorMessage();
    // The device moves into the runtime, so from here on it is reached through loopback and no
    // longer through the local result.
    auto& loopback = rt->AddSystem(std::move(*device));
    StartReady({kInter, std::nullopt, std::nullopt});
    rt.Step(kFrame);
    MakeInterstitialReady();
    rig.Run(rig.service->CoShowInterstitial(std::nullopt));
    rt.StepSeconds(2.0, kFrame);
    const std::int64_t mixedBefore = loopback.MixedFrames();
    // The count must be high before the close. After a reset a single frame of 1/60 s has been
    // mixed at most, so the lower value below can come only from the count starting again.
    ASSERT_GT(mixedBefore, 48000);
    sdk.InterstitialEvents().hidden.Invoke(kInter, Info(AdFormat::Interstitial, kInter));
    rt.Step(kFrame);
    EXPECT_FALSE(rig.Running());
    EXPECT_LT(loopback.MixedFrames(), mixedBefore) << "a reset starts the device's count again";
}

} // namespace
