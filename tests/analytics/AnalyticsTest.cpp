/*
 * Tests the event layer that feeds an analytics SDK through FirebaseWrapper and an attribution SDK
 * through AdjustWrapper. Events and user properties wait in the Analytics object until a
 * FirebaseWrapper is attached and has finished initialising; if it is then ready they are sent,
 * otherwise the queued events are thrown away. Ad revenue and purchases also go to the attribution
 * side, whatever the state of the analytics side. ManualUpdate drains the queue, and an added
 * event leaves at once when the wrapper is ready. Parameter strings are bounded as soon as a Param
 * is constructed.
 */
#include "analytics/Analytics.h"

#include "analytics/AdjustWrapper.h"
#include "analytics/FirebaseWrapper.h"
#include "analytics/StoreItem.h"
#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/sdk/FakeAnalyticsSdk.h"
#include "platform/sdk/FakeAttributionSdk.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/TestRuntime.h"

namespace {

using Engine::LogType;
using Quelt::HyperCasual::AdjustWrapper;
using Quelt::HyperCasual::Analytics;
using Quelt::HyperCasual::FirebaseWrapper;
using Param = Analytics::Param;
using EventType = Analytics::EventType;

// Repeats a whole piece, which std::string(count, char) cannot do for characters of several bytes.
std::string Repeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

const std::string kMosquito = "\xf0\x9f\xa6\x9f"; // U+1F99F, two UTF-16 code units
const std::string kKa = "\xe8\x9a\x8a";           // U+868A, one unit in three bytes

// --- String bounds ------------------------------------------------------------------------------

struct BoundCase {
    const char* name;
    std::optional<std::string> value;
    std::string expected;
};

TEST(AnalyticsParam, StringValuesAreBoundedTo99Utf16UnitsWithoutSplittingAPair) {
    // A code point above U+FFFF takes two units. 97 + 2 = 99 fits, so the pair stays; 98 + 2 = 100
    // would be cut in the middle, so the pair goes and 98 units remain. In the same way 60 pairs
    // are 120 units, of which 49 pairs (98 units) are kept, because the 50th would straddle the
    // limit. The byte 0xff cannot occur in UTF-8 and counts as one unit.
    const BoundCase cases[] = {
        {"null", std::nullopt, ""},
        {"empty", "", ""},
        {"98 characters arrive whole", std::string(98, 'a'), std::string(98, 'a')},
        {"99 characters arrive whole", std::string(99, 'a'), std::string(99, 'a')},
        {"150 characters arrive as their first 99", std::string(150, 'a'), std::string(99, 'a')},
        {"units are counted, not bytes", Repeat(kKa, 150), Repeat(kKa, 99)},
        {"a pair that ends on the 99th unit stays", std::string(97, 'a') + kMosquito + "b",
         std::string(97, 'a') + kMosquito},
        {"a pair the cut would split is dropped whole", std::string(98, 'a') + kMosquito + "b",
         std::string(98, 'a')},
        {"pairs only", Repeat(kMosquito, 60), Repeat(kMosquito, 49)},
        {"bytes that are not UTF-8 count one unit each", std::string(150, '\xff'), std::string(99, '\xff')},
    };
    for (const BoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string_view> value =
            c.value ? std::optional<std::string_view>(*c.value) : std::nullopt;
        EXPECT_EQ(Analytics::BoundString(value), c.expected);
        // Both string constructors bound the value.
        EXPECT_EQ(Param(Analytics::ParamType::LevelName, value).StringValue(), c.expected);
        EXPECT_EQ(Param("custom", value).StringValue(), c.expected);
    }
}

TEST(AnalyticsParam, EachConstructorSetsItsFieldsAndLeavesTheOthersZeroOrNull) {
    struct Case {
        const char* name;
        Param param;
        Analytics::ParamType type;
        Analytics::ValueType valueType;
        std::optional<std::string> customName;
        std::int64_t intValue;
        double floatValue;
        std::optional<std::string> stringValue;
    };
    using PT = Analytics::ParamType;
    using VT = Analytics::ValueType;
    // A typed parameter has no custom name, and a named one has type Custom, even when the name is
    // null. A null string value becomes "", whereas integer and floating-point parameters leave
    // the string null. 1 << 40 does not fit in 32 bits, so it shows that integers are not
    // narrowed. 1.25f and 2.5 are exact in binary, which lets them be compared with ==.
    const Case cases[] = {
        {"type, integer", Param(PT::Index, std::int64_t{7}), PT::Index, VT::Int, std::nullopt, 7, 0.0,
         std::nullopt},
        {"type, double", Param(PT::Index, 2.5), PT::Index, VT::Float, std::nullopt, 0, 2.5, std::nullopt},
        {"type, string", Param(PT::LevelName, "Level 3"), PT::LevelName, VT::String, std::nullopt, 0, 0.0,
         "Level 3"},
        {"type, null string", Param(PT::LevelName, nullptr), PT::LevelName, VT::String, std::nullopt, 0, 0.0,
         ""},
        {"name, integer", Param("level_index", 3), PT::Custom, VT::Int, "level_index", 3, 0.0, std::nullopt},
        {"name, 64-bit integer", Param("big", std::int64_t{1} << 40), PT::Custom, VT::Int, "big",
         std::int64_t{1} << 40, 0.0, std::nullopt},
        {"name, float", Param("level_time", 1.25f), PT::Custom, VT::Float, "level_time", 0, 1.25,
         std::nullopt},
        {"name, string", Param("placement", std::string("banner")), PT::Custom, VT::String, "placement", 0,
         0.0, "banner"},
        {"null name", Param(std::nullopt, 1.0), PT::Custom, VT::Float, std::nullopt, 0, 1.0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.param.Type(), c.type);
        EXPECT_EQ(c.param.ValueType(), c.valueType);
        EXPECT_EQ(c.param.CustomName(), c.customName);
        EXPECT_EQ(c.param.IntValue(), c.intValue);
        EXPECT_EQ(c.param.FloatValue(), c.floatValue);
        EXPECT_EQ(c.param.StringValue(), c.stringValue);
    }
}

// --- The queue ----------------------------------------------------------------------------------

/// A runtime with the fake SDKs, the attribution wrapper on a "CpiKit" object (started, so that the
/// purchase token can be read; without a registered key provider that logs the AdKeys error line) and
/// an Analytics over it.
class AnalyticsTest : public testing::Test {
protected:
    // ManualStart finds no registered keys here, so it sends no session event and
    // attributionSdk.events starts empty.
    void SetUp() override { adjust.ManualStart(); }

    // Makes a wrapper and hands it to analytics, returning a shared pointer so that the test can
    // still ask for its state. The wrapper stays initialising until the test completes or faults
    // the check on analyticsSdk; a dummy does not wait for one.
    std::shared_ptr<FirebaseWrapper> Attach(bool isDummy = false) {
        auto wrapper = std::make_shared<FirebaseWrapper>(isDummy, rt.Runtime());
        analytics->SetFirebase(wrapper);
        return wrapper;
    }

    std::vector<std::string> EventNames() const {
        std::vector<std::string> names;
        for (const auto& event : analyticsSdk.events) {
            names.push_back(event.name);
        }
        return names;
    }

    Testing::TestRuntime rt;
    Sdk::FakeAnalyticsSdk& analyticsSdk = rt->AddSystem<Sdk::FakeAnalyticsSdk>();
    Sdk::FakeAttributionSdk& attributionSdk = rt->AddSystem<Sdk::FakeAttributionSdk>();
    AdjustWrapper& adjust = rt.Create("CpiKit").AddComponent<AdjustWrapper>();
    // Declared last, so it is destroyed before the runtime that owns adjust. A unique_ptr lets a
    // test swap in a new Analytics with an empty queue.
    std::unique_ptr<Analytics> analytics = std::make_unique<Analytics>(adjust);
};

TEST_F(AnalyticsTest, EventsQueuedBeforeAndDuringTheCheckArriveLaterInOrderWithUserPropertiesFirst) {
    // Initialize(true) queues qe_first_open and qe_session_start, so with level_start three events
    // wait. User properties are held apart and are not counted.
    analytics->Initialize(true);
    analytics->AddEvent(EventType::LevelStart, {Param("total_play_time", 12.5)});
    analytics->SetUserProperty({{"test_group_0", "B"}, {"test_group_1", "A"}});
    analytics->ManualUpdate();
    EXPECT_EQ(analytics->QueuedEventCount(), 3u) << "nothing leaves before a wrapper is attached";

    auto wrapper = Attach();
    analytics->AddEvent("qe_store_review", {});
    analytics->ManualUpdate();
    EXPECT_TRUE(wrapper->Initializing());
    EXPECT_EQ(analytics->QueuedEventCount(), 4u) << "nothing leaves while the wrapper initialises";
    EXPECT_TRUE(analyticsSdk.calls.empty());

    analyticsSdk.CompleteCheck(Sdk::DependencyStatus::Available);
    EXPECT_EQ(analytics->QueuedEventCount(), 4u)
        << "the queue drains at the next drain, not inside the completion";
    analytics->ManualUpdate();
    EXPECT_EQ(analytics->QueuedEventCount(), 0u);
    // The properties were set after level_start was queued, yet they go first, in the order given.
    // The events follow in the order they were added, across the Attach call.
    const std::vector<std::string> expected = {
        "property test_group_0=B", "property test_group_1=A", "event qe_first_open",
        "event qe_session_start",  "event level_start",       "event qe_store_review",
    };
    EXPECT_EQ(analyticsSdk.calls, expected);

    const Sdk::AnalyticsParameter version("version", std::string(rt->Application().version));
    EXPECT_EQ(analyticsSdk.events[0].parameters, (Sdk::AnalyticsSdk::Parameters{version}));
    EXPECT_EQ(analyticsSdk.events[1].parameters, (Sdk::AnalyticsSdk::Parameters{version}));
    EXPECT_EQ(analyticsSdk.events[2].parameters,
              (Sdk::AnalyticsSdk::Parameters{Sdk::AnalyticsParameter("total_play_time", 12.5)}));
    EXPECT_FALSE(analyticsSdk.events[3].withParameters) << "an empty parameter list is sent by name alone";
    EXPECT_TRUE(attributionSdk.events.empty()) << "the attribution wrapper ignores analytics events";
}

TEST_F(AnalyticsTest, SecondRunQueuesOnlyTheSessionStartAndLaterEventsLeaveAtOnce) {
    // false leaves out qe_first_open, so the session start is the single queued event.
    analytics->Initialize(false);
    Attach();
    analyticsSdk.CompleteCheck(Sdk::DependencyStatus::Available);
    analytics->ManualUpdate();
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"qe_session_start"}));

    analytics->AddEvent(EventType::LevelEnd, {Param("level_index", 0), Param("total_play_time", 3.0)});
    EXPECT_EQ(analytics->QueuedEventCount(), 0u)
        << "once the wrapper is ready an event leaves as it is added";
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"qe_session_start", "level_end"}));
}

TEST_F(AnalyticsTest, EventsDrainedWhileTheWrapperIsNotReadyAreLostButRevenueAndPurchasesReachAttribution) {
    struct Case {
        const char* name;
        bool dummy;
        std::function<void(Sdk::FakeAnalyticsSdk&)> complete;
    };
    const Case cases[] = {
        {"dummy", true, [](Sdk::FakeAnalyticsSdk&) {}},
        {"failed check", false,
         [](Sdk::FakeAnalyticsSdk& sdk) { sdk.CompleteCheck(Sdk::DependencyStatus::UnavailableMissing); }},
        {"faulted check", false, [](Sdk::FakeAnalyticsSdk& sdk) { sdk.FaultCheck("the task failed"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The SDKs are shared by the cases, so their records are cleared. userProperties is not,
        // because it must still be empty after each case.
        analyticsSdk.events.clear();
        attributionSdk.events.clear();
        attributionSdk.adRevenues.clear();
        analytics = std::make_unique<Analytics>(adjust);
        analytics->Initialize(true);
        analytics->SetUserProperty({{"test_group_0", "A"}});
        auto wrapper = Attach(c.dummy);
        c.complete(analyticsSdk);
        EXPECT_FALSE(wrapper->Initializing());
        EXPECT_FALSE(wrapper->Ready());
        // A wrapper that is still initialising holds the queue back; this one has finished without
        // becoming ready, so the drain discards the two start-up events.
        analytics->ManualUpdate();
        EXPECT_EQ(analytics->QueuedEventCount(), 0u) << "the queue is emptied";

        analytics->AddRevenueEvent("interstitial", 0.0125, "LocalNetwork", "3f9c2a7b1e8d4c60", "Level 2");
        Quelt::HyperCasual::StoreItem item("remove_ads", false);
        item.localizedPrice = Quelt::Decimal(150, 0);
        item.currencyCode = "JPY";
        // The literal is split because a hex escape runs on through the hex digits that follow:
        // joined, the digits 150 would become part of \xa5.
        item.priceString = "\xef\xbf\xa5"
                           "150";
        analytics->AddPurchaseEvent(item);

        EXPECT_TRUE(analyticsSdk.events.empty()) << "nothing reaches the analytics SDK";
        EXPECT_TRUE(analyticsSdk.userProperties.empty());
        ASSERT_EQ(attributionSdk.adRevenues.size(), 1u);
        const Sdk::AdRevenueRecord& revenue = attributionSdk.adRevenues[0];
        EXPECT_EQ(revenue.source, "applovin_max_sdk");
        EXPECT_EQ(revenue.revenue, 0.0125);
        EXPECT_EQ(revenue.currency, "USD");
        EXPECT_EQ(revenue.network, "LocalNetwork");
        EXPECT_EQ(revenue.adUnit, "3f9c2a7b1e8d4c60");
        EXPECT_EQ(revenue.placement, "Level 2");
        // No ManualUpdate runs after the revenue and purchase calls, so the attribution side is
        // reached directly and not through the queue.
        ASSERT_EQ(attributionSdk.events.size(), 1u);
        EXPECT_EQ(attributionSdk.events[0].token, std::nullopt)
            << "the purchase event goes even without a token";
        EXPECT_EQ(attributionSdk.events[0].revenue, 150.0);
        EXPECT_EQ(attributionSdk.events[0].currency, "JPY");
    }
}

TEST_F(AnalyticsTest, RevenuePurchaseAndErrorEventsCarryTheirParameters) {
    // Initialize is not called, so no start-up events come before the ones checked here. With the
    // check complete, each event leaves without a ManualUpdate.
    Attach();
    analyticsSdk.CompleteCheck(Sdk::DependencyStatus::Available);
    analytics->AddRevenueEvent("rewarded", 0.02, std::nullopt, std::nullopt, std::nullopt);
    Quelt::HyperCasual::StoreItem item("coins_100", true);
    // Decimal keeps the written scale: the log line shows 1.50, while the SDK parameter is the
    // double 1.5.
    item.localizedPrice = *Quelt::Decimal::Parse("1.50");
    item.currencyCode = "USD";
    item.priceString = "$1.50";
    analytics->AddPurchaseEvent(item);
    analytics->AddErrorEvent(std::string(150, 'e'));
    analytics->AddErrorEvent(std::nullopt);

    using P = Sdk::AnalyticsParameter;
    using List = Sdk::AnalyticsSdk::Parameters;
    ASSERT_EQ(EventNames(), (std::vector<std::string>{"qe_revenue", "qe_purchase", "qe_error", "qe_error"}));
    // The first argument, not the null last one, becomes the placement, and the three null values
    // add no parameter.
    EXPECT_EQ(analyticsSdk.events[0].parameters,
              (List{P("placement", std::string("rewarded")), P("revenue", 0.02)}));
    EXPECT_EQ(analyticsSdk.events[1].parameters,
              (List{P("id", std::string("coins_100")), P("price", 1.5), P("currency", std::string("USD"))}));
    EXPECT_EQ(analyticsSdk.events[2].parameters, (List{P("arg", std::string(99, 'e'))}));
    // A null message still produces an event, with an empty arg.
    EXPECT_EQ(analyticsSdk.events[3].parameters, (List{P("arg", std::string())}));
    EXPECT_EQ(rt.CountLines(LogType::Log, "PurchaseEvent: coins_100 1.50 USD $1.50"), 1);
}

TEST_F(AnalyticsTest, UserPropertiesAreSentOnceAndALaterValueIsNeverDelivered) {
    Attach();
    analyticsSdk.CompleteCheck(Sdk::DependencyStatus::Available);
    analytics->SetUserProperty({{"test_group_0", "A"}});
    analytics->SetUserProperty({{"test_group_0", "B"}});
    analytics->ManualUpdate();
    // The first value given for a name wins: B neither follows A nor replaces it, so a property
    // cannot be corrected by setting it again.
    EXPECT_EQ(analyticsSdk.userProperties,
              (std::vector<std::pair<std::string, std::string>>{{"test_group_0", "A"}}));
}

TEST_F(AnalyticsTest, GoneAttributionWrapperIsReportedOnceAndNothingBreaks) {
    // analytics was built over adjust and now outlives it. The step lets the destruction take
    // effect, so the calls below have to notice the loss instead of using the object.
    Engine::Destroy(adjust.SceneObject());
    rt.Step();
    Attach(true);
    analytics->AddRevenueEvent("banner", 0.001, "n", "u", "p");
    analytics->AddEvent("qe_ad_click", {Param("placement", "banner")});
    // Two events are added but one line is logged, and the revenue is dropped before it reaches
    // the SDK.
    EXPECT_EQ(rt.CountLines(LogType::Error, "attribution wrapper has been destroyed"), 1);
    EXPECT_TRUE(attributionSdk.adRevenues.empty());
}

} // namespace
