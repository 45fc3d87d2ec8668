/*
 * Runs the whole level loop over fake SDKs and checks which level plays next, what is stored and
 * what is reported. Build assembles the scene inactive, activates it and steps one frame so that
 * the loop loads a level; each template tags its instance with an Entry number that Playing reads
 * back. A test then ends, fails, resets or destroys something, lets FinishPass run the clock, and
 * compares the stored index, outcomes, events and banner. A stored index or other starting state
 * for the loop must be in the settings before Build is called.
 */
#include "game/Main.h"

#include "ads/CpiTestKit.h"
#include "analytics/AdjustWrapper.h"
#include "game/CommonUIManager.h"
#include "game/Level.h"
#include "game/LevelComplete.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/core/SettingsStore.h"
#include "platform/sdk/FakeAnalyticsSdk.h"
#include "platform/sdk/FakeAttributionSdk.h"
#include "platform/sdk/FakeReviewService.h"
#include "platform/ui/Image.h"
#include "service/SystemService.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestRuntime.h"

namespace {

// Tells which list entry a level instance came from.
class Entry : public Engine::Component {
public:
    int number = -1;
};

// The level loop with the hub, the CPI kit and the level UI, over fake SDKs; three templates.
class MainTest : public ::testing::Test {
protected:
    MainTest() {
        runtime->AddSystem<Sdk::FakeAnalyticsSdk>();
        runtime->AddSystem<Sdk::FakeAttributionSdk>();
        review = &runtime->AddSystem<Sdk::FakeReviewService>();
        analyticsSdk = runtime->GetSystem<Sdk::FakeAnalyticsSdk>();
    }

    // Leaves the loop running with its first level loaded. With placeALevel set, a ready-made
    // level is put under Main beside the three templates.
    void Build(bool placeALevel = false) {
        Engine::SceneObject& root = runtime.Create("scene");
        // Nothing may start while references are still missing, so the root stays inactive until
        // the hub, kit, UI and level list are all assigned.
        root.SetActive(false);
        Engine::SceneObject& kitObject = root.CreateChild("CpiKit");
        auto& kit = kitObject.AddComponent<Quelt::HyperCasual::CpiTestKit>();
        kit.adjust = &kitObject.CreateChild("Adjust").AddComponent<Quelt::HyperCasual::AdjustWrapper>();
        hub = &root.CreateChild("SystemService").AddComponent<Quelt::HyperCasual::SystemService>();
        Engine::RenderProfile profile;
        hub->resolutionSettings.urpAssets = {profile};

        Engine::SceneObject& ui = root.CreateChild("LevelUI");
        auto& common = ui.AddComponent<CommonUIManager>();
        banner = &ui.CreateChild("Banner").AddComponent<Quelt::HyperCasual::LevelComplete>();
        banner->main = &banner->SceneObject().CreateChild("Main").AddComponent<Engine::Image>();
        banner->back = &banner->SceneObject().CreateChild("Back").AddComponent<Engine::Image>();
        common.levelComplete = banner;

        Engine::SceneObject& mainObject = root.CreateChild("Main");
        main = &mainObject.AddComponent<Main>();
        main->systemService = hub;
        main->cpiTestKit = &kit;
        main->commonUIManager = &common;
        // 1.5 s is 90 frames at 60 per second. FinishPass steps 120 frames, or 2 s, which leaves
        // 30 frames for storing the index and loading the next level; raise its count if this
        // delay grows.
        main->nextLevelDelay = 1.5f;
        for (int i = 0; i < 3; ++i) {
            // The index is captured by value because the template is called later, after the loop
            // variable is gone.
            main->levelList.emplace_back("Level" + std::to_string(i), [i](Engine::SceneObject& levelRoot) {
                levelRoot.AddComponent<Level>();
                levelRoot.AddComponent<Entry>().number = i;
            });
        }
        if (placeALevel) {
            Engine::SceneObject& placed = mainObject.CreateChild("Placed");
            placed.AddComponent<Level>();
            // 99 lies outside the template numbers 0 to 2, so a placed level cannot be mistaken
            // for a list entry.
            placed.AddComponent<Entry>().number = 99;
        }
        // The outcome text is copied into a string, so the pointer need not stay valid after the
        // callback.
        main->onPassFinished = [this](const char* outcome, const Level&) { outcomes.emplace_back(outcome); };
        root.SetActive(true);
        runtime.Step();
    }

    // Gives -1 both when no level is loaded and when the current one carries no Entry.
    int Playing() const {
        Level* level = main->CurrentLevel();
        const Entry* entry = level ? level->GetComponent<Entry>() : nullptr;
        return entry ? entry->number : -1;
    }
    // The default of -1 tells "nothing stored yet" apart from a stored index of 0. Reading the
    // settings store directly also keeps this usable after the hub has been destroyed.
    int StoredIndex() { return runtime->SettingsStore().GetInt(Main::levelIndexKey, -1); }
    /// Frames until the pass that is running has finished (the completed delay is 1.5 s).
    void FinishPass() { runtime.StepFrames(120, 1.0 / 60.0); }
    int CountEvents(const std::string& name) {
        int count = 0;
        for (const auto& event : analyticsSdk->events) {
            count += event.name == name;
        }
        return count;
    }
    // Completes the fake SDK's dependency check and runs a frame, which tests do before they count
    // events.
    void DeliverEvents() {
        analyticsSdk->CompleteCheck(Sdk::DependencyStatus::Available);
        runtime.Step();
    }

    // The pointers below do not own anything. hub, banner and main stay null until Build, and a
    // test that destroys one of these objects must not use its pointer afterwards.
    Testing::TestRuntime runtime;
    Sdk::FakeReviewService* review = nullptr;
    Sdk::FakeAnalyticsSdk* analyticsSdk = nullptr;
    Quelt::HyperCasual::SystemService* hub = nullptr;
    Quelt::HyperCasual::LevelComplete* banner = nullptr;
    Main* main = nullptr;
    std::vector<std::string> outcomes;
};

TEST_F(MainTest, FirstLaunchPlaysTheFirstEntry) {
    Build();
    EXPECT_EQ(main->LevelIndex(), 0);
    EXPECT_EQ(Playing(), 0);
}

// The index grows without wrapping and the entry is its remainder: 4 % 3 plays entry 1, then the
// stored 5 gives 5 % 3, entry 2.
TEST_F(MainTest, StoredIndexFourWithThreeTemplatesPlaysEntryOneAndStoresFive) {
    runtime->SettingsStore().SetInt(Main::levelIndexKey, 4);
    Build();
    EXPECT_EQ(Playing(), 1);
    main->LevelComplete();
    runtime.Step();
    EXPECT_TRUE(banner->main->Enabled()) << "the banner shows after a completed level";
    FinishPass();
    EXPECT_EQ(StoredIndex(), 5);
    EXPECT_EQ(Playing(), 2);
    EXPECT_FALSE(banner->main->Enabled()) << "hidden again before the next level loads";
}

// The placed level uses up the stored index: completing it moves 2 to 3, so entry 2 is passed over
// and 3 % 3 plays entry 0.
TEST_F(MainTest, APlacedLevelIsPlayedFirstThenTheListContinues) {
    runtime->SettingsStore().SetInt(Main::levelIndexKey, 2);
    Build(true);
    EXPECT_EQ(Playing(), 99);
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Warning, "Mainの子に置いてあるレベルを使います。"), 1);
    main->LevelComplete();
    FinishPass();
    EXPECT_EQ(StoredIndex(), 3);
    EXPECT_EQ(Playing(), 0);
}

// The three flags say which signals are raised on the level before the next frame; the fields
// after them are what the pass must leave behind.
struct OutcomeCase {
    const char* name;
    bool complete;
    bool fail;
    bool reset;
    const char* outcome;
    int storedIndex;
    int nextEntry;
    int levelFailEvents;
};

class MainOutcomeTest : public MainTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(MainOutcomeTest, OutcomeDecidesTheReportTheBannerAndTheNextEntry) {
    const OutcomeCase& c = GetParam();
    Build();
    DeliverEvents();
    // Taken before any signal is raised, because the loop replaces the instance once the pass is
    // over. All signals are set within the same frame, so a row with two of them tests which one
    // wins.
    Level& level = *main->CurrentLevel();
    if (c.complete) {
        level.Complete();
    }
    if (c.fail) {
        level.Failed();
    }
    if (c.reset) {
        level.Reset();
    }
    runtime.Step();
    EXPECT_EQ(banner->main->Enabled(), c.complete);
    FinishPass();
    ASSERT_FALSE(outcomes.empty());
    // FinishPass runs long enough for a following pass to begin, so the first outcome is the one
    // that belongs to the signals raised above.
    EXPECT_EQ(outcomes.front(), c.outcome);
    EXPECT_EQ(StoredIndex(), c.storedIndex);
    EXPECT_EQ(Playing(), c.nextEntry);
    EXPECT_EQ(CountEvents("qe_level_fail"), c.levelFailEvents);
    EXPECT_EQ(CountEvents("level_end"), c.complete ? 1 : 0);
}

// Failed and reset both keep index 0 and replay entry 0; they differ in that only a failure sends
// a fail event. In the last row completion takes precedence, so no fail event is expected. The
// names become part of the test names, so they may hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, MainOutcomeTest,
    ::testing::Values(OutcomeCase{"completed", true, false, false, "completed", 1, 1, 0},
                      OutcomeCase{"failedReplaysTheEntry", false, true, false, "failed", 0, 0, 1},
                      OutcomeCase{"resetReplaysQuietly", false, false, true, "reset", 0, 0, 0},
                      OutcomeCase{"completedWinsOverFailed", true, true, false, "completed", 1, 1, 0}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(MainTest, TheIndexIsStoredBeforeTheInterstitialAttemptBegins) {
    Build();
    // With 20 minutes of play the attempt is the store review, which waits for the review service.
    hub->MutableSaveData().totalPlayTime = 1300.0;
    main->LevelComplete();
    FinishPass();
    // The index is already 1 while no outcome has been recorded, so progress would survive the app
    // being closed during the review.
    ASSERT_EQ(review->Requests().size(), 1u) << "the pass waits in the review";
    EXPECT_EQ(StoredIndex(), 1);
    EXPECT_TRUE(outcomes.empty());
    // The review has two stages, request and launch. Each must be completed separately, with
    // frames between them for the waiting pass to resume.
    review->CompleteRequest(Sdk::ReviewErrorCode::NoError);
    runtime.StepFrames(2);
    review->CompleteLaunch(Sdk::ReviewErrorCode::NoError);
    runtime.StepFrames(2);
    EXPECT_EQ(outcomes.size(), 1u);
}

// Builds its own smaller scene because Build always fills the level list.
TEST_F(MainTest, AnEmptyLevelListEndsTheLoopWithTheConfigurationError) {
    Engine::SceneObject& root = runtime.Create("scene");
    root.SetActive(false);
    Engine::SceneObject& kitObject = root.CreateChild("CpiKit");
    auto& kit = kitObject.AddComponent<Quelt::HyperCasual::CpiTestKit>();
    kit.adjust = &kitObject.CreateChild("Adjust").AddComponent<Quelt::HyperCasual::AdjustWrapper>();
    auto& service = root.CreateChild("SystemService").AddComponent<Quelt::HyperCasual::SystemService>();
    service.resolutionSettings.urpAssets = {Engine::RenderProfile{}};
    auto& loop = root.CreateChild("Main").AddComponent<Main>();
    loop.systemService = &service;
    loop.cpiTestKit = &kit;
    root.SetActive(true);
    runtime.StepFrames(2);
    // Must be an ASSERT: the next line dereferences the optional.
    ASSERT_TRUE(loop.FatalError().has_value());
    EXPECT_EQ(*loop.FatalError(), "レベルがないよ!");
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Exception, "レベルがないよ!"), 1);
}

// What a test destroys while the pass waits in the level; Main holds each across that wait.
enum class Destroyed { Level, Banner, Hub };

struct DestroyedCase {
    const char* name;
    Destroyed what;
    int storedIndex; // -1: the loop ended before storing
    int levelEndEvents;
    int nextEntry;
};

class MainDestroyedTest : public MainTest, public ::testing::WithParamInterface<DestroyedCase> {};

// Each case first lets the pass settle into its wait, then removes one object. A destroyed level
// is replayed without advancing, a destroyed banner is skipped while the completion still counts,
// and a destroyed hub ends the loop before anything is stored, so entry 0 simply stays loaded.
TEST_P(MainDestroyedTest, WhatThePassHoldsMayBeDestroyedWhileItWaits) {
    const DestroyedCase& c = GetParam();
    Build();
    DeliverEvents();
    runtime.StepFrames(3);
    switch (c.what) {
    case Destroyed::Level:
        // No completion follows here, since the loss of the level ends the pass by itself.
        Engine::Destroy(main->CurrentLevel()->SceneObject());
        break;
    case Destroyed::Banner:
        Engine::Destroy(banner->SceneObject());
        // This frame lets the destruction take effect before the pass resumes, so that it meets an
        // object that is already gone.
        runtime.Step();
        main->LevelComplete();
        break;
    case Destroyed::Hub:
        Engine::Destroy(hub->SceneObject());
        runtime.Step();
        main->LevelComplete();
        break;
    }
    FinishPass();
    DeliverEvents();
    EXPECT_EQ(StoredIndex(), c.storedIndex);
    EXPECT_EQ(CountEvents("level_end"), c.levelEndEvents);
    EXPECT_EQ(Playing(), c.nextEntry);
}

INSTANTIATE_TEST_SUITE_P(Objects, MainDestroyedTest,
                         ::testing::Values(DestroyedCase{"levelIsPlayedAgain", Destroyed::Level, 0, 0, 0},
                                           DestroyedCase{"bannerIsSkipped", Destroyed::Banner, 1, 1, 1},
                                           DestroyedCase{"hubEndsTheLoop", Destroyed::Hub, -1, 0, 0}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(MainTest, ALevelDestroyedMidPassIsReportedAndItsEntryReplayed) {
    Build();
    Engine::Destroy(main->CurrentLevel()->SceneObject());
    runtime.StepFrames(3);
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Warning, "the level was destroyed before it ended"), 1);
    EXPECT_EQ(Playing(), 0);
    // Completing the replayed level shows that the loop is still alive after the warning and
    // advances normally from 0 to 1.
    main->LevelComplete();
    FinishPass();
    EXPECT_EQ(StoredIndex(), 1);
}

struct StoredIndexCase {
    const char* name;
    int stored;
    int playedEntry;
    int storedAfterCompletion;
    int warnings;
};

class MainStoredIndexTest : public MainTest, public ::testing::WithParamInterface<StoredIndexCase> {};

// The largest int plays 2147483647 % 3 = 1 and stays as it is on completion, since adding one
// would overflow. A negative index warns once and counts as 0, so completing it stores 1.
TEST_P(MainStoredIndexTest, TheIndexNeverWrapsAndANegativeOneCountsFromZero) {
    const StoredIndexCase& c = GetParam();
    runtime->SettingsStore().SetInt(Main::levelIndexKey, c.stored);
    Build();
    EXPECT_EQ(Playing(), c.playedEntry);
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Warning, "is negative"), c.warnings);
    main->LevelComplete();
    FinishPass();
    EXPECT_EQ(StoredIndex(), c.storedAfterCompletion);
    EXPECT_GE(Playing(), 0);
}

// The smallest int is written as -2147483647 - 1 because 2147483648 does not fit in an int
// literal.
INSTANTIATE_TEST_SUITE_P(Indices, MainStoredIndexTest,
                         ::testing::Values(StoredIndexCase{"largest", 2147483647, 1, 2147483647, 0},
                                           StoredIndexCase{"negative", -4, 0, 1, 1},
                                           StoredIndexCase{"smallest", -2147483647 - 1, 0, 1, 1}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

} // namespace
