#include "app/GameScene.h"
#include "game/Autopilot.h"
#include "game/Level.h"
#include "game/Main.h"
#include "platform/core/SceneObject.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/TestRuntime.h"

namespace {

constexpr const char* kAssets = MOSQUITO_ASSETS_DIR "/Resources";

struct Pass {
    std::string outcome;
    std::string level;
    float seconds = 0.f;
    bool timedOut = false;
};

// Plays the shipped levels once each with the autopilot, every frame reporting `frameTime`, and
// returns the passes in order.
std::vector<Pass> PlayShippedLevels(double frameTime) {
    std::vector<Pass> passes; // outlives the runtime, whose loop reports into it
    Engine::RuntimeSettings settings;
    settings.resourceDirectory = kAssets;
    Testing::TestRuntime runtime(settings);
    App::RegisterGameTemplates(runtime.Runtime());
    const App::GameScene scene = App::BuildGameScene(runtime.Runtime(), {.autopilot = true});
    scene.main->onPassFinished = [&passes](const char* outcome, const Level& level) {
        Pass pass{outcome, level.SceneObject().Name()};
        if (const auto* pilot = level.SceneObject().GetComponentInChildren<Autopilot>(true)) {
            pass.seconds = pilot->Elapsed();
            pass.timedOut = pilot->TimedOut();
        }
        passes.push_back(pass);
    };
    const std::size_t count = scene.main->levelList.size();
    // Each pass: at most the 60 s limit, the banner's pause and the interstitial attempt.
    const auto maxFrames = static_cast<long>(90.0 * static_cast<double>(count) / frameTime);
    for (long frame = 0; frame < maxFrames && passes.size() < count && !scene.main->FatalError(); ++frame) {
        runtime.Step(frameTime);
    }
    EXPECT_EQ(passes.size(), count) << "every level pass ended";
    return passes;
}

struct FrameTimeCase {
    const char* name;
    double frameTime;
};

class GameSceneFrameTimes : public testing::TestWithParam<FrameTimeCase> {
protected:
    // Game seconds from each level's start to its punch at 60 frames a second.
    static const std::map<std::string, float>& AtSixtyFps() {
        static const std::map<std::string, float> seconds = [] {
            std::map<std::string, float> byLevel;
            for (const Pass& pass : PlayShippedLevels(1.0 / 60.0)) {
                byLevel[pass.level] = pass.seconds;
            }
            return byLevel;
        }();
        return seconds;
    }
};

TEST_P(GameSceneFrameTimes, TheAutopilotFinishesEveryLevelInAboutTheGameTimeItTakesAtSixtyFps) {
    const std::vector<Pass> passes = PlayShippedLevels(GetParam().frameTime);
    ASSERT_GE(passes.size(), 5u);
    std::set<std::string> played;
    for (const Pass& pass : passes) {
        SCOPED_TRACE(pass.level);
        played.insert(pass.level);
        EXPECT_EQ(pass.outcome, "completed");
        EXPECT_FALSE(pass.timedOut);
        EXPECT_LT(pass.seconds, 60.f);
        // A slow device flies the same path per second: the level takes it about as long.
        ASSERT_EQ(AtSixtyFps().count(pass.level), 1u);
        EXPECT_NEAR(pass.seconds, AtSixtyFps().at(pass.level), 2.f);
    }
    EXPECT_EQ(played.size(), passes.size()) << "no level was played twice";
}

INSTANTIATE_TEST_SUITE_P(FrameTimes, GameSceneFrameTimes,
                         testing::Values(FrameTimeCase{"Fps60", 1.0 / 60.0},
                                         FrameTimeCase{"Fps30", 1.0 / 30.0}, FrameTimeCase{"Fps20", 0.05},
                                         FrameTimeCase{"Fps12_5", 0.08}, FrameTimeCase{"Fps10", 0.1}),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
