/*
 * Drives FirebaseWrapper against a fake analytics SDK that records what reaches it and lets each
 * test decide how the dependency check ends. The wrapper starts the check when it is built, and
 * the test then completes or faults it by hand. Events, parameters and user properties go in
 * through the wrapper and are compared with what the fake stored, while failures are looked for in
 * the runtime's log. The fake must be added to the runtime before the wrapper is built, since a
 * wrapper on a runtime without an SDK fails at once.
 */
#include "analytics/FirebaseWrapper.h"

#include "platform/core/Runtime.h"
#include "platform/sdk/FakeAnalyticsSdk.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/TestRuntime.h"

namespace {

using Engine::LogType;
using Quelt::HyperCasual::Analytics;
using Quelt::HyperCasual::FirebaseWrapper;
using Param = Analytics::Param;
using Event = Analytics::Event;

class FirebaseWrapperTest : public testing::Test {
protected:
    Testing::TestRuntime rt;
    // Initialised from rt, so it must stay declared after it: members are built in declaration
    // order. The reference is to a system added to that runtime.
    Sdk::FakeAnalyticsSdk& sdk = rt->AddSystem<Sdk::FakeAnalyticsSdk>();
};

// Each row ends the check in one way and lists the flags and log lines that must follow. The dummy
// row has nothing to complete, because no check is started for it.
TEST_F(FirebaseWrapperTest, CheckOutcomesSetTheFlagsAndTheLogLines) {
    struct Case {
        const char* name;
        bool dummy;
        std::function<void(Sdk::FakeAnalyticsSdk&)> complete;
        bool ready;
        // Both line fields must point to a string, never be null, because the test reads their
        // first character to see whether a line is expected.
        const char* infoLine;  // empty: none
        const char* errorLine; // empty: none
        int exceptions;
    };
    const Case cases[] = {
        {"dummy", true, [](Sdk::FakeAnalyticsSdk&) {}, false, "", "", 0},
        {"available", false,
         [](Sdk::FakeAnalyticsSdk& s) { s.CompleteCheck(Sdk::DependencyStatus::Available); }, true,
         "FirebaseApp.CheckAndFixDependenciesAsync End: time=1.5 Status=Available", "", 0},
        {"unavailable", false,
         [](Sdk::FakeAnalyticsSdk& s) { s.CompleteCheck(Sdk::DependencyStatus::UnavailableUpdateRequired); },
         false, "FirebaseApp.CheckAndFixDependenciesAsync End: time=1.5 Status=UnavailableUpdateRequired",
         "Firebase Dependencies error: UnavailableUpdateRequired", 0},
        {"faulted", false, [](Sdk::FakeAnalyticsSdk& s) { s.FaultCheck("the task was cancelled"); }, false,
         "", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh runtime and fake for each row, instead of the fixture's, so that log counts and
        // checksStarted begin at zero.
        Testing::TestRuntime run;
        auto& fake = run->AddSystem<Sdk::FakeAnalyticsSdk>();
        // Time is advanced before the wrapper exists and not again afterwards, which is why the
        // expected End lines say time=1.5.
        run.StepSeconds(1.5, 0.25);
        FirebaseWrapper wrapper(c.dummy, run.Runtime());
        EXPECT_EQ(wrapper.Initializing(), !c.dummy);
        EXPECT_FALSE(wrapper.Ready());
        EXPECT_EQ(fake.checksStarted, c.dummy ? 0 : 1) << "a dummy never touches the SDK";
        c.complete(fake);
        // No frame is stepped between completing the check and this line, so the wrapper has to
        // take the result during the call itself.
        EXPECT_FALSE(wrapper.Initializing());
        EXPECT_EQ(wrapper.Ready(), c.ready);
        if (*c.infoLine != '\0') {
            EXPECT_EQ(run.CountLines(LogType::Log, c.infoLine), 1);
        }
        // Counts all Error lines, not just the expected one, so an extra error fails the row. A
        // faulted check must show up as an Exception line and leave this count at 0.
        EXPECT_EQ(run.CountLines(LogType::Error), *c.errorLine != '\0' ? 1 : 0);
        if (*c.errorLine != '\0') {
            EXPECT_EQ(run.CountLines(LogType::Error, c.errorLine), 1);
        }
        EXPECT_EQ(run.CountLines(LogType::Exception, "the task was cancelled"), c.exceptions);
    }
}

TEST_F(FirebaseWrapperTest, WithoutAnSdkTheWrapperFailsAndSaysSo) {
    // The fixture's runtime already has a fake SDK, so this case needs one of its own with no SDK
    // added.
    Testing::TestRuntime bare;
    FirebaseWrapper wrapper(false, bare.Runtime());
    EXPECT_FALSE(wrapper.Initializing());
    EXPECT_FALSE(wrapper.Ready());
    EXPECT_EQ(bare.CountLines(LogType::Error, "no analytics SDK"), 1);
    // No expectation follows: the call passes by returning without a crash or an exception, even
    // though the wrapper has no SDK to send to.
    wrapper.SendEvent(Event("qe_x", {}));
}

TEST_F(FirebaseWrapperTest, CompletionAfterTheWrapperIsGoneIsIgnored) {
    { FirebaseWrapper wrapper(false, rt.Runtime()); }
    // The check began in the wrapper's constructor and was still open when the wrapper was
    // destroyed, so this completion arrives for an object that no longer exists. The End line
    // would be logged if the result were still handled.
    sdk.CompleteCheck(Sdk::DependencyStatus::Available);
    EXPECT_EQ(rt.CountLines(LogType::Log, "CheckAndFixDependenciesAsync"), 0);
}

TEST_F(FirebaseWrapperTest, EventsUseThePredefinedNamesOrTheirOwnAndNamelessOnesAreNotSent) {
    struct Case {
        const char* name;
        Event event;
        // An empty optional differs from an empty string here: Event(std::string(), {}) is sent
        // under the name "", while Event(std::nullopt, {}) must not reach the SDK.
        std::optional<std::string> sentAs; // empty: not sent
    };
    const Case cases[] = {
        {"app open", Event(Analytics::EventType::AppOpen, {}), "app_open"},
        {"level start", Event(Analytics::EventType::LevelStart, {}), "level_start"},
        {"level end", Event(Analytics::EventType::LevelEnd, {}), "level_end"},
        {"custom", Event("qe_level_fail", {}), "qe_level_fail"},
        {"custom with an empty name", Event(std::string(), {}), ""},
        {"custom without a name", Event(std::nullopt, {}), std::nullopt},
        {"custom type given as a type", Event(Analytics::EventType::Custom, {}), std::nullopt},
    };
    // The check is never completed in this test, so these events must reach the SDK while the
    // wrapper is not yet Ready.
    FirebaseWrapper wrapper(false, rt.Runtime());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each row so that events[0] can only be the event of the current row.
        sdk.events.clear();
        wrapper.SendEvent(c.event);
        if (c.sentAs) {
            ASSERT_EQ(sdk.events.size(), 1u);
            EXPECT_EQ(sdk.events[0].name, *c.sentAs);
            EXPECT_FALSE(sdk.events[0].withParameters) << "no parameters: logged by name alone";
        } else {
            EXPECT_TRUE(sdk.events.empty());
        }
    }
}

TEST_F(FirebaseWrapperTest, ParametersBecomeTypedSdkParametersAndNamelessOnesNullEntries) {
    using P = Sdk::AnalyticsParameter;
    FirebaseWrapper wrapper(false, rt.Runtime());
    struct Case {
        const char* name;
        Param param;
        std::optional<P> expected;
    };
    const Case cases[] = {
        {"custom integer", Param("level_index", 4), P("level_index", std::int64_t{4})},
        {"custom double", Param("level_time", 30.5), P("level_time", 30.5)},
        {"custom string", Param("placement", "banner"), P("placement", std::string("banner"))},
        {"index", Param(Analytics::ParamType::Index, 2), P("index", std::int64_t{2})},
        {"level name", Param(Analytics::ParamType::LevelName, "Forest"),
         P("level_name", std::string("Forest"))},
        {"custom without a name", Param(std::nullopt, 1), std::nullopt},
    };
    // Every row is tested twice: converted alone, then as part of one event holding all six
    // parameters. The second pass shows that order is kept and that the nameless one still
    // occupies its place as a null entry.
    std::vector<Param> parameters;
    Sdk::AnalyticsSdk::Parameters expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wrapper.CreateFirebaseParameter(c.param), c.expected);
        parameters.push_back(c.param);
        expected.push_back(c.expected);
    }
    wrapper.SendEvent(Event("qe_mixed", parameters));
    ASSERT_EQ(sdk.events.size(), 1u);
    EXPECT_TRUE(sdk.events[0].withParameters);
    EXPECT_EQ(sdk.events[0].parameters, expected)
        << "a nameless parameter is a null entry; the event still goes";
}

TEST_F(FirebaseWrapperTest, WhatTheSdkThrowsIsLoggedAndGoesNoFurther) {
    FirebaseWrapper wrapper(false, rt.Runtime());
    sdk.throwOnLogEvent = [](std::string_view) { throw std::runtime_error("sdk exploded"); };
    // One event with parameters and one without, so that both ways of logging are covered; each
    // throws once, which gives the 2 Exception lines below.
    EXPECT_NO_THROW(wrapper.SendEvent(Event("qe_x", {Param("a", 1)})));
    EXPECT_NO_THROW(wrapper.SendEvent(Event("qe_y", {})));
    EXPECT_EQ(rt.CountLines(LogType::Exception, "sdk exploded"), 2);

    // Throws for the middle pair only, so the test can tell skipping one pair from giving up on
    // the rest: A and C must arrive, B must not.
    sdk.throwOnUserProperty = [](std::string_view key, std::string_view) {
        if (key == "test_group_1") {
            throw std::runtime_error("bad property");
        }
    };
    wrapper.SendUserProperty(
        Analytics::UserProperty({{"test_group_0", "A"}, {"test_group_1", "B"}, {"test_group_2", "C"}}));
    EXPECT_EQ(rt.CountLines(LogType::Exception, "bad property"), 1);
    EXPECT_EQ(sdk.userProperties, (std::vector<std::pair<std::string, std::string>>{{"test_group_0", "A"},
                                                                                    {"test_group_2", "C"}}))
        << "the pair after a failing one is still set";
}

} // namespace
