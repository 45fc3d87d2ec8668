// The game asks its hub for the no-connection window: on a device without network the window holds
// the game at the first interstitial opportunity after the tolerance, and the game goes on once the
// network is back; a headless run that counts level passes ends there instead of waiting for ever.

#include "ads/NoConnectionWindow.h"
#include "app/GameHost.h"
#include "app/GameScene.h"
#include "game/Main.h"
#include "platform/core/Runtime.h"
#include "platform/sdk/Reachability.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/TempDirectory.h"
#include "support/TestRuntime.h"

namespace {

// Stand-in levels of 10 s: with the banner's 1.5 s a pass ends every 11.5 s of game time, so the
// interstitial opportunities come at about 11.5, 23, 34.5 and 46 s.
constexpr float kLevelSeconds = 10.f;

struct OfflineCase {
    const char* name;
    std::optional<int> tolerance;
    bool offline;
    bool windowShown;
    /// Passes finished when the window shows (or after a minute when it never does).
    int passes;
};

class GameSceneNoConnection : public ::testing::TestWithParam<OfflineCase> {
protected:
    void Build(const OfflineCase& c) {
        Sdk::ReachabilitySettings network;
        network.offline = c.offline;
        reachability = &runtime->AddSystem<Sdk::Reachability>(runtime.Runtime(), network);
        App::RegisterGameTemplates(runtime.Runtime());
        App::GameSceneSettings settings;
        settings.useStandInLevels = true;
        settings.levelSeconds = kLevelSeconds;
        settings.noConnectionToleranceSeconds = c.tolerance;
        scene = App::BuildGameScene(runtime.Runtime(), settings);
    }

    /// Steps frames until the window shows or `seconds` of game time have passed; true if it showed.
    bool StepUntilTheWindowShows(double seconds) {
        const auto frames = static_cast<int>(seconds * 60.0);
        for (int i = 0; i < frames; ++i) {
            runtime.Step(1.0 / 60.0);
            if (scene.noConnectionWindow && scene.noConnectionWindow->Visible()) {
                return true;
            }
        }
        return false;
    }

    Testing::TestRuntime runtime;
    Sdk::Reachability* reachability = nullptr;
    App::GameScene scene;
};

TEST_P(GameSceneNoConnection, TheWindowHoldsTheGameOnlyAfterTheToleranceWhileOffline) {
    const OfflineCase& c = GetParam();
    Build(c);
    ASSERT_EQ(scene.noConnectionWindow != nullptr, c.tolerance.has_value())
        << "the game asks for the window exactly when the settings give a tolerance";

    const bool shown = StepUntilTheWindowShows(60.0);
    EXPECT_EQ(shown, c.windowShown);
    EXPECT_EQ(scene.main->PassesFinished(), c.passes);
    if (!shown) {
        return;
    }
    // Held: no pass ends while the device stays offline.
    runtime.StepFrames(600);
    EXPECT_TRUE(scene.noConnectionWindow->Visible());
    EXPECT_EQ(scene.main->PassesFinished(), c.passes) << "a pass ended behind the window";

    // The network comes back: the next check hides the window and the level loop goes on.
    reachability->SetOffline(false);
    runtime.StepFrames(120);
    EXPECT_FALSE(scene.noConnectionWindow->Visible());
    EXPECT_EQ(scene.main->PassesFinished(), c.passes + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GameSceneNoConnection,
    ::testing::Values(
        // 30 s of tolerance: not after the first two passes (11.5 s and 23 s offline), after the third.
        OfflineCase{"DefaultToleranceOffline", App::GameSceneSettings{}.noConnectionToleranceSeconds, true,
                    true, 2},
        OfflineCase{"ShortToleranceOffline", 5, true, true, 0}, OfflineCase{"Online", 30, false, false, 5},
        OfflineCase{"WindowNotAskedFor", std::nullopt, true, false, 5}),
    [](const ::testing::TestParamInfo<OfflineCase>& test) { return std::string(test.param.name); });

App::Options HeadlessOffline(const std::string& dataDirectory, long long levels) {
    App::Options options;
    options.headless = true;
    options.offline = true;
    options.dataDirectory = dataDirectory;
    options.levels = levels;
    options.levelSeconds = kLevelSeconds;
    options.standInLevels = true;
    return options;
}

TEST(GameHost, AnOfflineHeadlessRunEndsWhenTheWindowHoldsTheGameAndSaysSo) {
    Testing::TempDirectory data;
    App::Options options = HeadlessOffline(data.String(), 6);
    options.frames = 20000; // a run that waited behind the window would stop here, not hang the test
    ::testing::internal::CaptureStdout();
    const int status = App::RunGame(options);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("no-connection window: the device is offline and the game waits for the network; a "
                       "run without a player ends here, after 2 of 6 level passes"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(", 2 level passes,"), std::string::npos) << out;
}

TEST(GameHost, AnOfflineHeadlessRunThatCountsFramesRunsThemAllBehindTheWindow) {
    Testing::TempDirectory data;
    App::Options options = HeadlessOffline(data.String(), 6);
    options.levels.reset();
    options.frames = 3000; // 50 s: the window shows at about 34.5 s
    ::testing::internal::CaptureStdout();
    const int status = App::RunGame(options);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("ran 3000 frames, 2 level passes"), std::string::npos) << out;
    EXPECT_EQ(out.find("no-connection window"), std::string::npos) << out;
}

} // namespace
