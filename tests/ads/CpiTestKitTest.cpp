/*
 * Runs the test kit in a test runtime with fake analytics and attribution SDKs, and checks the
 * record it stores, the events it sends and how it gives its services away. Most tests build a
 * GameRun, let a launcher create the kit, and attach an analytics wrapper late, so that events
 * queued at the start can be counted before they reach the fake SDK. Records are planted before
 * the launch and read back from the settings store under one key. Level tokens are registered
 * before a run exists and removed after each fixture test.
 */
#include "ads/CpiTestKit.h"

#include "ads/CpiTestKitLauncher.h"
#include "ads/TestKitTemplates.h"
#include "analytics/FirebaseWrapper.h"
#include "platform/core/Resources.h"
#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/core/SettingsStore.h"
#include "platform/sdk/FakeAnalyticsSdk.h"
#include "platform/sdk/FakeAttributionSdk.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/TempDirectory.h"
#include "support/TestRuntime.h"

namespace {

using Engine::LogType;
using Quelt::AdKeys;
using Quelt::HyperCasual::AdjustWrapper;
using Quelt::HyperCasual::Analytics;
using Quelt::HyperCasual::CpiTestKit;
using Quelt::HyperCasual::CpiTestKitLauncher;
using Quelt::HyperCasual::FirebaseWrapper;

// The store key under which tests plant and read the kit's JSON record; the error about an
// unreadable record must contain it too.
const std::string kKey(CpiTestKit::SaveDataKey);

/// Keys whose level tokens are set, so that the kit's attribution calls show.
class LevelTokenKeys : public AdKeys {
public:
    // The tokens differ from each other, so a list of received tokens tells which hook sent each
    // one and in what order.
    std::optional<std::string> AdjustLevelStartEventToken() const override { return "lvlsta"; }
    std::optional<std::string> AdjustLevelEndEventToken() const override { return "lvlend"; }
    std::optional<std::string> AdjustLevelLoopEventToken() const override { return "lvloop"; }
    // Set so that an attribution wrapper that is still driven after the release would show itself
    // by an engagement event.
    std::optional<std::string> AdjustEngagementEventToken() const override { return "engage"; }
};

/// One run of the game: a runtime (on `dataDirectory` when given, so that a second run finds the first
/// one's store) with the fake SDKs and the kit templates registered.
struct GameRun {
    explicit GameRun(const std::string& dataDirectory = "")
        : rt(SettingsFor(dataDirectory)) {
        // Must happen before Launch: without the templates the launcher logs an error and no kit
        // appears, as the last test shows.
        Quelt::HyperCasual::RegisterTestKitTemplates(rt->Resources());
    }

    // Static because the constructor calls it in its initialiser list, before any member exists.
    static Engine::RuntimeSettings SettingsFor(const std::string& dataDirectory) {
        Engine::RuntimeSettings settings;
        settings.dataDirectory = dataDirectory;
        return settings;
    }

    /// A launcher in the scene, stepped until the kit it brings has started.
    CpiTestKit& Launch() {
        rt.Create("Launcher").AddComponent<CpiTestKitLauncher>();
        rt.StepFrames(2);
        CpiTestKit* kit = rt.Scene().FindObjectOfType<CpiTestKit>();
        // gtest's ASSERT macros need a function that returns void, so this one can record the
        // failure but not stop here.
        EXPECT_NE(kit, nullptr);
        return *kit;
    }

    /// Attaches a wrapper over the fake analytics SDK whose check succeeds, and drains.
    void DeliverEvents(Analytics& analytics) {
        // The order matters: the wrapper is attached, its dependency check completes and makes it
        // ready, and then the update drains the queue. Later events reach the fake SDK without
        // another update.
        analytics.SetFirebase(std::make_shared<FirebaseWrapper>(false, rt.Runtime()));
        analyticsSdk.CompleteCheck(Sdk::DependencyStatus::Available);
        analytics.ManualUpdate();
    }

    // Keeps the order in which the SDK received the events, so comparisons also check the order of
    // sending.
    std::vector<std::string> EventNames() const {
        std::vector<std::string> names;
        for (const auto& event : analyticsSdk.events) {
            names.push_back(event.name);
        }
        return names;
    }

    // Declared first because the two references below are initialised from it, and members are
    // initialised in declaration order. Both SDKs are therefore registered before the constructor
    // body runs.
    Testing::TestRuntime rt;
    Sdk::FakeAnalyticsSdk& analyticsSdk = rt->AddSystem<Sdk::FakeAnalyticsSdk>();
    Sdk::FakeAttributionSdk& attributionSdk = rt->AddSystem<Sdk::FakeAttributionSdk>();
};

class CpiTestKitTest : public testing::Test {
protected:
    // The registration is static, not tied to a runtime, so TearDown has to undo it or these
    // tokens would reach tests outside this fixture.
    void SetUp() override { AdKeys::RegisterDerivative<LevelTokenKeys>(); }
    void TearDown() override { AdKeys::UnregisterDerivative<LevelTokenKeys>(); }

    Testing::TempDirectory data;
};

TEST_F(CpiTestKitTest, FirstRunSavesANewRecordAtOnceAndQueuesFirstOpenBeforeSessionStart) {
    GameRun run(data.String());
    CpiTestKit& kit = run.Launch();
    EXPECT_EQ(kit.KitState(), CpiTestKit::State::Ready);
    // Play time is still 0 here because the record was written when it was created; time counted
    // in the frames since then reaches the store with a later save, such as a pause or a level
    // end.
    EXPECT_EQ(run.rt->SettingsStore().GetString(kKey), R"({"totalPlayTime":0,"levelIndex":0})");
    EXPECT_FALSE(run.rt->SettingsStore().HasPendingChanges()) << "the new record is flushed at once";
    EXPECT_EQ(run.attributionSdk.starts.size(), 1u) << "the kit starts its attribution wrapper";

    ASSERT_NE(kit.KitAnalytics(), nullptr);
    // No analytics wrapper is attached yet, so both start events must still be waiting.
    EXPECT_EQ(kit.KitAnalytics()->QueuedEventCount(), 2u);
    run.DeliverEvents(*kit.KitAnalytics());
    EXPECT_EQ(run.EventNames(), (std::vector<std::string>{"qe_first_open", "qe_session_start"}));
    EXPECT_EQ(run.rt.CountLines(LogType::Error), 0);
}

TEST_F(CpiTestKitTest, SecondRunLogsAndLoadsTheStoredRecordAndQueuesOnlyTheSessionStart) {
    {
        // The inner scope destroys the first run before the second one opens the same directory.
        GameRun first(data.String());
        // Raises the index from 0 to 1 and saves it, so a second run that began a new record would
        // be caught by its index of 0.
        first.Launch().OnLevelEnd(false);
    }
    GameRun second(data.String());
    CpiTestKit& kit = second.Launch();
    ASSERT_TRUE(kit.KitSaveData().has_value());
    EXPECT_EQ(kit.KitSaveData()->levelIndex, 1);
    const std::string stored = second.rt->SettingsStore().GetString(kKey);
    EXPECT_EQ(second.rt.CountLines(LogType::Log, stored), 1) << "the stored record is logged as it was read";
    second.DeliverEvents(*kit.KitAnalytics());
    EXPECT_EQ(second.EventNames(), (std::vector<std::string>{"qe_session_start"}));
}

TEST_F(CpiTestKitTest, UnreadableRecordIsReportedReplacedAndCountsAsAFirstOpen) {
    // Three ways to fail: text that is not JSON, valid JSON with a string where the index belongs,
    // and valid JSON that is not an object. The second holds a usable play time of 1.5, yet the
    // record must be replaced as a whole and not partly kept.
    for (const char* bad : {"{not json", R"({"totalPlayTime":1.5,"levelIndex":"three"})", "[]"}) {
        SCOPED_TRACE(bad);
        GameRun run;
        run.rt->SettingsStore().SetString(kKey, bad);
        CpiTestKit& kit = run.Launch();
        EXPECT_EQ(run.rt.CountLines(LogType::Error, kKey), 1) << "the failure names the record";
        EXPECT_EQ(run.rt->SettingsStore().GetString(kKey), R"({"totalPlayTime":0,"levelIndex":0})");
        run.DeliverEvents(*kit.KitAnalytics());
        EXPECT_EQ(run.EventNames(), (std::vector<std::string>{"qe_first_open", "qe_session_start"}));
    }
}

TEST_F(CpiTestKitTest, LevelHooksReportTheIndexBeforeItRisesToBothSinksAndSave) {
    GameRun run;
    CpiTestKit& kit = run.Launch();
    run.DeliverEvents(*kit.KitAnalytics());
    // Drops the start-of-run events from both sinks, so that the lists below hold just what the
    // level hooks send.
    run.analyticsSdk.events.clear();
    run.attributionSdk.events.clear();

    kit.OnLevelStart();
    run.rt.StepSeconds(2.0);
    kit.OnLevelEnd(false);
    kit.OnLevelEnd(true);

    EXPECT_EQ(kit.KitSaveData()->levelIndex, 2);
    using P = Sdk::AnalyticsParameter;
    ASSERT_EQ(run.EventNames(), (std::vector<std::string>{"level_start", "level_end", "level_end"}));
    // The start reports 0; the first end reports 0 and then raises the index to 1; the second end
    // reports 1 and raises it to 2.
    const std::int64_t indices[] = {0, 0, 1};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& parameters = run.analyticsSdk.events[i].parameters;
        ASSERT_EQ(parameters.size(), 2u);
        EXPECT_EQ(parameters[0], P("level_index", indices[i]));
        ASSERT_TRUE(parameters[1].has_value());
        EXPECT_EQ(parameters[1]->name, "total_play_time");
    }
    // Event 1 is the first level end, sent after the two stepped seconds, so its play time has to
    // exceed them.
    EXPECT_GT(std::get<double>(run.analyticsSdk.events[1].parameters[1]->value), 2.0);

    std::vector<std::string> tokens;
    for (const auto& event : run.attributionSdk.events) {
        tokens.push_back(event.token.value_or(""));
    }
    // An end with true sends two tokens, the level end and then the loop; an end with false sends
    // the level end alone.
    EXPECT_EQ(tokens, (std::vector<std::string>{"lvlsta", "lvlend", "lvlend", "lvloop"}));
    EXPECT_FALSE(run.rt->SettingsStore().HasPendingChanges());
    CpiTestKit::SaveData stored;
    ASSERT_TRUE(Engine::Json::Read(run.rt->SettingsStore().GetString(kKey), stored));
    EXPECT_EQ(stored.levelIndex, 2);
}

TEST_F(CpiTestKitTest, StoredLevelIndexNeverWrapsAndANegativeOneCountsFromZero) {
    struct Case {
        const char* stored;
        std::int32_t afterLevelEnd;
        int warnings;
    };
    // 2147483647 is the largest 32-bit signed value, so the index must stay there instead of
    // wrapping to a negative one. The stored -3 is warned about and taken as 0, which one level
    // end raises to 1.
    for (const Case c : {Case{R"({"totalPlayTime":0,"levelIndex":2147483647})", 2147483647, 0},
                         Case{R"({"totalPlayTime":0,"levelIndex":-3})", 1, 1}}) {
        SCOPED_TRACE(c.stored);
        GameRun run;
        run.rt->SettingsStore().SetString(kKey, c.stored);
        CpiTestKit& kit = run.Launch();
        kit.OnLevelEnd(false);
        EXPECT_EQ(kit.KitSaveData()->levelIndex, c.afterLevelEnd);
        EXPECT_EQ(run.rt.CountLines(LogType::Warning, "is negative"), c.warnings);
    }
}

TEST_F(CpiTestKitTest, PlayTimeCountsUnscaledFrameTimeCappedAtTheMaximumAndIsSavedOnPause) {
    GameRun run;
    CpiTestKit& kit = run.Launch();
    // With a time scale of zero, scaled frame time would add nothing, so any growth proves that
    // unscaled time is counted.
    run.rt->Time().SetTimeScale(0.f);
    const double before = kit.KitSaveData()->totalPlayTime;
    // Ten frames of 0.1 s give the 1.0 in the expected sum; the long frame after them adds the
    // runtime's maximum frame time instead of 2.
    run.rt.StepFrames(10, 0.1);
    run.rt.Step(2.0); // one long frame counts only the maximum frame time
    const double counted = kit.KitSaveData()->totalPlayTime - before;
    EXPECT_NEAR(counted, 1.0 + static_cast<double>(run.rt->Time().MaximumDeltaTime()), 1e-5);

    run.rt.Scene().BroadcastApplicationPause(true);
    CpiTestKit::SaveData stored;
    ASSERT_TRUE(Engine::Json::Read(run.rt->SettingsStore().GetString(kKey), stored));
    // Compared exactly: the pause has to write the current total, and the number must survive the
    // trip through JSON unchanged.
    EXPECT_EQ(stored.totalPlayTime, kit.KitSaveData()->totalPlayTime);
}

TEST_F(CpiTestKitTest, ReleaseBeforeTheStartStartsTheKitAndHandsOverBothServices) {
    GameRun run;
    Engine::SceneObject& object = run.rt.Create("CpiKit");
    AdjustWrapper& wrapper = object.AddComponent<AdjustWrapper>();
    CpiTestKit& kit = object.AddComponent<CpiTestKit>();
    kit.adjust = Engine::Ref<AdjustWrapper>(wrapper);

    std::unique_ptr<Analytics> analytics;
    Engine::Ref<AdjustWrapper> adjust;
    // No frame has been stepped, so the engine has not started the kit. The release has to do that
    // itself before it moves the analytics and the wrapper reference into the two arguments.
    kit.ReleaseInnerServices(analytics, adjust);
    EXPECT_EQ(kit.KitState(), CpiTestKit::State::Released);
    ASSERT_NE(analytics, nullptr);
    EXPECT_EQ(analytics->QueuedEventCount(), 2u)
        << "the handed-out analytics has queued its start-of-run events";
    EXPECT_EQ(adjust.Get(), &wrapper);
    EXPECT_EQ(kit.KitAnalytics(), nullptr);
    EXPECT_FALSE(kit.adjust);
    EXPECT_EQ(run.attributionSdk.starts.size(), 1u);

    // Afterwards the kit keeps its record but sends nothing and no longer drives the wrapper.
    run.attributionSdk.events.clear();
    run.rt.StepSeconds(40.0, 0.25);
    kit.OnLevelEnd(true);
    EXPECT_EQ(kit.KitSaveData()->levelIndex, 1);
    EXPECT_GT(kit.KitSaveData()->totalPlayTime, 39.0);
    EXPECT_TRUE(run.attributionSdk.events.empty()) << "no engagement or level events after the release";
    // Still the two start events: the level end above must not reach analytics that now belong to
    // the caller.
    EXPECT_EQ(analytics->QueuedEventCount(), 2u);
}

TEST_F(CpiTestKitTest, ASecondLauncherFindsTheKitAndCreatesNothing) {
    GameRun run;
    run.Launch();
    run.rt.Create("LaterLauncher").AddComponent<CpiTestKitLauncher>();
    run.rt.StepFrames(2);
    EXPECT_EQ(run.rt.Scene().FindObjectsOfType<CpiTestKit>().size(), 1u);
    EXPECT_EQ(run.rt.Scene().FindObjectsOfType<AdjustWrapper>().size(), 1u);
    // A duplicate kit would also start attribution again, so the SDK's start count is checked
    // besides the objects in the scene.
    EXPECT_EQ(run.attributionSdk.starts.size(), 1u);
}

// Uses no fixture and no GameRun, because a GameRun would register the templates whose absence is
// tested here.
TEST(CpiTestKitLauncherWithoutTemplates, ReportsTheMissingTemplate) {
    Testing::TestRuntime rt;
    rt.Create("Launcher").AddComponent<CpiTestKitLauncher>();
    rt.StepFrames(2);
    EXPECT_EQ(rt.Scene().FindObjectOfType<CpiTestKit>(), nullptr);
    EXPECT_EQ(rt.CountLines(LogType::Error, "Quelt/HyperCasual/Prefabs/CpiKit"), 1);
}

} // namespace
