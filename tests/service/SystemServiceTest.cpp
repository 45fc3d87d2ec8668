/*
 * Drives a SystemService hub inside a simulated runtime, with fake SDKs behind it, and checks what
 * it stores, logs, shows and reports. A test first sets flags or seeds the settings store, then
 * calls Start, which builds the scene and runs ManualStart. It moves time with the runtime's step
 * calls, so clocks and routines advance by exact frame lengths. Analytics events wait in a queue
 * until Deliver lets the SDK check succeed; after that, a further step passes new ones on. Results
 * are read from the hub's record, the stored JSON text, the log lines and the fakes' recorded
 * calls.
 */
#include "service/SystemService.h"

#include "ads/AdService.h"
#include "ads/CpiTestKit.h"
#include "analytics/AdKeys.h"
#include "analytics/AdjustWrapper.h"
#include "analytics/Analytics.h"
#include "platform/core/Resources.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/core/SettingsStore.h"
#include "platform/sdk/FakeAdSdk.h"
#include "platform/sdk/FakeAnalyticsSdk.h"
#include "platform/sdk/FakeAttributionSdk.h"
#include "platform/sdk/FakeReviewService.h"
#include "platform/sdk/VibrationSdk.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "service/HiddenCommand.h"
#include "service/Vibrator.h"
#include "sound/SoundManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDirectory.h"
#include "support/TestRuntime.h"

namespace {

using Quelt::HyperCasual::AbTestEntry;
using Quelt::HyperCasual::CpiTestKit;
using Quelt::HyperCasual::SystemService;

// Player data of a game's own, for the user-data round trip. The defaults are neither zero nor
// empty, so a test can tell a default record (5, "plain") from a loaded one (42, "gold").
struct Progress {
    int coins = 5;
    std::string skin = "plain";
};
// Lists the members that take part in the JSON form; SaveUserData and LoadUserData are used with
// this type below.
ENGINE_JSON_RECORD(Progress, coins, skin)

// The game's ad unit ids as the tests' provider gives them.
class HubTestKeys final : public Quelt::AdKeys {
public:
    // The same id has to be used when a test marks an interstitial as ready or raises its events.
    std::optional<std::string> MaxInterstitialAdUnitId() const override { return "inter-unit"; }
};

// A 1080 x 2400 screen at 400 dpi and 60 Hz. The expected widths follow from it: the default 250
// dpi gives 1080 * 250 / 400 = 675, and the tests expect 676.
Engine::RuntimeSettings PhoneSettings(const std::string& resources) {
    Engine::RuntimeSettings settings;
    settings.display = {1080, 2400, 400.f, {60, 1}};
    settings.resourceDirectory = resources;
    return settings;
}

// The profiles differ only in shadow map size; the rest keeps the engine's defaults.
Engine::RenderProfile Profile(int shadowMap) {
    Engine::RenderProfile profile;
    profile.shadowMapResolution = shadowMap;
    return profile;
}

// The hub with the CPI kit, fake analytics, attribution and review SDKs and no ad service; the
// scene is built inactive and activated, as a scene loads.
class HubTest : public ::testing::Test {
protected:
    // An empty build version writes no file at all, which is how the "missing" case is made. The
    // file is written after the runtime exists but before any hub starts, in time for the start
    // routine to read it.
    explicit HubTest(std::string buildVersion = "")
        : runtime(PhoneSettings(resources.String())) {
        if (!buildVersion.empty()) {
            std::filesystem::create_directories(resources.Path() / "Quelt");
            // The temporary stream is closed at the end of this statement, so the text is on disk
            // before anything reads it.
            std::ofstream(resources.Path() / "Quelt" / "buildVersion.txt") << buildVersion;
        }
        // The runtime owns the fakes; the fixture keeps plain pointers, which hold as long as the
        // runtime does.
        analyticsSdk = &runtime->AddSystem<Sdk::FakeAnalyticsSdk>();
        attributionSdk = &runtime->AddSystem<Sdk::FakeAttributionSdk>();
        review = &runtime->AddSystem<Sdk::FakeReviewService>();
    }

    /// Adds an ad service over the fake ad SDK; its start completes once the SDK has initialised.
    void WithAdService() {
        // Call this before Build or Start: Build looks at withAds once, while it makes the scene.
        adSdk = &runtime->AddSystem<Sdk::FakeAdSdk>();
        Quelt::AdKeys::RegisterDerivative<HubTestKeys>();
        withAds = true;
    }

    // Makes the whole scene but does not call ManualStart, so a test can still attach buttons or
    // callbacks to the hub in between. Start does both steps in one go.
    SystemService& Build() {
        Engine::SceneObject& root = runtime.Create("scene");
        // Kept inactive while components are added, so none of them wakes up before its references
        // are assigned.
        root.SetActive(false);
        Quelt::HyperCasual::AdService* ads = nullptr;
        if (withAds) {
            Engine::SceneObject& adObject = root.CreateChild("AdService");
            ads = &adObject.AddComponent<Quelt::HyperCasual::AdService>();
            // The button is created along with the service, as part of the same object's children.
            ads->emergencyNextButton = &adObject.CreateChild("Next").AddComponent<Engine::Button>();
        }
        Engine::SceneObject& kitObject = root.CreateChild("CpiKit");
        kit = &kitObject.AddComponent<CpiTestKit>();
        kit->adjust = &kitObject.CreateChild("Adjust").AddComponent<Quelt::HyperCasual::AdjustWrapper>();
        hub = &root.CreateChild("SystemService").AddComponent<SystemService>();
        // Three profiles in rising order of shadow map size, ready before the hub first applies a
        // resolution.
        hub->resolutionSettings.urpAssets = {Profile(1024), Profile(2048), Profile(4096)};
        hub->adService = ads;
        Engine::SceneObject& canvasObject = root.CreateChild("ServiceCanvas");
        hub->canvas = &canvasObject.AddComponent<Engine::Canvas>();
        hub->canvasTransform = &canvasObject;
        hub->levelButtonsRoot = &canvasObject.CreateChild("LevelButtons");
        // Like withAds, this flag must be set before Build; otherwise the hub gets no sound
        // manager from the fixture.
        if (withSound) {
            sound = &root.CreateChild("SoundManager").AddComponent<Quelt::SoundManager>();
            hub->soundManager = sound;
        }
        // From here on the components run with all the links above in place.
        root.SetActive(true);
        return *hub;
    }

    // Passing std::nullopt means that no A/B entries were set, while an empty vector counts as
    // set. ResetSaveData tells the two apart, so tests that need a working reset pass an empty
    // vector.
    SystemService& Start(std::optional<std::vector<std::optional<AbTestEntry>>> entries = std::nullopt,
                         std::function<void()> onAssign = {}) {
        Build();
        hub->ManualStart(*kit, std::move(entries), std::move(onAssign));
        return *hub;
    }

    /// Lets the analytics SDK's check succeed (once the start routine has made the wrapper) and
    /// delivers the queue.
    void Deliver() {
        // The two steps here also move the level and play clocks. Tests that measure time
        // therefore call Deliver after the measured part, or restart the level clock with
        // OnLevelStart afterwards.
        runtime.Step();
        analyticsSdk->CompleteCheck(Sdk::DependencyStatus::Available);
        runtime.Step();
    }

    // Returns copies in the order of logging, so a result held by a test does not change when
    // later steps log more events.
    std::vector<Sdk::FakeAnalyticsSdk::LoggedEvent> Events(const std::string& name) const {
        std::vector<Sdk::FakeAnalyticsSdk::LoggedEvent> found;
        for (const auto& event : analyticsSdk->events) {
            if (event.name == name) {
                found.push_back(event);
            }
        }
        return found;
    }

    /// The hub's "qe_first_open" events (the kit sends one of its own, without "install_time").
    int HubFirstOpens() const {
        int count = 0;
        for (const auto& event : Events("qe_first_open")) {
            for (const auto& parameter : event.parameters) {
                // Parameters may be empty slots, hence the check before the name is read. The bool
                // adds 1 for an event that carries "install_time" and 0 otherwise.
                count += parameter && parameter->name == "install_time";
            }
        }
        return count;
    }

    // The registration is made on the class and not on the runtime, so it would outlast the test.
    // It is undone here for every test, including those that did not call WithAdService.
    ~HubTest() override { Quelt::AdKeys::UnregisterDerivative<HubTestKeys>(); }

    // Reads the settings store and not the hub's record, so a change that was made only in memory
    // does not show up here.
    std::string Stored() { return runtime->SettingsStore().GetString(SystemService::saveDataStoreKey, ""); }

    // Declared before the runtime because the runtime's constructor takes this directory's path.
    // The reverse order of destruction also keeps the directory until the runtime is gone.
    Testing::TempDirectory resources;
    Testing::TestRuntime runtime;
    Sdk::FakeAnalyticsSdk* analyticsSdk = nullptr;
    Sdk::FakeAttributionSdk* attributionSdk = nullptr;
    Sdk::FakeReviewService* review = nullptr;
    Sdk::FakeAdSdk* adSdk = nullptr;
    bool withAds = false;
    bool withSound = false;
    Quelt::SoundManager* sound = nullptr;
    CpiTestKit* kit = nullptr;
    // Set by Build and owned by the scene. Once a test destroys the hub, this pointer must not be
    // used again.
    SystemService* hub = nullptr;
};

// No step runs before the stored text is checked, so the record must be created, filled and saved
// within ManualStart itself. Only the event needs Deliver.
TEST_F(HubTest, FirstLaunchCreatesAndStoresTheRecordAndQueuesFirstOpenOnce) {
    Start();
    const auto& record = hub->GetSaveData();
    EXPECT_TRUE(record.vibrationEnabled);
    EXPECT_TRUE(record.soundEnabled);
    EXPECT_EQ(record.msaa, 1);
    EXPECT_FLOAT_EQ(record.urpDpi, 250.f);
    EXPECT_TRUE(record.testGroupAssigned);
    EXPECT_FALSE(record.firstOpenTime.empty());
    EXPECT_NE(Stored().find("\"testGroupAssigned\":true"), std::string::npos)
        << "stored before ManualStart returns";
    EXPECT_EQ(runtime->Screen().Width(), 676);

    Deliver();
    EXPECT_EQ(HubFirstOpens(), 1);
}

TEST_F(HubTest, StoredRecordWithZeroMsaaAndDpiIsRepairedBeforeTheResolutionIsApplied) {
    // Seeded before Start, since the hub reads its record while starting. "testGroupAssigned" is
    // true so that the start does not draw groups, which the unchanged flag below confirms.
    runtime->SettingsStore().SetString(
        SystemService::saveDataStoreKey,
        R"({"msaa":0,"urpDpi":0,"testGroupAssigned":true,"totalPlayTime":77.5})");
    bool assigned = false;
    Start(std::nullopt, [&] { assigned = true; });
    EXPECT_EQ(hub->GetSaveData().msaa, 1);
    EXPECT_FLOAT_EQ(hub->GetSaveData().urpDpi, 250.f);
    EXPECT_DOUBLE_EQ(hub->GetSaveData().totalPlayTime, 77.5);
    EXPECT_FALSE(assigned) << "groups were assigned before: no new drawing, no callback";
    Deliver();
    EXPECT_EQ(HubFirstOpens(), 0) << "a stored record is no first open for the hub";
}

TEST_F(HubTest, StoredValuesNoDeviceCanUseAreRepairedAndLogged) {
    // JSON has no infinity: a number beyond float's range reads as one.
    runtime->SettingsStore().SetString(
        SystemService::saveDataStoreKey,
        R"({"totalPlayTime":-12.0,"testGroupAssigned":true,"urpDpi":-300.0,"msaa":3,"prevMsaa":8,)"
        R"("prevFps":1e39,"prevUrpDpi":200.0,"dFpsPerReso":-0.5})");
    // A negative sign alone is no reason for repair: urpDpi -300 and totalPlayTime -12 are
    // replaced, but dFpsPerReso -0.5 is kept.
    Start();
    const auto& record = hub->GetSaveData();
    EXPECT_FLOAT_EQ(record.urpDpi, 250.f);
    EXPECT_EQ(record.msaa, 1);
    EXPECT_DOUBLE_EQ(record.totalPlayTime, 0.0);
    EXPECT_EQ(record.prevMsaa, 0);
    EXPECT_FLOAT_EQ(record.prevFps, 0.f);
    EXPECT_FLOAT_EQ(record.prevUrpDpi, 200.f) << "values in range are kept";
    EXPECT_FLOAT_EQ(record.dFpsPerReso, -0.5f);
    EXPECT_EQ(runtime->Screen().Width(), 676) << "the picture of the default resolution, not 1 x 1";
    // Each repair logs one warning with the member, the old value and the new one. The infinite
    // prevFps is checked by its value above only.
    for (const char* member : {"urpDpi -300 becomes 250", "msaa 3 becomes 1", "totalPlayTime -12 becomes 0",
                               "prevMsaa 8 becomes 0"}) {
        EXPECT_EQ(runtime.CountLines(Engine::LogType::Warning, member), 1) << member;
    }
    EXPECT_NE(Stored().find("\"urpDpi\":250"), std::string::npos) << "the repair is stored: " << Stored();
}

TEST_F(HubTest, PlayTimeSinceTheLastSaveIsStoredAtQuit) {
    Start();
    // Two seconds before the save and seven after it. Were the quit not to save, the store would
    // hold about 2 instead of about 9.
    runtime.StepSeconds(2.0);
    hub->OnLevelStart(true); // saves
    runtime.StepSeconds(7.0);
    const double played = hub->GetSaveData().totalPlayTime;
    // Leaves a little room for the summed frame times, and rules out a match between two clocks
    // that did not run.
    ASSERT_GT(played, 8.9);
    runtime->Quit();
    SystemService::SaveData stored;
    const Engine::Result<void> read = Engine::Json::Read(Stored(), stored);
    ASSERT_TRUE(read) << read.ErrorMessage();
    EXPECT_DOUBLE_EQ(stored.totalPlayTime, played);
}

// These members fail while being read, one step before the range repair. 1e400 is beyond even a
// double (about 1.8e308), so it is an error and the default stays; 1e39 in the test above still
// fits a double and is repaired afterwards with a warning.
TEST_F(HubTest, AMemberOfTheWrongTypeOrBeyondAnyNumberKeepsItsDefaultAndTheRestOfTheRecordIsKept) {
    runtime->SettingsStore().SetString(
        SystemService::saveDataStoreKey,
        R"({"totalPlayTime":500.5,"reviewRequested":true,"testGroupAssigned":true,"prevFps":1e400,)"
        R"("testGroupValues":["ab_x"],"msaa":2.0,"urpDpi":"wide","dFpsPerReso":-0.25,"prevUrpDpi":-1e999})");
    bool assigned = false;
    Start(std::nullopt, [&] { assigned = true; });
    const auto& record = hub->GetSaveData();
    EXPECT_DOUBLE_EQ(record.totalPlayTime, 500.5);
    EXPECT_TRUE(record.reviewRequested);
    EXPECT_EQ(record.testGroupValues, (std::vector<std::string>{"ab_x"}));
    EXPECT_FLOAT_EQ(record.dFpsPerReso, -0.25f);
    // The text "2.0" is refused for this whole-number member, so the result is the default 1 and
    // not 2.
    EXPECT_EQ(record.msaa, 1);
    EXPECT_FLOAT_EQ(record.urpDpi, 250.f) << "the default, repaired as a stored record is";
    EXPECT_FALSE(assigned);
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Error, "msaa"), 1);
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Error, "urpDpi"), 1);
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Error, "prevFps"), 1);
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Error, "prevUrpDpi"), 1);
    EXPECT_FLOAT_EQ(record.prevFps, 0.f);
    Deliver();
    EXPECT_EQ(HubFirstOpens(), 0);
}

TEST_F(HubTest, UnreadableRecordIsLoggedAndTheStartProceedsAsAFirstOpen) {
    // The closing brace is missing, so the text as a whole is no JSON. That differs from a wrong
    // type inside a complete record, where the other members survive.
    runtime->SettingsStore().SetString(SystemService::saveDataStoreKey, R"({"msaa":"four")");
    Start();
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Error, "stored save record cannot be read"), 1);
    EXPECT_EQ(hub->GetSaveData().msaa, 1);
    EXPECT_NE(Stored().find("\"msaa\":1"), std::string::npos)
        << "the bad text is overwritten by the first save";
}

TEST_F(HubTest, UserDataRoundTripsAndEmptyOrBrokenGivesADefault) {
    Start();
    EXPECT_FALSE(hub->HasUserData());
    // With nothing saved yet, a default Progress comes back and not an error.
    EXPECT_EQ(hub->LoadUserData<Progress>().coins, 5);
    EXPECT_TRUE(hub->SaveUserData(Progress{42, "gold"}));
    EXPECT_TRUE(hub->HasUserData());
    EXPECT_EQ(hub->LoadUserData<Progress>().skin, "gold");
    // SaveUserData stores at once, as no separate Save is called. The search is for the bare word,
    // which reads the same however the quotes around it are escaped inside the record.
    EXPECT_NE(Stored().find("gold"), std::string::npos);
    // Changes only the record in memory; LoadUserData sees it without a save, so it reads from
    // there and not from the store.
    hub->MutableSaveData().userData = "{not json";
    EXPECT_EQ(hub->LoadUserData<Progress>().coins, 5);
    EXPECT_GE(runtime.CountLines(Engine::LogType::Error, "LoadUserData"), 1);
}

// One text for the build version file and the number the hub should make of it. An empty text
// stands for no file.
struct BuildVersionCase {
    const char* name;
    const char* text;
    int expected;
};

class BuildVersionTest : public HubTest, public ::testing::WithParamInterface<BuildVersionCase> {
protected:
    // The test library sets the parameter before it constructs the fixture, so GetParam may be
    // used this early.
    BuildVersionTest()
        : HubTest(GetParam().text) {}
};

TEST_P(BuildVersionTest, IsReadFromTheResourceAtTheEndOfTheStartRoutine) {
    Start();
    // One frame is enough for the start routine to finish. Before that, the version is not to be
    // relied on.
    runtime.Step();
    EXPECT_TRUE(hub->Started());
    EXPECT_EQ(hub->BuildVersion(), GetParam().expected);
}

// The newline after 42 must not spoil the number, while text without a number and an absent file
// both give 0. The names become part of the test names, so they must be unique and free of spaces
// or punctuation.
INSTANTIATE_TEST_SUITE_P(Texts, BuildVersionTest,
                         ::testing::Values(BuildVersionCase{"number", "42\n", 42},
                                           BuildVersionCase{"text", "abc", 0},
                                           BuildVersionCase{"missing", "", 0}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(HubTest, FrameStepCapsTheFrameTimeAndAdvancesTheClocks) {
    Start();
    // The runtime cuts the frame to a third of a second. The hub's clocks all take that shortened
    // time, and the frame still counts as one.
    runtime.Step(1.0); // longer than the maximum frame time
    EXPECT_NEAR(hub->LevelTime(), 1.f / 3.f, 1e-6f);
    EXPECT_EQ(hub->LevelFrames(), 1);
    EXPECT_NEAR(hub->InterstitialTimer(), 1.f / 3.f, 1e-6f);
    EXPECT_NEAR(hub->GetSaveData().totalPlayTime, 1.0 / 3.0, 1e-6);
}

TEST_F(HubTest, LevelEndReportsTimeAverageFrameTimeAndTotalPlayTime) {
    Start();
    // 1800 frames of 1/60 s make 30 s, an average of 30 / 1800 = 0.01667 s. The log line gives it
    // in milliseconds (16.67), the event in seconds.
    runtime.StepFrames(1800, 1.0 / 60.0);
    // Called before Deliver, so the event is queued with the measured values and the extra frames
    // of Deliver do not count.
    hub->OnLevelEnd(true);
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Log, "LevelEnd: t=30.000 avgFrameTime=16.67"), 1);
    Deliver();
    const auto ends = Events("level_end");
    ASSERT_EQ(ends.size(), 1u);
    ASSERT_EQ(ends[0].parameters.size(), 3u);
    EXPECT_EQ(ends[0].parameters[0]->name, "level_time");
    EXPECT_NEAR(std::get<double>(ends[0].parameters[0]->value), 30.0, 1e-3);
    EXPECT_EQ(ends[0].parameters[1]->name, "avg_frame_time");
    EXPECT_NEAR(std::get<double>(ends[0].parameters[1]->value), 30.0 / 1800.0, 1e-6);
    EXPECT_EQ(ends[0].parameters[2]->name, "total_play_time");
}

TEST_F(HubTest, LevelStartDecidesOnlyAfterEightSecondsAndAlwaysResetsAndSaves) {
    Start();
    // 420 frames make 7 s, below the eight-second limit, so no decision is logged. The clock must
    // still go back to 0 and the record must still be saved.
    runtime.StepFrames(60 * 7, 1.0 / 60.0);
    hub->OnLevelStart(false);
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Log, "LevelStart: t="), 0);
    EXPECT_EQ(hub->LevelTime(), 0.f);
    SystemService::SaveData stored;
    ASSERT_TRUE(Engine::Json::Read(Stored(), stored));
    EXPECT_GT(stored.totalPlayTime, 6.9) << "the level start saves the record";
    EXPECT_EQ(stored.totalPlayTime, hub->GetSaveData().totalPlayTime);
    EXPECT_FALSE(runtime->SettingsStore().HasPendingChanges()) << "and flushes it";
    runtime.StepFrames(60 * 9, 1.0 / 60.0);
    // 540 frames since the last level start. The log reads 9.000 and not 16.000 because the first
    // call reset the clock.
    hub->OnLevelStart(true);
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Log, "LevelStart: t=9.000"), 1);
    Deliver();
    // Two level starts but one event, since the first was called with false.
    EXPECT_EQ(Events("level_start").size(), 1u);
}

TEST_F(HubTest, TheFrameStepTakesOneDownOnlyDecisionWhenTheLevelClockReachesEightSeconds) {
    Start();
    // 25 frames a second on a 60 Hz screen: a decision is as likely to go down as to stay.
    runtime.StepFrames(190, 0.04);
    // 190 frames of 0.04 s are 7.6 s, just short of the limit.
    EXPECT_FLOAT_EQ(hub->GetSaveData().prevFps, 0.f) << "no decision before eight seconds";
    // 15 more frames bring the clock to 8.2 s, past the limit. The frame rate taken is 1 / 0.04 =
    // 25.
    runtime.StepFrames(15, 0.04);
    EXPECT_NEAR(hub->GetSaveData().prevFps, 25.f, 0.01f) << "the decision took the level's frame rate";
    const float estimate = hub->GetSaveData().dFpsPerReso;
    // Another eight seconds in the same level, enough for a second decision if the clock alone
    // were checked.
    runtime.StepFrames(200, 0.04);
    EXPECT_EQ(hub->GetSaveData().dFpsPerReso, estimate) << "only once per level";

    // Down-only: in many levels the check at eight seconds never raises the dpi (the level start's
    // full decision may).
    runtime->Random().InitState(5);
    // Counts the levels in which the dpi fell, so that the loop cannot pass merely because the dpi
    // never moved.
    int downs = 0;
    for (int level = 0; level < 40; ++level) {
        hub->OnLevelStart(false);
        // Read after OnLevelStart, whose own decision may raise the dpi. What changes from here on
        // comes from the check at eight seconds.
        const float before = hub->GetSaveData().urpDpi;
        // 205 frames of 0.04 s are 8.2 s, so each level passes the limit once.
        runtime.StepFrames(205, 0.04);
        EXPECT_LE(hub->GetSaveData().urpDpi, before);
        downs += hub->GetSaveData().urpDpi < before;
    }
    EXPECT_GT(downs, 0);
}

TEST_F(HubTest, ALevelWithoutFramesNeverYieldsNaN) {
    Start();
    Deliver();
    hub->OnLevelStart(true);
    // With no frame counted, time divided by frames would be 0 / 0. The average has to be reported
    // as exactly 0.
    hub->OnLevelEnd(true); // straight after the start: no frame counted
    runtime.Step();
    const auto ends = Events("level_end");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(std::get<double>(ends[0].parameters[1]->value), 0.0);

    // Such small thresholds let a decision through for levels of almost no length. With the usual
    // eight seconds, these cases would not be reached.
    for (const float threshold : {0.f, 0.001f}) {
        SCOPED_TRACE(threshold);
        hub->resolutionSettings.resolutionUpdateTimeThreshold = threshold;
        hub->OnLevelStart(false);
        // The second start in a row ends a level of zero seconds and zero frames; with a threshold
        // of 0, even that is long enough to decide on.
        hub->OnLevelStart(false);
        runtime.StepFrames(3);
        hub->OnLevelStart(false);
        const SystemService::SaveData& record = hub->GetSaveData();
        for (const float figure : {record.prevFps, record.prevUrpDpi, record.dFpsPerReso, record.urpDpi}) {
            EXPECT_TRUE(std::isfinite(figure));
        }
        // JSON has no form for NaN or infinity, so a "null" in the text would point to a number
        // that went wrong on its way to the store.
        EXPECT_EQ(Stored().find("null"), std::string::npos) << Stored();
    }
}

TEST_F(HubTest, ATemplateWithoutItsComponentLeavesNoObjectBehind) {
    Start();
    // The two views get their templates in different ways, one through the hub's field and one
    // through the resource path. Both templates build an object without the component the hub
    // looks for.
    hub->debugMenuTemplate = Engine::ObjectTemplate("NoMenu", [](Engine::SceneObject&) {});
    runtime->Resources().RegisterTemplate("Quelt/Prefabs/FpsView",
                                          Engine::ObjectTemplate("NoView", [](Engine::SceneObject&) {}));
    const std::size_t before = hub->canvasTransform->ChildCount();
    // Repeated calls must each log an error and clean up after themselves, or unused objects would
    // pile up on the canvas.
    for (int call = 0; call < 3; ++call) {
        hub->ShowDebugMenu();
        hub->SetEnableFpsView(true);
    }
    // Gives removals that wait for the end of a frame time to happen before the children are
    // counted.
    runtime.Step();
    EXPECT_EQ(hub->canvasTransform->ChildCount(), before);
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Error, "has no DebugMenuBase"), 3);
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Error, "has no FpsView"), 3);
}

TEST_F(HubTest, ButtonsAndTheHiddenCommandOutliveTheHubSafely) {
    // Build and ManualStart are separate here because the buttons and the command must be linked
    // to the hub before it starts.
    Build();
    // A root of its own, so destroying the hub leaves these controls alive.
    Engine::SceneObject& controls = runtime.Create("controls");
    auto* prev = &controls.CreateChild("Prev").AddComponent<Engine::Button>();
    auto* next = &controls.CreateChild("Next").AddComponent<Engine::Button>();
    auto* command = &controls.AddComponent<Quelt::HiddenCommand>();
    hub->prevLevelButton = prev;
    hub->nextLevelButton = next;
    hub->hiddenCommand = command;
    int presses = 0;
    hub->SetOnPrevLevelButton([&] { ++presses; });
    hub->ManualStart(*kit, std::nullopt, {});
    prev->Click();
    EXPECT_EQ(presses, 1);
    Engine::Destroy(*hub);
    runtime.Step();
    // Each would reach the destroyed hub if it held it by a plain pointer.
    prev->Click();
    next->Click();
    // The callback is still set after the hub is gone, so it is the call itself that must find out
    // and do nothing.
    ASSERT_TRUE(command->onMatch);
    command->onMatch();
    EXPECT_EQ(presses, 1);
}

struct IntervalCase {
    const char* name;
    float timer;
    bool expectAttempt;
};

// Runs the interval check on both sides of its edge, with an ad service present but no ad loaded.
class InterstitialIntervalTest : public HubTest, public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(InterstitialIntervalTest, AttemptsAnAdOnlyOnceTheIntervalHasPassed) {
    WithAdService();
    Start();
    adSdk->CompleteInitialization();
    Deliver();
    // No ad is loaded: an attempt reports "qe_interstitial_not_ready"; no attempt reports nothing.
    hub->ResetInterstitialTimer();
    // Frames of 0.125 s add up without rounding error in binary: 59.875 * 8 = 479 frames and 60 *
    // 8 = 480. The 0.5 guards the cast to int, which cuts off the fraction.
    runtime.StepFrames(static_cast<int>(GetParam().timer * 8.f + 0.5f), 0.125);
    bool done = false;
    // A coroutine made from a lambda reaches its captures through the lambda object, so the lambda
    // needs a name and must live until the routine is done. Passed as a temporary, it would leave
    // the routine with dangling references.
    auto pass = [&]() -> Engine::Routine {
        co_await hub->CoTryShowInterstitial(60.f, std::nullopt);
        done = true;
    };
    hub->StartRoutine(pass());
    // A frame of zero length lets the routine check the timer without moving it. One more frame of
    // 0.125 s would lift the "below" case from 59.875 to 60.
    runtime.Step(0.0);
    runtime.Step();
    EXPECT_TRUE(done);
    EXPECT_FALSE(hub->LastInterstitialShown());
    // About a minute of play is far from the twenty that a store review needs.
    EXPECT_TRUE(review->Requests().empty());
    // The ad is not shown in either case, so this event is what tells an attempt from none.
    EXPECT_EQ(Events("qe_interstitial_not_ready").size(), GetParam().expectAttempt ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Edges, InterstitialIntervalTest,
                         ::testing::Values(IntervalCase{"below", 59.875f, false},
                                           IntervalCase{"at", 60.f, true}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(HubTest, ClocksStandStillWhileAnAdPlaysAndAShownAdResetsTheTimer) {
    WithAdService();
    Start();
    adSdk->CompleteInitialization();
    Deliver();
    // Both halves are needed: the SDK must answer that the unit is ready, and the service must
    // hear that it was loaded.
    adSdk->SetReady(Sdk::AdFormat::Interstitial, "inter-unit", true);
    adSdk->InterstitialEvents().loaded.Invoke(
        "inter-unit", Sdk::FakeAdSdk::Info(Sdk::AdFormat::Interstitial, "inter-unit"));
    // Passes the 60 s interval, so the routine below goes on to show the ad.
    runtime.StepSeconds(61.0, 0.125);
    bool done = false;
    auto pass = [&]() -> Engine::Routine {
        co_await hub->CoTryShowInterstitial(60.f, std::nullopt);
        done = true;
    };
    hub->StartRoutine(pass());
    runtime.StepFrames(2, 0.125);
    ASSERT_TRUE(hub->AdPlaying());
    const float levelTime = hub->LevelTime();
    const int levelFrames = hub->LevelFrames();
    const double totalPlayTime = hub->GetSaveData().totalPlayTime;
    const float timer = hub->InterstitialTimer();
    // Five seconds of frames while the ad is up. The comparisons after it are exact because
    // nothing at all may be added.
    runtime.StepFrames(40, 0.125);
    EXPECT_EQ(hub->LevelTime(), levelTime);
    EXPECT_EQ(hub->LevelFrames(), levelFrames);
    EXPECT_EQ(hub->GetSaveData().totalPlayTime, totalPlayTime);
    EXPECT_EQ(hub->InterstitialTimer(), timer);

    // The SDK's hidden event ends the ad, and only then can the waiting routine finish.
    adSdk->InterstitialEvents().hidden.Invoke(
        "inter-unit", Sdk::FakeAdSdk::Info(Sdk::AdFormat::Interstitial, "inter-unit"));
    runtime.StepFrames(4, 0.125);
    EXPECT_TRUE(done);
    EXPECT_TRUE(hub->LastInterstitialShown());
    // Four frames of 0.125 s allow at most half a second since the reset; without a reset the
    // timer would still be above 60.
    EXPECT_LT(hub->InterstitialTimer(), 1.f);
}

TEST_F(HubTest, ServiceCanvasIsEnabledExactlyWhileSomethingOnItIsVisible) {
    Start();
    runtime.Step();
    EXPECT_FALSE(hub->canvas->Enabled()) << "the level buttons start hidden";
    hub->SetEnableLevelMoveDebug(true);
    // The canvas is checked a frame after each switch, when the hub has had a chance to react.
    runtime.Step();
    EXPECT_TRUE(hub->canvas->Enabled());
    hub->SetEnableLevelMoveDebug(false);
    runtime.Step();
    EXPECT_FALSE(hub->canvas->Enabled());
}

TEST_F(HubTest, StoreReviewIsAskedOnceAfterTwentyMinutesOfPlay) {
    Start();
    // 1200 s are the twenty minutes, set directly to avoid stepping through them. The fixture has
    // no ad service here, so the pass is about the review alone.
    hub->MutableSaveData().totalPlayTime = 1200.0;
    int passes = 0;
    auto pass = [&]() -> Engine::Routine {
        co_await hub->CoTryShowInterstitial(60.f, std::nullopt);
        ++passes;
    };
    hub->StartRoutine(pass());
    runtime.StepFrames(2);
    EXPECT_EQ(passes, 0) << "the pass waits for the review flow";
    // The review has two stages, the request and then the launch. Each completion is asserted,
    // which shows that the hub had really begun that stage.
    ASSERT_TRUE(review->CompleteRequest(Sdk::ReviewErrorCode::NoError));
    runtime.StepFrames(2);
    ASSERT_TRUE(review->CompleteLaunch(Sdk::ReviewErrorCode::NoError));
    runtime.StepFrames(2);
    EXPECT_EQ(passes, 1);
    hub->StartRoutine(pass());
    // The second pass finishes without any completion from the fake, so it does not wait for a
    // review again.
    runtime.StepFrames(2);
    EXPECT_EQ(passes, 2);
    EXPECT_EQ(review->Requests().size(), 1u) << "asked once per install";
    EXPECT_TRUE(hub->GetSaveData().reviewRequested);
    EXPECT_NE(Stored().find("\"reviewRequested\":true"), std::string::npos);
    Deliver();
    EXPECT_EQ(Events("qe_store_review").size(), 1u);
}

TEST_F(HubTest, ExceptionLogsBecomeEventsWithTheirTraceSplitIntoAtMostEight) {
    Start();
    Deliver();
    runtime->Log().Warning("just a warning");
    // Blank lines are dropped, so the trace gives three parts. With the message that makes four
    // parameters, and the last is "c".
    runtime->Log().Write(Engine::LogType::Exception, "three", "a\n\nb\n\nc\n");
    std::string twenty;
    for (int i = 1; i <= 20; ++i) {
        twenty += "line" + std::to_string(i) + "\n";
    }
    runtime->Log().Write(Engine::LogType::Exception, "twenty", twenty);
    runtime.Step();
    const auto events = Events("qe_exception");
    ASSERT_EQ(events.size(), 2u);
    ASSERT_EQ(events[0].parameters.size(), 4u);
    EXPECT_EQ(events[0].parameters[0]->name, "message");
    EXPECT_EQ(std::get<std::string>(events[0].parameters[3]->value), "c");
    ASSERT_EQ(events[1].parameters.size(), 9u);
    EXPECT_EQ(events[1].parameters[8]->name, "trace8");
    // The first seven parts hold one line each and the eighth takes the rest, so it starts at
    // line8 and runs on through line20. Only its first 13 characters are compared.
    EXPECT_EQ(std::get<std::string>(events[1].parameters[8]->value).substr(0, 13), "line8\nline9\nl");
}

TEST_F(HubTest, AttributionIsReportedOnceInTheFirstFrameItIsPresent) {
    Start();
    Deliver();
    runtime.StepFrames(3);
    EXPECT_TRUE(Events("qe_attribution").empty());
    // Only the network is filled in. The event must still carry all twelve parameters, with a cost
    // of 0 for the amount that is absent.
    Sdk::AttributionRecord record;
    record.network = "Organic";
    attributionSdk->DeliverAttribution(record);
    runtime.StepFrames(3);
    const auto events = Events("qe_attribution");
    ASSERT_EQ(events.size(), 1u);
    ASSERT_EQ(events[0].parameters.size(), 12u);
    EXPECT_EQ(events[0].parameters[9]->name, "attr_cost_amount");
    EXPECT_DOUBLE_EQ(std::get<double>(events[0].parameters[9]->value), 0.0);
}

TEST_F(HubTest, AbGroupsAreDrawnAtTheirIndexAndSentAsUserPropertiesIncludingGaps) {
    // The middle entry is empty on purpose. Its place must stay as an empty string, or the group
    // at index 2 would slide to 1 and be sent under another property name.
    std::vector<std::optional<AbTestEntry>> entries{AbTestEntry(0, "a", {"x", "y"}), std::nullopt,
                                                    AbTestEntry(2, "c", {"only"})};
    Start(entries);
    const auto& values = hub->GetSaveData().testGroupValues;
    ASSERT_EQ(values.size(), 3u);
    // The draw is random, so either value is right; the stored form is the entry's name, an
    // underscore and the value.
    EXPECT_TRUE(values[0] == "a_x" || values[0] == "a_y");
    EXPECT_EQ(values[1], "");
    EXPECT_EQ(values[2], "c_only");
    Deliver();
    std::vector<std::string> names;
    for (const auto& [name, value] : analyticsSdk->userProperties) {
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"test_group_0", "test_group_1", "test_group_2"}));
    // The lookup takes the "c_" off again and returns only the value; "none" would be the
    // fallback.
    EXPECT_EQ(hub->GetAbTestValueList().GetTestGroupStringValue(2, "c", "none"), "only");
}

TEST_F(HubTest, ResetSaveDataNeedsEntriesAndThenBlocksEverySaveOfTheRun) {
    // Started without entries, so the reset is refused. A refused reset must not block saving
    // either, which the last Save confirms.
    Start();
    hub->MutableSaveData().totalPlayTime = 50.0;
    hub->Save();
    const std::string before = Stored();
    hub->ResetSaveData();
    EXPECT_EQ(
        runtime.CountLines(Engine::LogType::Error, "No AB TestEntries Set. ResetSaveData() is ignored."), 1);
    EXPECT_EQ(hub->GetSaveData().totalPlayTime, 50.0) << "an ignored reset changes nothing";
    EXPECT_EQ(Stored(), before);
    hub->Save();
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Error, "Save() is ignored"), 0) << "and saving goes on";
}

TEST_F(HubTest, AResetWithEntriesStartsAFreshRecord) {
    // An empty list is enough to allow a reset: what counts is that entries were given, not how
    // many.
    Start(std::vector<std::optional<AbTestEntry>>{});
    hub->MutableSaveData().totalPlayTime = 50.0;
    hub->MutableSaveData().reviewRequested = true;
    hub->ResetSaveData();
    EXPECT_EQ(hub->GetSaveData().totalPlayTime, 0.0);
    EXPECT_FALSE(hub->GetSaveData().reviewRequested);
    EXPECT_NE(Stored().find("\"totalPlayTime\":0"), std::string::npos) << Stored();
}

// One way for a level to end: the hub method to call, the event it sends and the start of its log
// line.
struct LevelEventCase {
    const char* name;
    // A plain function pointer, so the lambdas given for it must not capture anything.
    void (*hook)(SystemService& hub, bool sendEvent);
    const char* event;
    const char* logPrefix;
};

class LevelEventTest : public HubTest, public ::testing::WithParamInterface<LevelEventCase> {};

TEST_P(LevelEventTest, EachEndingSendsItsEventWithTimeAverageAndPlayTimeOnlyWhenAsked) {
    const LevelEventCase& c = GetParam();
    Start();
    Deliver();
    hub->OnLevelStart(false); // the level clock starts from 0
    runtime.StepFrames(600, 1.0 / 60.0);
    c.hook(*hub, false);
    // This frame runs between the two calls and counts towards the second, hence the expected time
    // of 10 + 1/60 s.
    runtime.Step();
    EXPECT_TRUE(Events(c.event).empty()) << "not asked to send";
    c.hook(*hub, true);
    runtime.Step();
    const auto sent = Events(c.event);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].parameters.size(), 3u);
    EXPECT_EQ(sent[0].parameters[0]->name, "level_time");
    EXPECT_NEAR(std::get<double>(sent[0].parameters[0]->value), 10.0 + 1.0 / 60.0, 1e-3);
    EXPECT_EQ(sent[0].parameters[1]->name, "avg_frame_time");
    EXPECT_EQ(sent[0].parameters[2]->name, "total_play_time");
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Log, c.logPrefix), 2) << "logged whether sent or not";
}

// The "past" variants share the log prefix of their plain forms and differ only in the event name.
INSTANTIATE_TEST_SUITE_P(
    Endings, LevelEventTest,
    ::testing::Values(LevelEventCase{"end", [](SystemService& h, bool send) { h.OnLevelEnd(send); },
                                     "level_end", "LevelEnd: t="},
                      LevelEventCase{"pastEnd", [](SystemService& h, bool send) { h.OnPastLevelEnd(send); },
                                     "qe_past_level_end", "LevelEnd: t="},
                      LevelEventCase{"fail", [](SystemService& h, bool send) { h.OnLevelFail(send); },
                                     "qe_level_fail", "LevelFail: t="},
                      LevelEventCase{"pastFail", [](SystemService& h, bool send) { h.OnPastLevelFail(send); },
                                     "qe_past_level_fail", "LevelFail: t="}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(HubTest, TheShadowOverrideReplacesTheDistanceUntilCleared) {
    Start();
    Engine::RenderProfiles& profiles = runtime->RenderProfiles();
    EXPECT_FLOAT_EQ(profiles.Active().shadowDistance, 64.f);
    hub->SetShadowDistanceOverride(33.f);
    EXPECT_FLOAT_EQ(profiles.Active().shadowDistance, 33.f);
    // Applying a resolution sets the shadow distance anew, so the override has to be applied again
    // each time.
    hub->ApplyResolution(300.f, 2, true);
    EXPECT_FLOAT_EQ(profiles.Active().shadowDistance, 33.f) << "a later resolution change keeps it";
    hub->ClearShadowDistanceOverride();
    EXPECT_FLOAT_EQ(profiles.Active().shadowDistance, 64.f) << "the record's cascades are still off";
    // Zero is treated like clearing, so the distance falls back to 64 and the shadows do not
    // vanish.
    hub->SetShadowDistanceOverride(0.f);
    EXPECT_FLOAT_EQ(profiles.Active().shadowDistance, 64.f) << "0 means no override";
}

TEST_F(HubTest, TheVibrationSwitchIsStoredAndSilencesTheVibrator) {
    Sdk::FakeVibrationSdk plugin;
    // The plugin is set on the class and points to a local object. It has to be taken out at the
    // end of the test, or later code would call a destroyed plugin; the checks here are all
    // EXPECT, so a failure does not skip that.
    Quelt::HyperCasual::Vibrator::SetPlugin(&plugin, &runtime->Log());
    Start();
    EXPECT_TRUE(hub->HasVibrator());
    // The vibrator drops requests closer than an eighth of a second of wall time, so each request
    // below comes after a pause, or a dropped one could pass for a silenced one.
    const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(150)); };
    hub->VibrateStrong();
    const std::size_t heard = plugin.requests.size();
    EXPECT_EQ(heard, 1u);
    hub->SetEnableVibration(false);
    EXPECT_NE(Stored().find("\"vibrationEnabled\":false"), std::string::npos);
    pause();
    hub->VibrateWeak();
    pause();
    hub->VibrateStrong();
    EXPECT_EQ(plugin.requests.size(), heard);
    hub->SetEnableVibration(true);
    pause();
    hub->VibrateWeak();
    // Exactly one more request: the two silenced ones were dropped and not saved up for later.
    EXPECT_EQ(plugin.requests.size(), heard + 1);
    Quelt::HyperCasual::Vibrator::SetPlugin(nullptr, nullptr);
}

TEST_F(HubTest, ASoundSwitchStoredAsOffSilencesTheSoundManagerFromTheStart) {
    runtime->SettingsStore().SetString(SystemService::saveDataStoreKey,
                                       R"({"soundEnabled":false,"testGroupAssigned":true})");
    // Has to come before Start, which makes the sound manager and links it to the hub.
    withSound = true;
    Start();
    EXPECT_FALSE(hub->SoundEnabled());
    EXPECT_FLOAT_EQ(sound->MasterVolume(), sound->SilenceThresholdDb()) << "sound off plays at full level";
    EXPECT_EQ(sound->PlaySe("Tap"), -2147483647) << "an effect starts while sound is off";
    // Half a second of frames, to make sure that no fade lifts the level after the start.
    runtime.StepFrames(30, 1.0 / 60.0);
    EXPECT_FLOAT_EQ(sound->MasterVolume(), sound->SilenceThresholdDb());
}

TEST_F(HubTest, TheSoundSwitchIsStoredAndFadesTheMasterLevel) {
    withSound = true;
    Start();
    EXPECT_TRUE(hub->SoundEnabled());
    EXPECT_FLOAT_EQ(sound->MasterVolume(), 0.f);
    hub->SetEnableSound(false);
    EXPECT_NE(Stored().find("\"soundEnabled\":false"), std::string::npos) << "the switch is not stored";
    // A tenth of a second into the fade, the level must lie clearly between full (0 dB) and
    // silence, at least 5 dB away from both.
    runtime.Step(0.1);
    const float partWay = sound->MasterVolume();
    EXPECT_LT(partWay, -5.f) << "no fade begins";
    EXPECT_GT(partWay, sound->SilenceThresholdDb() + 5.f) << "the sound is cut, not faded";
    runtime.StepFrames(30, 1.0 / 60.0);
    EXPECT_FLOAT_EQ(sound->MasterVolume(), sound->SilenceThresholdDb());
    hub->SetEnableSound(true);
    EXPECT_NE(Stored().find("\"soundEnabled\":true"), std::string::npos);
    runtime.StepFrames(30, 1.0 / 60.0);
    EXPECT_FLOAT_EQ(sound->MasterVolume(), 0.f);
}

TEST_F(HubTest, APauseStopsThePlayClocksAndFadesTheSoundOutUntilResumed) {
    withSound = true;
    Start();
    // Gives the clocks 1.25 s first, so that a reset to zero could not pass for a standstill.
    runtime.StepFrames(10, 0.125);
    hub->SetPaused(true);
    const float levelTime = hub->LevelTime();
    const int levelFrames = hub->LevelFrames();
    const double totalPlayTime = hub->GetSaveData().totalPlayTime;
    const float timer = hub->InterstitialTimer();
    runtime.StepFrames(40, 0.125);
    EXPECT_EQ(hub->LevelTime(), levelTime);
    EXPECT_EQ(hub->LevelFrames(), levelFrames);
    EXPECT_EQ(hub->GetSaveData().totalPlayTime, totalPlayTime);
    EXPECT_EQ(hub->InterstitialTimer(), timer);
    EXPECT_FLOAT_EQ(sound->MasterVolume(), sound->SilenceThresholdDb()) << "the paused game is not quiet";
    EXPECT_TRUE(hub->SoundEnabled()) << "a pause changed the player's switch";

    hub->SetPaused(false);
    // Four frames of 0.125 s: the level clock goes on from where it stopped by exactly 0.5 s, and
    // the sound is back at full level within that time.
    runtime.StepFrames(4, 0.125);
    EXPECT_FLOAT_EQ(sound->MasterVolume(), 0.f) << "the sound does not come back after the pause";
    EXPECT_NEAR(hub->LevelTime(), levelTime + 0.5f, 1e-5f);
    EXPECT_EQ(hub->LevelFrames(), levelFrames + 4);
}

// Adds a build version file to the plain fixture, so that the resource system has an asset that is
// loaded and then let go.
class HubWithResourcesTest : public HubTest {
protected:
    HubWithResourcesTest()
        : HubTest("42") {}
};

TEST_F(HubWithResourcesTest, LowMemoryDropsTheAssetsNobodyHolds) {
    Start();
    runtime.Step(); // the start routine reads the build version and lets go of it
    ASSERT_EQ(hub->BuildVersion(), 42);
    runtime->Application().NotifyLowMemory();
    // The call returns the number of assets it could still drop. Zero means that the hub had
    // already done so when it was told of low memory.
    EXPECT_EQ(runtime->Resources().UnloadUnusedAssets(), 0) << "the hub already dropped them";
}

TEST_F(HubTest, AfterAResetNothingMoreIsStoredInTheRun) {
    Start(std::vector<std::optional<AbTestEntry>>{});
    // Turned off before the reset, so that the "true" found afterwards must come from the fresh
    // record.
    hub->SetEnableVibration(false);
    hub->ResetSaveData();
    const std::string afterReset = Stored();
    EXPECT_NE(afterReset.find("\"vibrationEnabled\":true"), std::string::npos);
    // The switch still works in memory, but the save behind it is refused and logged once. The
    // store keeps the text that the reset wrote.
    hub->SetEnableVibration(false);
    EXPECT_FALSE(hub->VibrationEnabled());
    EXPECT_EQ(Stored(), afterReset);
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Error, "Save() is ignored"), 1);
}

} // namespace
