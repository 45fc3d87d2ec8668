/*
 * Tests how AdKeys::Instantiate picks the class to make: the earliest registered class that is
 * still registered, or the plain base, with an error line, when there is none. Registrations are
 * process-wide, while the log and its collected errors belong to one test, so the fixture
 * unregisters both test classes after each test. The tests look at the dynamic type of the object
 * made and at the errors collected.
 */
#include "analytics/AdKeys.h"

#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Quelt::AdKeys;

class OneGamesKeys : public AdKeys {
public:
    std::optional<std::string> AdjustAppToken() const override { return "abcdef123456"; }
};
// Overrides nothing; it exists to be told apart from OneGamesKeys by type.
class AnotherGamesKeys : public AdKeys {};

/// A log that keeps its error lines; every test leaves the process-wide registration as it found it.
class AdKeysTest : public testing::Test {
protected:
    void SetUp() override {
        log.Subscribe([this](const std::string& text, const std::string&, Engine::LogType type) {
            if (type == Engine::LogType::Error) {
                errors.push_back(text);
            }
        });
    }
    void TearDown() override {
        // Both are removed whatever the test registered, so unregistering a class that is not
        // registered has to be allowed.
        AdKeys::UnregisterDerivative<OneGamesKeys>();
        AdKeys::UnregisterDerivative<AnotherGamesKeys>();
    }

    Engine::Log log;
    std::vector<std::string> errors;
};

TEST_F(AdKeysTest, WithoutADerivedClassEveryCallLogsTheErrorAndGivesTheBaseWithNothingSet) {
    for (int call = 0; call < 2; ++call) {
        const std::unique_ptr<AdKeys> keys = AdKeys::Instantiate(log);
        ASSERT_NE(keys, nullptr);
        EXPECT_EQ(typeid(*keys), typeid(AdKeys));
        EXPECT_EQ(keys->MaxInterstitialAdUnitId(), std::nullopt);
        EXPECT_EQ(keys->MaxRewardedAdUnitId(), std::nullopt);
        EXPECT_EQ(keys->MaxBannerAdUnitId(), std::nullopt);
        EXPECT_EQ(keys->AdjustAppToken(), std::nullopt);
        EXPECT_EQ(keys->AdjustEngagementEventToken(), std::nullopt);
        EXPECT_EQ(keys->AdjustLevelEndEventToken(), std::nullopt);
        EXPECT_EQ(keys->AdjustLevelLoopEventToken(), std::nullopt);
        EXPECT_EQ(keys->AdjustLevelStartEventToken(), std::nullopt);
        EXPECT_EQ(keys->AdjustPurchaseEventToken(), std::nullopt);
        EXPECT_EQ(keys->AdjustSessionStartEventToken(), std::nullopt);
    }
    // Two calls give two lines: the error is repeated, not held back after the first call.
    EXPECT_EQ(errors, (std::vector<std::string>{"AdKeys の派生クラスが見当たりません。",
                                                "AdKeys の派生クラスが見当たりません。"}));
}

TEST_F(AdKeysTest, RegisteredClassIsMadeFreshOnEveryCallWithoutALogLine) {
    AdKeys::RegisterDerivative<OneGamesKeys>();
    const std::unique_ptr<AdKeys> first = AdKeys::Instantiate(log);
    const std::unique_ptr<AdKeys> second = AdKeys::Instantiate(log);
    EXPECT_EQ(typeid(*first), typeid(OneGamesKeys));
    EXPECT_EQ(typeid(*second), typeid(OneGamesKeys));
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->AdjustAppToken(), "abcdef123456");
    EXPECT_TRUE(errors.empty());
}

TEST_F(AdKeysTest, FirstRegistrationWinsAndRegisteringAgainKeepsItsPlace) {
    AdKeys::RegisterDerivative<OneGamesKeys>();
    AdKeys::RegisterDerivative<AnotherGamesKeys>();
    // The order must stay OneGamesKeys, AnotherGamesKeys. Were the repeat moved to the end, the
    // next Instantiate would give AnotherGamesKeys; were it stored twice, a single unregister
    // could leave a copy behind.
    AdKeys::RegisterDerivative<OneGamesKeys>();
    EXPECT_EQ(typeid(*AdKeys::Instantiate(log)), typeid(OneGamesKeys));
    AdKeys::UnregisterDerivative<OneGamesKeys>();
    EXPECT_EQ(typeid(*AdKeys::Instantiate(log)), typeid(AnotherGamesKeys))
        << "a second registration is not kept twice";
    AdKeys::UnregisterDerivative<AnotherGamesKeys>();
    EXPECT_EQ(typeid(*AdKeys::Instantiate(log)), typeid(AdKeys));
    // Of the three Instantiate calls just the last found no class, hence one line.
    EXPECT_EQ(errors.size(), 1u);
}

} // namespace
