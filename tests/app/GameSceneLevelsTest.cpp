/*
 * Plays the level list in a test runtime through the game's own loop and checks how every pass
 * ended. Build comes first in each test: it creates the runtime and scene and hooks
 * onPassFinished, which copies each ended pass into passes. Frames are then stepped, by PlayPasses
 * or by hand, and the tests read the copied records and the runtime's log. The bad-data tests
 * build from a temporary resource folder instead of the game's, so broken level files go through
 * the same loading.
 */
#include "app/GameScene.h"
#include "game/Autopilot.h"
#include "game/Level.h"
#include "game/Main.h"
#include "game/Player.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Material.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/ReadFileBytes.h"
#include "support/TempDirectory.h"
#include "support/TestRuntime.h"

namespace {

constexpr const char* kAssets = MOSQUITO_ASSETS_DIR "/Resources";

Engine::RuntimeSettings WithResources(const std::string& folder) {
    Engine::RuntimeSettings settings;
    settings.resourceDirectory = folder;
    return settings;
}

// What one finished level pass looked like when the loop reported it.
struct Pass {
    std::string outcome;
    std::string level;
    // Stays 0 when no Autopilot is found under the level.
    float seconds = 0.f;
    bool timedOut = false;
    // One colour per entry of the player's enemyMaterials, copied when the pass is reported
    // because the materials go on changing afterwards. Empty when the level's _player is not a
    // Player.
    std::vector<Engine::Color> skin;
};

class GameSceneLevels : public testing::Test {
protected:
    void Build(const std::string& resources, App::GameSceneSettings settings) {
        runtime = std::make_unique<Testing::TestRuntime>(WithResources(resources));
        App::RegisterGameTemplates(runtime->Runtime());
        scene = App::BuildGameScene(runtime->Runtime(), settings);
        // Hooked before any frame is stepped here, so the first pass is recorded too.
        scene.main->onPassFinished = [this](const char* outcome, const Level& level) {
            Pass pass;
            pass.outcome = outcome;
            pass.level = level.SceneObject().Name();
            if (const auto* pilot = level.SceneObject().GetComponentInChildren<Autopilot>(true)) {
                pass.seconds = pilot->Elapsed();
                pass.timedOut = pilot->TimedOut();
            }
            if (const auto* player = dynamic_cast<const Player*>(level._player.Get())) {
                for (const auto& material : player->enemyMaterials) {
                    pass.skin.push_back(material->Color());
                }
            }
            passes.push_back(std::move(pass));
        };
    }

    // The count is the total wanted in passes, not a number of further ones. Running out of frames
    // or a fatal error ends the loop silently, so callers must check passes.size() themselves.
    void PlayPasses(std::size_t count, int maxFrames) {
        for (int frame = 0; frame < maxFrames && passes.size() < count && !scene.main->FatalError();
             ++frame) {
            runtime->Step();
        }
    }

    // Held by pointer because the resource folder differs between tests: the runtime can only be
    // created in Build.
    std::unique_ptr<Testing::TestRuntime> runtime;
    App::GameScene scene;
    std::vector<Pass> passes;
};

TEST_F(GameSceneLevels, EveryLevelCompletesWithTheAutopilotWithinAMinuteAndTheSkinEndsBlue) {
    Build(kAssets, {.autopilot = true});
    const std::size_t count = scene.main->levelList.size();
    ASSERT_GE(count, 5u);
    EXPECT_EQ(scene.levelDataErrors, 0);
    // A ceiling, not a duration: for 20 levels it is 60 * 90 * 20 = 108000 frames, and the loop
    // ends as soon as the last pass is in.
    PlayPasses(count, 60 * 90 * static_cast<int>(count));
    ASSERT_EQ(passes.size(), count) << "every level pass ended";
    std::set<std::string> played;
    for (const Pass& pass : passes) {
        SCOPED_TRACE(pass.level);
        played.insert(pass.level);
        EXPECT_EQ(pass.outcome, "completed");
        EXPECT_LT(pass.seconds, 60.f) << "game seconds to the punch";
        // Without this check an empty skin list would skip the colour loop and pass unnoticed.
        ASSERT_EQ(pass.skin.size(), 2u);
        for (const Engine::Color& skin : pass.skin) {
            EXPECT_NEAR(skin.r, 0.f, 1e-5f);
            EXPECT_NEAR(skin.g, 0.f, 1e-5f);
            EXPECT_NEAR(skin.b, 1.f, 1e-5f);
        }
    }
    EXPECT_EQ(played.size(), count) << "each level of the list once";
    EXPECT_EQ(scene.main->LevelIndex(), static_cast<int>(count));
    // The progression shows in the time a level takes: levels 11 to 20 take half as long again as the
    // first five, which are flown straight at a spot in view.
    ASSERT_GE(passes.size(), 20u);
    // Both ends are inclusive: mean(10, 19) sums ten passes and divides by 10. The size check
    // above keeps index 19 in range.
    const auto mean = [&](std::size_t first, std::size_t last) {
        float sum = 0.f;
        for (std::size_t i = first; i <= last; ++i) {
            sum += passes[i].seconds;
        }
        return sum / static_cast<float>(last - first + 1);
    };
    const float firstFive = mean(0, 4);
    const float elevenToTwenty = mean(10, 19);
    // If the first five averaged 10 s, levels 11 to 20 would have to average at least 15 s.
    EXPECT_GE(elevenToTwenty, 1.5f * firstFive)
        << "levels 1-5 take " << firstFive << " s on average, levels 11-20 " << elevenToTwenty << " s";
    // The test runtime has no SDKs (their absence is logged); the play itself logs no error.
    for (const auto& line : runtime->Lines()) {
        EXPECT_NE(line.type, Engine::LogType::Exception) << line.text;
        // An error line is accepted only if it contains " SDK"; an exception line fails the test
        // whatever its text.
        if (line.type == Engine::LogType::Error) {
            EXPECT_NE(line.text.find(" SDK"), std::string::npos) << line.text;
        }
    }
}

TEST_F(GameSceneLevels, ALevelNotFinishedInTheLimitIsFailedAndPlayedAgain) {
    Build(kAssets, {.autopilot = true, .levelTimeLimit = 2.f});
    PlayPasses(2, 60 * 20);
    ASSERT_EQ(passes.size(), 2u);
    for (const Pass& pass : passes) {
        EXPECT_EQ(pass.outcome, "failed");
        EXPECT_TRUE(pass.timedOut);
    }
    EXPECT_EQ(passes[0].level, passes[1].level) << "a failed level is replayed";
    // Failing does not advance the index, which is why both passes name the same level.
    EXPECT_EQ(scene.main->LevelIndex(), 0);
    EXPECT_EQ(runtime->CountLines(Engine::LogType::Warning, "not finished in 2 s"), 2);
}

// The time limit runs out during the bite: the level fails while its sucking sequence tints the shared
// skin. The replay shows the skin as it is before any bite, and no tint from the failed pass reaches it.
TEST_F(GameSceneLevels, ALevelFailedDuringTheBiteIsReplayedWithAnUntintedSkin) {
    // The limit has to fall between the start of the bite and the end of the level. The asserts on
    // "failed" and bitten below catch a change in the first level's timing that breaks this.
    Build(kAssets, {.autopilot = true, .levelTimeLimit = 4.f});
    bool bitten = false;
    // Stepped by hand instead of through PlayPasses, because isBiting has to be sampled after
    // every frame.
    for (int frame = 0; frame < 60 * 20 && passes.empty(); ++frame) {
        runtime->Step();
        const Level* level = scene.main->CurrentLevel();
        const auto* player = level ? dynamic_cast<const Player*>(level->_player.Get()) : nullptr;
        // Latched, so a bite seen in one frame still counts once the level has failed.
        bitten = bitten || (player && player->isBiting);
    }
    ASSERT_EQ(passes.size(), 1u);
    ASSERT_EQ(passes[0].outcome, "failed");
    ASSERT_TRUE(bitten) << "the limit ran out before the bite";
    // Used only to compare addresses and never dereferenced, since the level may be gone once the
    // replay starts.
    const Level* failed = scene.main->CurrentLevel();

    int framesBeforeTheBite = 0;
    for (int frame = 0; frame < 60 * 5; ++frame) {
        runtime->Step();
        const Level* replay = scene.main->CurrentLevel();
        const auto* player = replay ? dynamic_cast<const Player*>(replay->_player.Get()) : nullptr;
        if (!player || replay == failed) {
            continue; // still the failed level, during the interstitial attempt
        }
        // From here on the tint is legitimate, so the check ends.
        if (player->isBiting) {
            break;
        }
        ++framesBeforeTheBite;
        for (const auto& material : player->enemyMaterials) {
            const Engine::Color colour = material->Color();
            ASSERT_EQ(colour, Engine::Color::White())
                << material->Name() << " at frame " << framesBeforeTheBite << " of the replay: " << colour.r
                << " " << colour.g << " " << colour.b;
        }
    }
    // Guards against an empty success: had no replay appeared, or had it bitten at once, the
    // colour check would hardly have run.
    EXPECT_GT(framesBeforeTheBite, 30);
}

TEST_F(GameSceneLevels, TheStandInsAreStillThereOnRequest) {
    Build(kAssets, {.levelSeconds = 1.f, .useStandInLevels = true});
    ASSERT_EQ(scene.main->levelList.size(), 3u);
    EXPECT_EQ(scene.main->levelList[0].Name(), "StandInLevel1");
    PlayPasses(1, 60 * 10);
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ(passes[0].outcome, "completed");
}

// A resource folder with a level list of our own, the good levels copied from the game's.
class LevelFolder {
public:
    using Files = std::vector<std::pair<std::string, std::string>>;
    // Writes the level files and a levels.json naming them in the given order; files a.json and
    // b.json give {"levels": ["a.json", "b.json"]}. Names are not escaped, so they must hold no
    // quotes or backslashes. Each stream is a temporary, closed at the end of its statement, so
    // the files are complete before Build reads them.
    explicit LevelFolder(const Files& files) {
        std::filesystem::create_directories(folder.Path() / "Levels");
        std::string list = "{\"levels\": [";
        for (std::size_t i = 0; i < files.size(); ++i) {
            list += (i ? ", \"" : "\"") + files[i].first + "\"";
            std::ofstream(folder.Path() / "Levels" / files[i].first) << files[i].second;
        }
        std::ofstream(folder.Path() / "Levels" / "levels.json") << list << "]}";
    }

    // Returns an empty string when the file cannot be read.
    static std::string Shipped(const std::string& name) {
        const auto bytes = Testing::ReadFileBytes(std::string(kAssets) + "/Levels/" + name);
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
    }

    std::string String() const { return folder.String(); }

private:
    Testing::TempDirectory folder;
};

TEST_F(GameSceneLevels, ABadLevelFileIsLeftOutWithALevelDataErrorAndTheOthersPlay) {
    // One value is changed in an otherwise good level, so the JSON still parses and the rejection
    // comes from the check on the body part's name.
    std::string bad = LevelFolder::Shipped("01-bed.json");
    const std::string part = "\"part\": \"leftLowerArm\"";
    // Also catches an unreadable shipped file; replace would throw if given npos as its position.
    ASSERT_NE(bad.find(part), std::string::npos);
    bad.replace(bad.find(part), part.size(), "\"part\": \"lefthand\"");
    const LevelFolder folder(
        LevelFolder::Files{{"01-bed.json", LevelFolder::Shipped("01-bed.json")}, {"03-sofa.json", bad}});

    Build(folder.String(), {.autopilot = true});
    EXPECT_EQ(scene.levelDataErrors, 1);
    ASSERT_EQ(scene.main->levelList.size(), 1u);
    EXPECT_EQ(runtime->CountLines(Engine::LogType::Error, "Level data error, level left out: "
                                                          "Levels/03-sofa.json: biteSpot.part: no body part "
                                                          "named 'lefthand'"),
              1);
    PlayPasses(1, 60 * 60);
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ(passes[0].outcome, "completed");
    EXPECT_FALSE(scene.main->FatalError().has_value());
}

TEST_F(GameSceneLevels, WithEveryLevelFileBadTheLoopStopsWithItsConfigurationError) {
    // Cut off after the key, so this file is not even valid JSON, unlike the one with the wrong
    // body part.
    const LevelFolder folder(LevelFolder::Files{{"01-broken.json", "{\"name\": "}});
    Build(folder.String(), {.autopilot = true});
    EXPECT_EQ(scene.levelDataErrors, 1);
    EXPECT_TRUE(scene.main->levelList.empty());
    runtime->StepFrames(3);
    ASSERT_TRUE(scene.main->FatalError().has_value());
    // The game's own message, roughly "There are no levels!", compared exactly.
    EXPECT_EQ(*scene.main->FatalError(), "レベルがないよ!");
}

} // namespace
