#include "app/GameHost.h"
#include "app/GameScene.h"
#include "game/Main.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/SettingsStore.h"
#include "platform/sdk/LocalAnalyticsStore.h"
#include "service/SystemService.h"
#include "support/TempDirectory.h"
#include "support/TestRuntime.h"

#include <gtest/gtest.h>

#include <string>

namespace {

App::Options Headless(const std::string& dataDirectory, long long levels, double levelSeconds) {
    App::Options options;
    options.headless = true;
    options.dataDirectory = dataDirectory;
    options.levels = levels;
    options.levelSeconds = levelSeconds;
    options.adFill = 1.0;
    return options;
}

struct Stored {
    int levelIndex;
    std::string record;
};

Stored Read(const std::string& dataDirectory) {
    Engine::Log log;
    Engine::SettingsStore store = Engine::SettingsStore::Open(dataDirectory + "/settings.sqlite", log);
    return {store.GetInt("levelIndex", -1), store.GetString(Quelt::HyperCasual::SystemService::saveDataStoreKey, "")};
}

TEST(GameHost, LevelsFollowOneAnotherAndASecondRunContinuesWhereTheFirstStopped) {
    Testing::TempDirectory data;
    ASSERT_EQ(App::RunGame(Headless(data.String(), 8, 10.0)), 0);
    const Stored first = Read(data.String());
    EXPECT_EQ(first.levelIndex, 8);
    EXPECT_NE(first.record.find("\"testGroupAssigned\":true"), std::string::npos);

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
    EXPECT_EQ(reviews, 1);
    EXPECT_GT(revenues, 0) << "interstitials (and the banner) were shown and paid";
}

TEST(GameScene, AnEmptyRenderProfileListIsAConfigurationErrorTheHostCanSee) {
    Testing::TestRuntime runtime;
    App::RegisterGameTemplates(runtime.Runtime());
    App::GameScene scene = App::BuildGameScene(runtime.Runtime(), {});
    scene.systemService->resolutionSettings.urpAssets.clear();
    runtime.Step();
    ASSERT_TRUE(scene.main->FatalError().has_value());
    EXPECT_NE(scene.main->FatalError()->find("解像度がありえない"), std::string::npos);
}

} // namespace
