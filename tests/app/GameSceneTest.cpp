/*
 * Plays the game headless into a temporary data directory and then judges each run by what it left
 * there: the level index and save record in the settings store, and the events in the analytics
 * store. Both stores are opened only after RunGame has returned. Persistence is tested by running
 * again on the same directory, so each test keeps its directory alive across its runs. The two
 * GameScene tests instead build the scene on a test runtime and inspect its objects directly.
 */
#include "app/GameScene.h"

#include "app/GameHost.h"
#include "game/DebugKit.h"
#include "game/Main.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/SettingsStore.h"
#include "platform/sdk/LocalAnalyticsStore.h"
#include "service/SystemService.h"

#include <gtest/gtest.h>

#include <string>

#include "support/TempDirectory.h"
#include "support/TestRuntime.h"

namespace {

App::Options Headless(const std::string& dataDirectory, long long levels, double levelSeconds) {
    App::Options options;
    options.headless = true;
    options.dataDirectory = dataDirectory;
    options.levels = levels;
    options.levelSeconds = levelSeconds;
    options.standInLevels = true; // these runs simulate the service layer over timed levels
    options.adFill = 1.0;
    return options;
}

struct Stored {
    int levelIndex;
    std::string record;
};

// The fallback of -1 keeps a missing level index apart from a stored 0.
Stored Read(const std::string& dataDirectory) {
    Engine::Log log;
    Engine::SettingsStore store = Engine::SettingsStore::Open(dataDirectory + "/settings.sqlite", log);
    return {store.GetInt("levelIndex", -1),
            store.GetString(Quelt::HyperCasual::SystemService::saveDataStoreKey, "")};
}

TEST(GameHost, LevelsFollowOneAnotherAndASecondRunContinuesWhereTheFirstStopped) {
    Testing::TempDirectory data;
    ASSERT_EQ(App::RunGame(Headless(data.String(), 8, 10.0)), 0);
    const Stored first = Read(data.String());
    EXPECT_EQ(first.levelIndex, 8);
    // The record is searched as raw text, so this match depends on the writer putting no space
    // after the colon.
    EXPECT_NE(first.record.find("\"testGroupAssigned\":true"), std::string::npos);

    // The level count is per run, not a target: 8 stored levels plus 2 more give 10.
    ASSERT_EQ(App::RunGame(Headless(data.String(), 2, 10.0)), 0);
    EXPECT_EQ(Read(data.String()).levelIndex, 10);
}

TEST(GameHost, EventsReachTheLocalAnalyticsStoreAndTheReviewIsAskedOnce) {
    Testing::TempDirectory data;
    // 100-second levels: the review comes due after twelve of them.
    ASSERT_EQ(App::RunGame(Headless(data.String(), 15, 100.0)), 0);
    EXPECT_NE(Read(data.String()).record.find("\"reviewRequested\":true"), std::string::npos);

    auto store = Sdk::LocalAnalyticsStore::OpenReadOnly(data / "analytics.sqlite");
    ASSERT_TRUE(store.Ok()) << store.ErrorMessage();
    auto events = store->ReadEvents();
    ASSERT_TRUE(events.Ok()) << events.ErrorMessage();
    int levelEnds = 0;
    int reviews = 0;
    int revenues = 0;
    for (const auto& event : *events) {
        levelEnds += event.name == "level_end";
        reviews += event.name == "qe_store_review";
        revenues += event.name == "qe_revenue";
    }
    EXPECT_EQ(levelEnds, 15);
    // Fifteen levels leave three after the review comes due, so a repeated request would show up
    // as a higher count.
    EXPECT_EQ(reviews, 1);
    EXPECT_GT(revenues, 0) << "interstitials (and the banner) were shown and paid";
}

TEST(GameScene, AnEmptyRenderProfileListIsAConfigurationErrorTheHostCanSee) {
    Testing::TestRuntime runtime;
    App::RegisterGameTemplates(runtime.Runtime());
    App::GameScene scene = App::BuildGameScene(runtime.Runtime(), {});
    // The list is emptied after the scene is built but before the first step, so the error has to
    // come from stepping the runtime.
    scene.systemService->resolutionSettings.urpAssets.clear();
    runtime.Step();
    ASSERT_TRUE(scene.main->FatalError().has_value());
    EXPECT_NE(scene.main->FatalError()->find("解像度がありえない"), std::string::npos);
}

// The game scene is one that carries debugging aids (the hidden menu, the level buttons, F5), and it
// says so with its marker.
TEST(GameScene, TheSceneIsMarkedAsCarryingDebugAids) {
    Testing::TestRuntime runtime;
    App::RegisterGameTemplates(runtime.Runtime());
    App::GameScene scene = App::BuildGameScene(runtime.Runtime(), {});
    Engine::SceneObject* root = runtime->Scene().Find("GameScene");
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root->GetComponent<DebugKit>(), nullptr);
    // The count also catches a second marker on some other object, which the lookup on the root
    // would miss.
    EXPECT_EQ(runtime->Scene().FindObjectsOfType<DebugKit>(true).size(), 1u);
}

} // namespace

namespace {

struct EventCounts {
    // This and the next field count first-open events carrying the named parameter. One event with
    // both raises both, and one with neither is not counted.
    int firstOpenWithInstallTime = 0;
    int firstOpenWithVersion = 0;
    int sessionStarts = 0;
    int levelStarts = 0;
    int levelEnds = 0;
    int reviews = 0;
    int interstitialRevenues = 0;
    /// Total play time at the level end before each interstitial's revenue event.
    std::vector<double> interstitialPlayTimes;
};

bool HasParameter(const Sdk::StoredEvent& event, const std::string& name) {
    for (const auto& parameter : event.parameters) {
        if (parameter.name == name) {
            return true;
        }
    }
    return false;
}

// Tallies one session in a single pass. Play times rely on events arriving in the order they were
// recorded, since each revenue event is paired with the latest level end before it.
EventCounts Count(const std::string& dataDirectory, std::int64_t session) {
    auto store = Sdk::LocalAnalyticsStore::OpenReadOnly(dataDirectory + "/analytics.sqlite");
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void; the
    // early return below does the stopping.
    EXPECT_TRUE(store.Ok()) << store.ErrorMessage();
    EventCounts counts;
    if (!store) {
        return counts;
    }
    auto events = store->ReadEvents();
    double lastPlayTime = 0.0;
    for (const auto& event : *events) {
        // Runs on one data directory share a database, so without this filter the second run's
        // counts would include the first's.
        if (event.session != session) {
            continue;
        }
        if (event.name == "qe_first_open") {
            counts.firstOpenWithInstallTime += HasParameter(event, "install_time");
            counts.firstOpenWithVersion += HasParameter(event, "version");
        }
        counts.sessionStarts += event.name == "qe_session_start";
        counts.levelStarts += event.name == "level_start";
        counts.reviews += event.name == "qe_store_review";
        if (event.name == "level_end") {
            ++counts.levelEnds;
            for (const auto& parameter : event.parameters) {
                if (parameter.name == "total_play_time") {
                    lastPlayTime = std::get<double>(parameter.value);
                }
            }
        }
        if (event.name == "qe_revenue") {
            for (const auto& parameter : event.parameters) {
                // Any placement other than "banner" counts as an interstitial; a revenue event
                // with no placement is left out.
                if (parameter.name == "placement" && std::get<std::string>(parameter.value) != "banner") {
                    ++counts.interstitialRevenues;
                    // A level end at 70.0 followed by a revenue event stores 70.0; revenue before
                    // any level end stores 0.0.
                    counts.interstitialPlayTimes.push_back(lastPlayTime);
                }
            }
        }
    }
    return counts;
}

TEST(GameHost, TwoHundredLevelsThenASecondRunThatContinues) {
    Testing::TempDirectory data;
    App::Options options = Headless(data.String(), 200, 10.0);
    // Applies to the first run only, as the second builds fresh options with the helper's 1.0.
    options.adFill = 0.85;
    ASSERT_EQ(App::RunGame(options), 0);
    const Stored first = Read(data.String());
    EXPECT_EQ(first.levelIndex, 200);

    const EventCounts run1 = Count(data.String(), 1);
    EXPECT_EQ(run1.firstOpenWithInstallTime, 1);
    EXPECT_EQ(run1.firstOpenWithVersion, 1);
    EXPECT_EQ(run1.sessionStarts, 1);
    EXPECT_EQ(run1.levelStarts, 200);
    EXPECT_EQ(run1.levelEnds, 200);
    EXPECT_EQ(run1.reviews, 1);
    // Two hundred ten-second levels make about 2000 seconds, room for some 33 interstitials spaced
    // 60 seconds apart. Requiring more than ten also gives the loop below pairs to compare.
    EXPECT_GT(run1.interstitialRevenues, 10);
    for (std::size_t i = 1; i < run1.interstitialPlayTimes.size(); ++i) {
        // The small tolerance absorbs floating-point rounding in the summed play times.
        EXPECT_GE(run1.interstitialPlayTimes[i] - run1.interstitialPlayTimes[i - 1], 60.0 - 1e-6)
            << "interstitial " << i;
    }

    ASSERT_EQ(App::RunGame(Headless(data.String(), 3, 10.0)), 0);
    const Stored second = Read(data.String());
    EXPECT_EQ(second.levelIndex, 203);
    const EventCounts run2 = Count(data.String(), 2);
    EXPECT_EQ(run2.firstOpenWithInstallTime + run2.firstOpenWithVersion, 0);
    EXPECT_EQ(run2.sessionStarts, 1);
    EXPECT_EQ(run2.reviews, 0);
    // Cuts from the key up to, but not including, the first closing bracket:
    // "testGroupValues":[1,2] yields everything through the 2. If the key is absent, substr throws
    // std::out_of_range, so two records lacking it cannot pass as equal.
    const auto groups = [](const std::string& record) {
        const std::size_t at = record.find("\"testGroupValues\"");
        return record.substr(at, record.find(']', at) - at);
    };
    EXPECT_EQ(groups(second.record), groups(first.record)) << "the A/B groups are kept";
}

} // namespace
