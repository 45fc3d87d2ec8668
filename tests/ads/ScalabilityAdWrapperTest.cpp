/*
 * Checks that the ad wrapper starts the attribution SDK once, whether a launcher and the engine
 * start it or a public call comes first, and that it then sends the right event tokens. The tokens
 * come from a key provider registered before each test, and the fake SDK keeps what arrives, in
 * order, for Tokens to read. Timed engagement events and the delivered attribution record are
 * tested against the same fake.
 */
#include "ads/ScalabilityAdWrapper.h"

#include "ads/ScalabilityAdWrapperLauncher.h"
#include "ads/TestKitTemplates.h"
#include "platform/core/Resources.h"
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
using Quelt::ScalabilityAdWrapper;

// Each event token has its own value, so an entry in the received list points to the call that
// sent it.
class EveryTokenKeys : public AdKeys {
public:
    std::optional<std::string> AdjustAppToken() const override { return "apptoken1234"; }
    std::optional<std::string> AdjustEngagementEventToken() const override { return "engage"; }
    std::optional<std::string> AdjustLevelEndEventToken() const override { return "lvlend"; }
    std::optional<std::string> AdjustLevelLoopEventToken() const override { return "lvloop"; }
    std::optional<std::string> AdjustLevelStartEventToken() const override { return "lvlsta"; }
    std::optional<std::string> AdjustSessionStartEventToken() const override { return "sessio"; }
};

class ScalabilityAdWrapperTest : public testing::Test {
protected:
    void SetUp() override {
        // Registered before a wrapper exists, because the wrapper's start already needs the app
        // token and the session token.
        AdKeys::RegisterDerivative<EveryTokenKeys>();
        Quelt::HyperCasual::RegisterTestKitTemplates(rt->Resources());
    }
    void TearDown() override { AdKeys::UnregisterDerivative<EveryTokenKeys>(); }

    std::vector<std::string> Tokens() const {
        std::vector<std::string> tokens;
        for (const auto& event : sdk.events) {
            // A missing token shows up as "(null)", so it cannot be mistaken for an empty one.
            tokens.push_back(event.token.value_or("(null)"));
        }
        return tokens;
    }

    ScalabilityAdWrapper& Launch() {
        rt.Create("Launcher").AddComponent<Quelt::HyperCasual::ScalabilityAdWrapperLauncher>();
        rt.StepFrames(2);
        ScalabilityAdWrapper* wrapper = rt.Scene().FindObjectOfType<ScalabilityAdWrapper>();
        EXPECT_NE(wrapper, nullptr);
        return *wrapper;
    }

    Testing::TestRuntime rt;
    // Initialised from the runtime above, so it has to stay declared after it.
    Sdk::FakeAttributionSdk& sdk = rt->AddSystem<Sdk::FakeAttributionSdk>();
};

TEST_F(ScalabilityAdWrapperTest, StartStartsTheSdkLikeTheAttributionWrapperAndSendsTheSessionToken) {
    ScalabilityAdWrapper& wrapper = Launch();
    EXPECT_EQ(wrapper.KitState(), ScalabilityAdWrapper::State::SdkInitialized);
    // Asserted, not just expected, because the following lines read the first start.
    ASSERT_EQ(sdk.starts.size(), 1u);
    EXPECT_EQ(sdk.starts[0].appToken, "apptoken1234");
    EXPECT_EQ(sdk.starts[0].environment, Sdk::AttributionEnvironment::Production);
    EXPECT_TRUE(sdk.starts[0].needsCost);
    // The SDK is given the name of the wrapper's own object as its callback target, so the name
    // must match the object in the scene.
    EXPECT_EQ(sdk.starts[0].callbackObjectName, wrapper.SceneObject().Name());
    EXPECT_EQ(Tokens(), (std::vector<std::string>{"sessio"}));
}

TEST_F(ScalabilityAdWrapperTest, PublicOperationsStartTheKitFirst) {
    auto& wrapper = rt.Create("Kit").AddComponent<ScalabilityAdWrapper>();
    // No frame has been stepped, so this call must start the kit itself; that is why the session
    // token comes before the level tokens. The true adds the loop token after the end token.
    wrapper.OnLevelEnd(true);
    EXPECT_EQ(wrapper.KitState(), ScalabilityAdWrapper::State::SdkInitialized);
    EXPECT_EQ(Tokens(), (std::vector<std::string>{"sessio", "lvlend", "lvloop"}));
    wrapper.OnLevelStart();
    wrapper.OnLevelEnd(false);
    // An empty token and a missing one are both dropped without sending an event, so the list
    // below grows by just the start and the end.
    wrapper.SendAdjustEvent("");
    wrapper.SendAdjustEvent(std::nullopt);
    EXPECT_EQ(Tokens(), (std::vector<std::string>{"sessio", "lvlend", "lvloop", "lvlsta", "lvlend"}));
    rt.Step();
    EXPECT_EQ(sdk.starts.size(), 1u) << "the engine's start must not start it twice";
}

TEST_F(ScalabilityAdWrapperTest, EngagementEventComesEveryIntervalAndCarriesTheExcess) {
    ScalabilityAdWrapper& wrapper = Launch();
    // Removes the session event, so that the counts below cover engagement events alone.
    sdk.events.clear();
    // Steps exact in binary: 119 × 0.25 + 0.3125 = 30.0625 s, then 119 × 0.25 + 0.1875 = 29.9375 s more;
    // the two start-up frames add 1/30 s, which moves neither edge across the interval.
    rt.StepFrames(119, 0.25);
    // With the start-up frames, about 29.78 s have passed, just short of the 30 s interval.
    EXPECT_TRUE(sdk.events.empty());
    rt.Step(0.3125);
    EXPECT_EQ(Tokens(), (std::vector<std::string>{"engage"}));
    rt.StepFrames(119, 0.25);
    EXPECT_EQ(sdk.events.size(), 1u);
    // About 0.096 s were left over from the first interval. With 29.75 s and this step the total
    // is about 30.03 s, so the second event is due; had the timer restarted from zero, it would
    // stand at 29.9375 s and send nothing.
    rt.Step(0.1875);
    EXPECT_EQ(sdk.events.size(), 2u) << "the excess of the first interval counts towards the second";
    (void)wrapper;
}

TEST_F(ScalabilityAdWrapperTest, AttributionIsKeptAndLoggedWithoutTheInstallReferrer) {
    ScalabilityAdWrapper& wrapper = Launch();
    Sdk::AttributionRecord record;
    record.adid = "adid1";
    record.network = "Organic";
    record.trackerName = "Organic";
    record.trackerToken = "abc123";
    record.fbInstallReferrer = "not kept here";
    ASSERT_TRUE(sdk.DeliverAttribution(record));
    ASSERT_TRUE(wrapper.Attribution().has_value());
    // The whole text is compared, including the heading's spelling, the tabs and the last line
    // break. Fields left unset print as a label with nothing after it, and the cost amount prints
    // as 0.
    const std::string expected = "[AttributeionInfo]\n"
                                 "\tAdId: adid1\n"
                                 "\tNetwork: Organic\n"
                                 "\tAdGroup: \n"
                                 "\tCampaign: \n"
                                 "\tCreative: \n"
                                 "\tClickLabel: \n"
                                 "\tTrackerName: Organic\n"
                                 "\tTrackerToken: abc123\n"
                                 "\tCostType: \n"
                                 "\tCostAmount: 0\n"
                                 "\tCostCurrency: \n";
    EXPECT_EQ(wrapper.Attribution()->ToString(), expected);
    // The multi-line text has to be logged as one entry, and just once.
    EXPECT_EQ(rt.CountLines(LogType::Log, expected), 1);
}

TEST_F(ScalabilityAdWrapperTest, ASecondLauncherFindsTheWrapperAndCreatesNothing) {
    Launch();
    rt.Create("LaterLauncher").AddComponent<Quelt::HyperCasual::ScalabilityAdWrapperLauncher>();
    rt.StepFrames(2);
    EXPECT_EQ(rt.Scene().FindObjectsOfType<ScalabilityAdWrapper>().size(), 1u);
    // The second launcher must not start the SDK again either.
    EXPECT_EQ(sdk.starts.size(), 1u);
}

} // namespace
