/*
 * Checks the strings AdKeysPrototype returns by length and alphabet, then its registration with
 * AdKeys, then what AdjustWrapper sends when it runs on those keys against a fake attribution SDK.
 * Registration is made through free and static functions, so it outlives the objects of a test. A
 * test that needs the prototype therefore registers it first, and the fixture removes it again
 * afterwards.
 */
#include "ads/AdKeysPrototype.h"

#include "ads/AdKeysRegistration.h"
#include "analytics/AdjustWrapper.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/sdk/FakeAttributionSdk.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "support/TestRuntime.h"

namespace {

using Engine::LogType;
using Quelt::AdKeys;

// An empty string passes, because the search finds no foreign character, so the caller has to
// check the length too. With the hex alphabet "12g4" stops at index 2 and gives false.
bool Only(const std::string& text, const char* alphabet) {
    return text.find_first_not_of(alphabet) == std::string::npos;
}

class AdKeysPrototypeTest : public testing::Test {
protected:
    // Also runs after the test that registers nothing, so the call has to cope with a type that is
    // not registered.
    void TearDown() override { AdKeys::UnregisterDerivative<AdKeysPrototype>(); }
};

TEST_F(AdKeysPrototypeTest, EveryValueHasTheFormItsServiceExpects) {
    constexpr const char* kHex = "0123456789abcdef";
    constexpr const char* kLowerAlnum = "abcdefghijklmnopqrstuvwxyz0123456789";
    struct Case {
        const char* name;
        std::function<std::optional<std::string>(const AdKeysPrototype&)> get;
        // Zero and empty are different demands: 0 asks for a string that is present but has no
        // characters.
        std::optional<std::size_t> length; // empty: the value must be null
        const char* alphabet;
    };
    const Case cases[] = {
        {"interstitial unit", &AdKeysPrototype::MaxInterstitialAdUnitId, 16, kHex},
        {"rewarded unit (off)", &AdKeysPrototype::MaxRewardedAdUnitId, 0, kHex},
        {"banner unit", &AdKeysPrototype::MaxBannerAdUnitId, 16, kHex},
        {"app token", &AdKeysPrototype::AdjustAppToken, 12, kLowerAlnum},
        {"engagement token", &AdKeysPrototype::AdjustEngagementEventToken, 6, kLowerAlnum},
        {"level end token (off)", &AdKeysPrototype::AdjustLevelEndEventToken, 0, kLowerAlnum},
        {"level loop token (off)", &AdKeysPrototype::AdjustLevelLoopEventToken, 0, kLowerAlnum},
        {"level start token (off)", &AdKeysPrototype::AdjustLevelStartEventToken, 0, kLowerAlnum},
        {"session token (off)", &AdKeysPrototype::AdjustSessionStartEventToken, 0, kLowerAlnum},
        {"purchase token (null, not empty)", &AdKeysPrototype::AdjustPurchaseEventToken, std::nullopt,
         kLowerAlnum},
    };
    const AdKeysPrototype keys;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> value = c.get(keys);
        if (!c.length) {
            EXPECT_EQ(value, std::nullopt);
            continue;
        }
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(value->size(), *c.length) << *value;
        EXPECT_TRUE(Only(*value, c.alphabet)) << *value;
    }
}

TEST_F(AdKeysPrototypeTest, AfterTheRegistrationInstantiateGivesAFreshPrototypeAndLogsNothing) {
    Engine::Log log;
    RegisterAdKeysPrototype();
    // A repeated registration must neither log an error nor stop Instantiate from making the
    // prototype.
    RegisterAdKeysPrototype();
    const std::unique_ptr<AdKeys> first = AdKeys::Instantiate(log);
    const std::unique_ptr<AdKeys> second = AdKeys::Instantiate(log);
    EXPECT_NE(dynamic_cast<AdKeysPrototype*>(first.get()), nullptr);
    EXPECT_NE(dynamic_cast<AdKeysPrototype*>(second.get()), nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

TEST_F(AdKeysPrototypeTest, WithTheGamesKeysOnlyTheEngagementEventIsSent) {
    RegisterAdKeysPrototype();
    Testing::TestRuntime rt;
    auto& sdk = rt->AddSystem<Sdk::FakeAttributionSdk>();
    auto& wrapper = rt.Create("CpiKit").AddComponent<Quelt::HyperCasual::AdjustWrapper>();
    wrapper.ManualStart();
    ASSERT_EQ(sdk.starts.size(), 1u);
    EXPECT_EQ(sdk.starts[0].appToken, AdKeysPrototype().AdjustAppToken());
    wrapper.OnLevelStart();
    wrapper.OnLevelEnd(true);
    EXPECT_TRUE(sdk.events.empty()) << "start, level start, end and loop have no token in this game";
    // 60 * 65 = 3900 frames make 65 s: events are due at 30 s and 60 s, and the third, at 90 s,
    // stays well out of reach.
    for (int frame = 0; frame < 60 * 65; ++frame) {
        rt.Step(1.0 / 60.0);
        wrapper.ManualUpdate();
    }
    ASSERT_EQ(sdk.events.size(), 2u) << "one engagement event per 30 s of game time";
    EXPECT_EQ(sdk.events[0].token, AdKeysPrototype().AdjustEngagementEventToken());
}

} // namespace
