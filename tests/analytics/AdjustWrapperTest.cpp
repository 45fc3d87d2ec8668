/*
 * Tests the wrapper that turns game events into calls on an attribution SDK, with a fake SDK
 * recording what arrives. ManualStart looks up the AdKeys, starts the SDK and sends the session
 * event, so it has to come first. After it, level calls and purchases become events with the
 * tokens from those keys, ad revenue takes a call of its own, and ManualUpdate sends the
 * engagement event as scaled game time passes. Attribution comes back the other way, through a
 * callback given to the SDK at the start.
 */
#include "analytics/AdjustWrapper.h"

#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/sdk/FakeAttributionSdk.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/TestRuntime.h"

namespace {

using Engine::LogType;
using Quelt::AdKeys;
using Quelt::HyperCasual::AdjustWrapper;

/// Keys with every attribution token set, so that each event can be told apart.
class EveryTokenKeys : public AdKeys {
public:
    std::optional<std::string> AdjustAppToken() const override { return "apptoken1234"; }
    std::optional<std::string> AdjustEngagementEventToken() const override { return "engage"; }
    std::optional<std::string> AdjustLevelEndEventToken() const override { return "lvlend"; }
    std::optional<std::string> AdjustLevelLoopEventToken() const override { return "lvloop"; }
    std::optional<std::string> AdjustLevelStartEventToken() const override { return "lvlsta"; }
    std::optional<std::string> AdjustPurchaseEventToken() const override { return "purchs"; }
    std::optional<std::string> AdjustSessionStartEventToken() const override { return "sessio"; }
};

/// A runtime with the fake attribution SDK and a wrapper on an object named "CpiKit"; the keys in use
/// are EveryTokenKeys unless a test says otherwise.
class AdjustWrapperTest : public testing::Test {
protected:
    // The wrapper is a member and so exists before this registration; it still gets these tokens,
    // because it looks the keys up after construction.
    void SetUp() override { AdKeys::RegisterDerivative<EveryTokenKeys>(); }
    void TearDown() override { AdKeys::UnregisterDerivative<EveryTokenKeys>(); }

    std::vector<std::string> Tokens() const {
        std::vector<std::string> tokens;
        for (const Sdk::AttributionEvent& event : sdk.events) {
            // An absent token becomes "(null)", so an event sent without one stays visible in the
            // comparison.
            tokens.push_back(event.token.value_or("(null)"));
        }
        return tokens;
    }

    // rt must stay ahead of sdk and wrapper: both refer to objects made through it, and members
    // are initialised in declaration order.
    Testing::TestRuntime rt;
    Sdk::FakeAttributionSdk& sdk = rt->AddSystem<Sdk::FakeAttributionSdk>();
    AdjustWrapper& wrapper = rt.Create("CpiKit").AddComponent<AdjustWrapper>();
};

TEST_F(AdjustWrapperTest, ManualStartStartsTheSdkInProductionWithCostDataAndSendsTheSessionEvent) {
    wrapper.ManualStart();
    ASSERT_EQ(sdk.starts.size(), 1u);
    const Sdk::AttributionConfig& config = sdk.starts[0];
    EXPECT_EQ(config.appToken, "apptoken1234");
    EXPECT_EQ(config.environment, Sdk::AttributionEnvironment::Production);
    EXPECT_TRUE(config.needsCost);
    EXPECT_EQ(config.callbackObjectName, "CpiKit");
    EXPECT_TRUE(static_cast<bool>(config.attributionChanged));
    EXPECT_EQ(Tokens(), (std::vector<std::string>{"sessio"}));
}

TEST_F(AdjustWrapperTest, LevelOperationsSendTheirTokensInOrder) {
    wrapper.ManualStart();
    sdk.events.clear();
    wrapper.OnLevelStart();
    wrapper.OnLevelEnd(false);
    wrapper.OnLevelEnd(true);
    // OnLevelEnd(false) gives lvlend alone, while OnLevelEnd(true) gives lvlend and then lvloop.
    EXPECT_EQ(Tokens(), (std::vector<std::string>{"lvlsta", "lvlend", "lvlend", "lvloop"}));
}

TEST_F(AdjustWrapperTest, EngagementEventComesOncePerIntervalOfGameTimeAndTheExcessIsCarried) {
    wrapper.ManualStart();
    sdk.events.clear();
    const auto step = [&](double seconds) {
        rt.Step(seconds);
        wrapper.ManualUpdate();
    };
    // 29.9 s, then a 0.2 s frame: one event.
    for (int i = 0; i < 299; ++i) {
        step(0.1);
    }
    EXPECT_TRUE(sdk.events.empty());
    // 0.1 has no exact binary form, so the sums keep 0.1 s clear of the 30 s limit on either side:
    // 29.9 before this step, 30.1 after it.
    step(0.2);
    EXPECT_EQ(Tokens(), (std::vector<std::string>{"engage"}));

    // With steps exact in binary: 29.75 + 0.3125 = 30.0625 sends one and carries 0.0625, so the next
    // event is due after 29.9375 s more, not 30.
    AdjustWrapper& exact = rt.Create("Exact").AddComponent<AdjustWrapper>();
    // Both wrappers report to the same sdk, but from here on only exact is updated, so the counts
    // below are its own once its session event is cleared.
    exact.ManualStart();
    sdk.events.clear();
    const auto stepExact = [&](double seconds) {
        rt.Step(seconds);
        exact.ManualUpdate();
    };
    for (int i = 0; i < 119; ++i) {
        stepExact(0.25);
    }
    stepExact(0.3125);
    ASSERT_EQ(sdk.events.size(), 1u);
    for (int i = 0; i < 119; ++i) {
        stepExact(0.25);
    }
    EXPECT_EQ(sdk.events.size(), 1u);
    // The carried 0.0625 and 119 * 0.25 make 29.8125, and this step brings the sum to exactly 30,
    // so the event must come when the interval is reached, not just when it is passed. Had the
    // 0.0625 s been dropped, the sum would be 29.9375 and nothing would be sent.
    stepExact(0.1875);
    EXPECT_EQ(sdk.events.size(), 2u)
        << "the 0.0625 s beyond the first interval must count towards the second";
}

TEST_F(AdjustWrapperTest, EngagementTimerRunsOnScaledGameTime) {
    wrapper.engagementEventInterval = 1.f;
    wrapper.ManualStart();
    sdk.events.clear();
    rt->Time().SetTimeScale(0.f);
    // Ten seconds of steps against a 1 s interval would give about ten events if the time scale
    // were ignored.
    for (int i = 0; i < 100; ++i) {
        rt.Step(0.1);
        wrapper.ManualUpdate();
    }
    EXPECT_TRUE(sdk.events.empty()) << "paused game time must not advance the timer";
}

TEST_F(AdjustWrapperTest, RevenueGoesAsAdRevenueInDollarsAndPurchasesAsThePurchaseEvent) {
    wrapper.ManualStart();
    sdk.events.clear();
    wrapper.SendMaxRevenueEvent(0.0042, "LocalNetwork", "3f9c2a7b1e8d4c60", "Level 4");
    // Decimal(199, 2) is 199 with two decimal places, so 1.99 reaches the SDK, in the currency
    // passed here. The ad revenue call takes no currency and is reported in USD.
    wrapper.SendPurchaseEvent(Quelt::Decimal(199, 2), "EUR");
    ASSERT_EQ(sdk.adRevenues.size(), 1u);
    EXPECT_EQ(sdk.adRevenues[0].source, "applovin_max_sdk");
    EXPECT_EQ(sdk.adRevenues[0].revenue, 0.0042);
    EXPECT_EQ(sdk.adRevenues[0].currency, "USD");
    EXPECT_EQ(sdk.adRevenues[0].network, "LocalNetwork");
    EXPECT_EQ(sdk.adRevenues[0].adUnit, "3f9c2a7b1e8d4c60");
    EXPECT_EQ(sdk.adRevenues[0].placement, "Level 4");
    ASSERT_EQ(sdk.events.size(), 1u);
    EXPECT_EQ(sdk.events[0].token, "purchs");
    EXPECT_EQ(sdk.events[0].revenue, 1.99);
    EXPECT_EQ(sdk.events[0].currency, "EUR");
}

TEST_F(AdjustWrapperTest, EmptyTokensSendNothingButThePurchaseEvent) {
    // Has to come before ManualStart, which is when the keys are looked up; TearDown then finds
    // nothing left to remove.
    AdKeys::UnregisterDerivative<EveryTokenKeys>();
    wrapper.ManualStart();
    ASSERT_EQ(sdk.starts.size(), 1u);
    EXPECT_EQ(sdk.starts[0].appToken, std::nullopt) << "the base keys start the SDK without an app token";
    wrapper.OnLevelStart();
    wrapper.OnLevelEnd(true);
    for (int i = 0; i < 40; ++i) {
        rt.Step(1.0 / 3.0);
        wrapper.ManualUpdate();
    }
    EXPECT_TRUE(sdk.events.empty());
    wrapper.SendPurchaseEvent(Quelt::Decimal(1, 0), "USD");
    EXPECT_EQ(Tokens(), (std::vector<std::string>{"(null)"}));
    // AdKeys::Instantiate logs on each call when no class is registered, so a count of 1 shows
    // that the keys are fetched once and kept.
    EXPECT_EQ(rt.CountLines(LogType::Error, "AdKeys の派生クラスが見当たりません。"), 1);
}

TEST_F(AdjustWrapperTest, ConsentRecheckIsLoggedOnlyWhenTheAdServiceAsks) {
    wrapper.ManualStart();
    wrapper.CheckNewAttStatus();
    wrapper.OnMaxSdkInitialized();
    EXPECT_EQ(sdk.attStatusChecks, 2);
    EXPECT_EQ(rt.CountLines(LogType::Log, "Adjust.checkForNewAttStatus() called."), 1);
}

TEST_F(AdjustWrapperTest, ReportedAttributionIsKeptReplacedByLaterReportsAndLogged) {
    wrapper.ManualStart();
    EXPECT_FALSE(wrapper.Attribution().has_value());
    Sdk::AttributionRecord first;
    first.adid = "0123456789abcdef0123456789abcdef";
    first.network = "Organic";
    first.trackerName = "Organic";
    first.trackerToken = "abc123";
    ASSERT_TRUE(sdk.DeliverAttribution(first));
    ASSERT_TRUE(wrapper.Attribution().has_value());
    EXPECT_EQ(wrapper.Attribution()->Network, "Organic");
    // The expected text is built from the stored value, which ties the log line to what
    // Attribution() returns.
    EXPECT_EQ(rt.CountLines(LogType::Log, wrapper.Attribution()->ToString()), 1);

    Sdk::AttributionRecord second = first;
    second.network = "Paid";
    second.costAmount = 0.25;
    ASSERT_TRUE(sdk.DeliverAttribution(second));
    EXPECT_EQ(wrapper.Attribution()->Network, "Paid");
    EXPECT_EQ(wrapper.Attribution()->CostAmount, 0.25);
}

TEST(AdjustWrapperAttributionInfo, ToStringListsEveryFieldAndAnAbsentCostAsZero) {
    // The values are given by position, in the same order as the printed lines; reordering the
    // members would put them under the wrong labels.
    AdjustWrapper::AttributionInfo full{"adid1",     "Network1", "Group1",  "Campaign1",
                                        "Creative1", "Label1",   "Tracker", "tok123",
                                        "cpi",       0.35,       "USD",     "referrer"};
    EXPECT_EQ(full.ToString(), "[AttributeionInfo]\n"
                               "\tAdId: adid1\n"
                               "\tNetwork: Network1\n"
                               "\tAdGroup: Group1\n"
                               "\tCampaign: Campaign1\n"
                               "\tCreative: Creative1\n"
                               "\tClickLabel: Label1\n"
                               "\tTrackerName: Tracker\n"
                               "\tTrackerToken: tok123\n"
                               "\tCostType: cpi\n"
                               "\tCostAmount: 0.35\n"
                               "\tCostCurrency: USD\n"
                               "\tFbInstallReferrer: referrer\n");
    // With Network alone set, the other text labels are still printed with empty values and the
    // absent cost prints as 0, so the output keeps its thirteen lines.
    AdjustWrapper::AttributionInfo organic;
    organic.Network = "Organic";
    EXPECT_EQ(organic.ToString(), "[AttributeionInfo]\n"
                                  "\tAdId: \n"
                                  "\tNetwork: Organic\n"
                                  "\tAdGroup: \n"
                                  "\tCampaign: \n"
                                  "\tCreative: \n"
                                  "\tClickLabel: \n"
                                  "\tTrackerName: \n"
                                  "\tTrackerToken: \n"
                                  "\tCostType: \n"
                                  "\tCostAmount: 0\n"
                                  "\tCostCurrency: \n"
                                  "\tFbInstallReferrer: \n");
}

TEST_F(AdjustWrapperTest, CallsBeforeManualStartAreSkippedWithOneErrorLine) {
    wrapper.ManualUpdate();
    wrapper.OnLevelStart();
    wrapper.OnLevelEnd(true);
    wrapper.SendPurchaseEvent(Quelt::Decimal(1, 0), "USD");
    EXPECT_TRUE(sdk.events.empty());
    // Four skipped calls give one line, so a ManualUpdate called each frame before the start does
    // not fill the log.
    EXPECT_EQ(rt.CountLines(LogType::Error, "before ManualStart"), 1);
}

TEST_F(AdjustWrapperTest, AttributionForADestroyedWrapperIsDropped) {
    wrapper.ManualStart();
    Engine::Destroy(wrapper.SceneObject());
    // The step lets the destruction take effect. The wrapper reference is not used after it, so
    // the log has to tell whether the record was handled.
    rt.Step();
    Sdk::AttributionRecord record;
    record.network = "Organic";
    // The SDK still has the callback and delivers to it, so the callback itself has to notice that
    // its wrapper is gone.
    EXPECT_TRUE(sdk.DeliverAttribution(record));
    EXPECT_EQ(rt.CountLines(LogType::Log, "[AttributeionInfo]"), 0);
}

TEST(AdjustWrapperWithoutSdk, EveryCallIsSkippedAfterOneErrorLine) {
    Testing::TestRuntime rt;
    AdjustWrapper& wrapper = rt.Create("CpiKit").AddComponent<AdjustWrapper>();
    wrapper.ManualStart();
    wrapper.OnLevelStart();
    wrapper.SendMaxRevenueEvent(0.1, "n", "u", "p");
    wrapper.CheckNewAttStatus();
    // The count covers all four calls: the three after ManualStart are skipped without a second
    // line.
    EXPECT_EQ(rt.CountLines(LogType::Error, "no attribution SDK"), 1);
}

} // namespace
