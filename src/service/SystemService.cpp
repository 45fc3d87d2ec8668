// The hub's lifecycle: start-up, the save record and its storage, user data, the install timestamp,
// the per-frame step, the vibration facade and the debug switches.
#include "service/SystemService.h"

#include "ads/AdService.h"
#include "ads/CpiTestKit.h"
#include "ads/NoConnectionWindow.h"
#include "analytics/AdKeys.h"
#include "analytics/AdjustWrapper.h"
#include "analytics/Analytics.h"
#include "analytics/FirebaseWrapper.h"
#include "platform/core/Resources.h"
#include "platform/core/Runtime.h"
#include "platform/core/SettingsStore.h"
#include "platform/core/TextAsset.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "service/DebugMenuBase.h"
#include "service/FpsView.h"
#include "service/HiddenCommand.h"
#include "service/Vibrator.h"
#include "sound/SoundManager.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>

namespace Quelt::HyperCasual {

SystemService::SystemService() = default;
SystemService::~SystemService() {
    // The log listener captures a plain `this`, so it must be gone before the hub is; 0 stands for
    // not subscribed.
    if (logListener != 0) {
        Runtime().Log().Unsubscribe(logListener);
    }
}

AdjustWrapper* SystemService::GetAdjust() const {
    return adjust.Get();
}

// The order of the steps matters: the save record is read and repaired before the resolution, the
// A/B groups and the sound switch take their values from it, and the coroutine starts last because
// what it runs reads the same record.
void SystemService::ManualStart(CpiTestKit& cpiTestKit,
                                std::optional<std::vector<std::optional<AbTestEntry>>> abTestEntries,
                                std::function<void()> onTestGroupAssign) {
    Engine::Runtime& runtime = Runtime();
    Engine::Log& log = runtime.Log();
    lastSetAbTestEntries = std::move(abTestEntries);
    // Has to come before the first-open event below, which is queued only when `analytics` is set.
    // OnApplicationQuit also takes a set `analytics` as the sign that the record was loaded.
    cpiTestKit.ReleaseInnerServices(analytics, adjust);

    const double refresh = runtime.Screen().CurrentRefreshRate().Value();
    // Adding 0.5 before the truncating cast rounds to the nearest whole rate: 59.94 becomes 60,
    // not 59.
    runtime.Application().targetFrameRate = static_cast<int>(refresh + 0.5);
    log.Info("SystemService.ManualStart: refreshRate=" +
             std::to_string(runtime.Application().targetFrameRate));

    physicalWidth = runtime.Screen().Width();
    physicalHeight = runtime.Screen().Height();
    physicalDpi = runtime.Screen().Dpi();
    // The scene's profiles become the runtime's, so that the scaling's choice is what renders.
    if (!resolutionSettings.urpAssets.empty()) {
        runtime.RenderProfiles().SetProfiles(resolutionSettings.urpAssets);
    } else {
        runtime.RenderProfiles().SetProfiles({});
    }

    if (HiddenCommand* command = hiddenCommand.Get()) {
        // The command may outlive the hub: its callback holds the hub weakly.
        command->onMatch = [hub = Engine::Ref<SystemService>(this)] {
            if (hub) {
                hub->ShowDebugMenu();
            }
        };
    }

    const std::string stored = runtime.SettingsStore().GetString(saveDataStoreKey, "");
    log.Info("SaveData: " + stored);
    bool haveRecord = false;
    if (!stored.empty()) {
        // Member by member: one damaged member keeps its default and costs nothing else.
        SaveData read;
        std::vector<std::string> rejected;
        // Read into a local record, so that `saveData` is replaced only when the text as a whole
        // could be read. An empty or unreadable store leaves `haveRecord` false and takes the
        // first-open path.
        if (auto result = Engine::Json::ReadEachMember(stored, read, rejected); result) {
            saveData = read;
            haveRecord = true;
            for (const std::string& problem : rejected) {
                log.Error("SystemService: a member of the stored save record cannot be read (" + problem +
                          "); it keeps its default");
            }
        } else {
            log.Error("SystemService: the stored save record cannot be read (" + result.ErrorMessage() +
                      "); starting as a first open");
        }
    }
    if (haveRecord) {
        // Both passes are needed. RepairOutOfRange accepts a dpi of 0, which Verify replaces with
        // the default; Verify accepts a sample count of 3, which RepairOutOfRange turns into 1.
        // Only the second pass reports its changes, so a change by Verify alone does not cause the
        // save below.
        saveData.Verify(resolutionSettings.defaultUrpDpi);
        const std::vector<std::string> repairs = saveData.RepairOutOfRange(resolutionSettings.defaultUrpDpi);
        for (const std::string& repair : repairs) {
            log.Warning("SystemService: the stored save record holds a value no device can use: " + repair);
        }
        if (!repairs.empty()) {
            Save(); // so that the next start reads a usable record
        }
    } else {
        saveData = SaveData(resolutionSettings.defaultUrpDpi, false);
        // Floored to whole seconds because %S would otherwise print the fraction of the clock's
        // own precision as well.
        saveData.firstOpenTime =
            fmt::format("{:%Y-%m-%d %H:%M:%S} UTC",
                        std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
        const std::int64_t installTime = GetInstallTimestamp();
        // The event is handed over long before the analytics SDK is attached, which happens after
        // the ad start or at quit.
        if (Analytics* queue = analytics.get()) {
            queue->AddEvent(std::string("qe_first_open"),
                            {Analytics::Param(std::string("install_time"), installTime)});
        }
    }

    // The dpi that comes back can differ from the stored one. It is then written to the record, so
    // that the record and the applied resolution agree.
    const float dpi = ApplyResolution(saveData.urpDpi, saveData.msaa, saveData.shadowCascadeEnabled);
    if (dpi != saveData.urpDpi) {
        saveData.urpDpi = dpi;
        Save();
    }

    // A stored assignment is kept from run to run, so the callback runs only on a start that
    // assigns the groups, as after a first open or an unreadable record.
    if (!saveData.testGroupAssigned) {
        InitializeAbTests(lastSetAbTestEntries);
        if (onTestGroupAssign) {
            onTestGroupAssign();
        }
    }

    logListener = log.Subscribe([this](const std::string& text, const std::string& trace,
                                       Engine::LogType type) { OnLogReceived(text, trace, type); });
    Engine::Ref<SystemService> self(this);
    runtime.Application().SubscribeLowMemory([self] {
        if (SystemService* hub = self.Get()) {
            hub->OnLowMemory();
        }
    });

    // The buttons may outlive the hub: their listeners hold it weakly.
    if (Engine::Button* button = prevLevelButton.Get()) {
        // The handler is looked up at the click, not here, so it may be set or replaced after
        // ManualStart, and a click without one does nothing.
        button->OnClick().AddListener([self] {
            if (self && self->onPrevLevelButton) {
                self->onPrevLevelButton();
            }
        });
    }
    if (Engine::Button* button = nextLevelButton.Get()) {
        button->OnClick().AddListener([self] {
            if (self && self->onNextLevelButton) {
                self->onNextLevelButton();
            }
        });
    }
    if (Engine::SceneObject* root = levelButtonsRoot.Get()) {
        root->SetActive(false);
    }

    if (Quelt::SoundManager* sound = soundManager.Get()) {
        sound->ManualStart();
        // The stored switch holds from the first frame: a player who turned sound off hears nothing.
        soundSwitch.Start(sound->MasterVolume(), sound->SilenceThresholdDb(), saveData.soundEnabled && !paused);
        sound->SetMasterVolume(soundSwitch.Level());
    }
    StartRoutine(CoStart());
}

// Everything after the await runs only once the ad start is over, possibly many frames later,
// while Update and even OnApplicationQuit may run in between. Without an ad service it goes
// straight on.
Engine::Routine SystemService::CoStart() {
    std::unique_ptr<AdKeys> adKeys = AdKeys::Instantiate(Runtime().Log());
    if (AdService* ads = adService.Get()) {
        co_await ads->CoStart(this, analytics.get(), std::move(adKeys));
    }
    if (AdjustWrapper* wrapper = adjust.Get()) {
        wrapper->CheckNewAttStatus();
    }
    if (!firebase) { // a quit during the ad start attached it already
        AttachAnalyticsSdk();
    }
    if (auto text = Runtime().Resources().LoadText("Quelt/buildVersion")) {
        // A whole number, with the blanks and line end a text file usually has around it.
        std::string_view value = text->Text();
        const std::size_t first = value.find_first_not_of(" \t\r\n");
        const std::size_t last = value.find_last_not_of(" \t\r\n");
        value = first == std::string_view::npos ? std::string_view{} : value.substr(first, last - first + 1);
        // std::from_chars accepts neither leading blanks nor a plus sign, so both are removed
        // first: " +42\r\n" is trimmed to "+42" and then read as 42.
        if (!value.empty() && value.front() == '+') {
            value.remove_prefix(1);
        }
        int number = 0;
        const char* end = value.data() + value.size();
        auto [ptr, error] = std::from_chars(value.data(), end, number);
        // The number must fill the whole text: "12a" stops before the end and gives 0, as do an
        // empty text and a value too large for int. A missing text asset leaves `buildVersion` as
        // it was.
        buildVersion = !value.empty() && error == std::errc() && ptr == end ? number : 0;
    }
    started = true;
}

// Callers check that `firebase` is unset, so the SDK is attached once, either by CoStart or at
// quit. The groups are sent by index: the values "a" and "b" become test_group_0 = a and
// test_group_1 = b.
void SystemService::AttachAnalyticsSdk() {
    const AdService* ads = adService.Get();
    firebase = std::make_shared<FirebaseWrapper>(ads && ads->IsInChina(), Runtime());
    if (analytics) {
        analytics->SetFirebase(firebase);
        std::vector<Analytics::UserProperty::Pair> properties;
        for (std::size_t i = 0; i < saveData.testGroupValues.size(); ++i) {
            properties.emplace_back("test_group_" + std::to_string(i), saveData.testGroupValues[i]);
        }
        analytics->SetUserProperty(std::move(properties));
    }
}

void SystemService::OnApplicationQuit() {
    // Without this check, a quit before ManualStart would save the default record over the stored
    // one.
    if (analytics) { // taken over in ManualStart: the record is loaded
        if (!firebase) {
            // A run that ends before the ad start is over (a first run quit at once) still stores
            // its install and session events: the save record already says the install happened.
            AttachAnalyticsSdk();
        }
        analytics->DrainAtQuit(kQuitCheckSeconds);
        // The play time since the last save (the banner, the interstitial wait, a level left
        // unfinished) would be lost otherwise: nothing else saves the record at quit.
        Save();
    }
}

void SystemService::Save() {
    // After a reset the record in memory must no longer reach the store, so every save until the
    // restart is refused, including the one at quit.
    if (onceSaveDataReseted) {
        Runtime().Log().Error("SaveData has been reseted. REBOOT APPLICATION. Save() is ignored.");
        return;
    }
    Engine::SettingsStore& store = Runtime().SettingsStore();
    store.SetString(saveDataStoreKey, Engine::Json::Write(saveData));
    (void)store.Save(); // a failed flush is logged by the store and retried by the next one
}

void SystemService::ResetSaveData() {
    // Only an absent list is refused; a list that is present but empty still passes.
    if (!lastSetAbTestEntries) {
        Runtime().Log().Error("No AB TestEntries Set. ResetSaveData() is ignored.");
        return;
    }
    // Lowered first so that a save made while the groups are assigned gets through even after an
    // earlier reset in this run, and raised again only at the end.
    onceSaveDataReseted = false;
    saveData = SaveData(resolutionSettings.defaultUrpDpi, false);
    InitializeAbTests(lastSetAbTestEntries);
    Runtime().Log().Warning("SaveData has been reseted. REBOOT APPLICATION.");
    onceSaveDataReseted = true;
}

bool SystemService::HasUserData() const {
    return !saveData.userData.empty();
}

// Returns the creation time in microseconds, in whole seconds: 1000 s after the epoch gives
// 1000000000. Each case without a usable time gives 0, which GetInstallTimestamp skips.
std::int64_t SystemService::GetDirectoryCreateTimestamp(const std::string& path) {
    Engine::Log& log = Runtime().Log();
    log.Info("GetDirectoryCreateTimestamp : " + path);
    if (!Engine::FileSystem::DirectoryExists(path)) {
        return 0;
    }
    auto created = Engine::FileSystem::DirectoryCreationTime(path);
    if (!created) {
        log.Error("GetDirectoryCreateTimestamp: " + created.ErrorMessage());
        return 0;
    }
    if (!created->has_value()) {
        return 0; // the file system keeps no birth times
    }
    const auto seconds = std::chrono::floor<std::chrono::seconds>(**created);
    const std::int64_t value = static_cast<std::int64_t>(seconds.time_since_epoch().count()) * 1000000;
    if (value <= 0) {
        return 0; // some file systems report a birth time of 0 when they keep none
    }
    log.Info(fmt::format("\t{:%Y-%m-%d %H:%M:%S} -> {}", seconds, value));
    return value;
}

// Takes the earliest creation time among the data and streaming directories and their parents, so
// a directory created again later does not move the result as long as an older one remains. When
// none has a usable time, the result is the largest 64-bit value.
std::int64_t SystemService::GetInstallTimestamp() {
    std::int64_t earliest = std::numeric_limits<std::int64_t>::max();
    try {
        const Engine::Application& application = Runtime().Application();
        const std::filesystem::path data(application.dataPath);
        const std::filesystem::path streaming(application.streamingAssetsPath);
        const std::string paths[] = {data.parent_path().string(), streaming.parent_path().string(),
                                     data.string(), streaming.string()};
        for (const std::string& path : paths) {
            // A path of a single relative component has an empty parent.
            if (path.empty()) {
                continue;
            }
            const std::int64_t value = GetDirectoryCreateTimestamp(path);
            if (value != 0) {
                earliest = std::min(earliest, value);
            }
        }
    } catch (const std::exception& e) {
        // A failure ends the search but keeps the earliest time found so far.
        Runtime().Log().Exception(e);
    }
    return earliest;
}

void SystemService::InitNoConnectionWindow(int torrelanceSeconds) {
    Engine::SceneObject* parent = canvasTransform.Get();
    if (!parent) {
        Runtime().Log().Error("SystemService.InitNoConnectionWindow: no canvas to put the window on");
        return;
    }
    NoConnectionWindow* window = NoConnectionWindow::Instantiate(parent->Transform());
    if (!window) {
        return; // the template is missing; Instantiate has said so
    }
    // Once stored, the window is stepped by UpdateCanvas on each frame and counts towards the
    // canvas being enabled.
    noConnectionWindow = window;
    window->ManualStart(torrelanceSeconds);
}

void SystemService::ShowDebugMenu() {
    if (!debugMenu) {
        if (!debugMenuTemplate) {
            Runtime().Log().Error("SystemService.ShowDebugMenu: no debug menu template is set");
            return;
        }
        Engine::SceneObject& made = Runtime().Instantiate(debugMenuTemplate, canvasTransform.Get(), false);
        DebugMenuBase* menu = made.GetComponent<DebugMenuBase>();
        if (!menu) {
            Runtime().Log().Error(
                "SystemService.ShowDebugMenu: the debug menu template has no DebugMenuBase");
            Engine::Destroy(made); // no orphan object per attempt
            return;
        }
        debugMenu = menu;
        // ManualStart leaves the menu hidden, so it has to run before Show. Later openings find
        // `debugMenu` set and only show it again.
        menu->ManualStart(*this);
    }
    debugMenu->Show();
}

// Switching off never creates the overlay. Once made it is kept and only hidden, so switching it
// on again needs no template; a failed attempt leaves `fpsView` empty and the next one tries
// again.
void SystemService::SetEnableFpsView(bool enabled) {
    if (enabled) {
        if (!fpsView) {
            const Engine::ObjectTemplate* recipe =
                Runtime().Resources().FindTemplate("Quelt/Prefabs/FpsView");
            if (!recipe) {
                Runtime().Log().Error(
                    "SystemService.SetEnableFpsView: the template Quelt/Prefabs/FpsView is missing");
                return;
            }
            Engine::SceneObject& made = Runtime().Instantiate(*recipe, canvasTransform.Get(), false);
            fpsView = made.GetComponent<FpsView>();
            if (!fpsView) {
                Runtime().Log().Error("SystemService.SetEnableFpsView: the template Quelt/Prefabs/FpsView "
                                      "has no FpsView");
                Engine::Destroy(made); // no orphan object per attempt
                return;
            }
        }
        if (FpsView* view = fpsView.Get()) {
            view->Show(*this);
        }
    } else if (FpsView* view = fpsView.Get()) {
        view->Hide();
    }
}

void SystemService::SetEnableLevelMoveDebug(bool enabled) {
    if (Engine::SceneObject* root = levelButtonsRoot.Get()) {
        root->SetActive(enabled);
    }
}

void SystemService::Update() {
    const Engine::Time& time = Runtime().Time();
    // Unscaled, so a time scale of 0 stops neither the fades nor the clocks, and capped, so a long
    // stall does not count in full: with a maximum of 0.1 s, a 5 s hitch adds 0.1 s.
    const float dt = std::min(time.UnscaledDeltaTime(), time.MaximumDeltaTime());
    // Before the manager's own update, so that it works with this frame's master level.
    StepSound(dt);
    if (Quelt::SoundManager* sound = soundManager.Get()) {
        sound->ManualUpdate(dt);
    }
    StepClocks(dt);
    if (AdService* ads = adService.Get()) {
        ads->ManualUpdate();
    }
    if (analytics) {
        analytics->ManualUpdate();
    }
    // After the ads' update, so that the canvas follows what they show in this frame.
    UpdateCanvas(dt);
    ReportAttribution();
}

void SystemService::StepClocks(float dt) {
    const AdService* ads = adService.Get();
    if (paused || (ads && ads->Playing())) {
        return;
    }
    // Summed in double because a float total would stall: from 524288 s (about six days) its steps
    // are 0.0625 s, and adding a 0.016 s frame would change nothing.
    saveData.totalPlayTime += static_cast<double>(dt);
    const float threshold = resolutionSettings.resolutionUpdateTimeThreshold;
    // The down-only check once the level clock reaches the threshold, from the frames counted so far
    // (none yet when the threshold is shorter than the first frame: then there is nothing to decide).
    if (levelTime < threshold && levelTime + dt >= threshold && levelFrames > 0) {
        TryChangeResolution(static_cast<double>(levelTime) * 1000.0 / static_cast<double>(levelFrames), true);
    }
    levelTime += dt;
    levelFrames += 1;
    interstitialTimer += dt;
}

// Enables the canvas only while something on it shows. An element added to this canvas needs its
// own test here, or it stays undrawn whenever it is the only one visible. This also runs while the
// game is paused.
void SystemService::UpdateCanvas(float dt) {
    const AdService* ads = adService.Get();
    bool visible = ads && ads->AnyVisible();
    if (NoConnectionWindow* window = noConnectionWindow.Get()) {
        window->ManualUpdate(dt);
        visible = visible || window->Visible();
    }
    if (const DebugMenuBase* menu = debugMenu.Get()) {
        visible = visible || menu->Visible();
    }
    if (const Engine::SceneObject* root = levelButtonsRoot.Get()) {
        visible = visible || root->ActiveSelf();
    }
    if (const FpsView* view = fpsView.Get()) {
        visible = visible || view->Visible();
    }
    if (Engine::Canvas* serviceCanvas = canvas.Get()) {
        serviceCanvas->SetEnabled(visible);
    }
}

void SystemService::StepSound(float dt) {
    Quelt::SoundManager* sound = soundManager.Get();
    // Outside a fade the manager's volume is left alone. The final step lands exactly on the
    // target and is still written below, so no last level is lost.
    if (!sound || !soundSwitch.Fading()) {
        return;
    }
    soundSwitch.Step(dt);
    sound->SetMasterVolume(soundSwitch.Level());
}

void SystemService::SetEnableSound(bool enabled) {
    saveData.soundEnabled = enabled;
    // Sound needs both the switch on and no pause. Switching it on during a pause is stored at
    // once but heard only after SetPaused(false).
    soundSwitch.SetAudible(enabled && !paused);
    Save();
}

void SystemService::SetPaused(bool value) {
    // Pauses are not counted: two calls with true are undone by a single call with false.
    if (paused == value) {
        return;
    }
    paused = value;
    soundSwitch.SetAudible(saveData.soundEnabled && !paused);
    Runtime().Log().Info(paused ? "SystemService: paused" : "SystemService: resumed");
}

// Tells what the shared vibrator reports, whatever the user's switch says.
bool SystemService::HasVibrator() const {
    return Quelt::HyperCasual::Vibrator::Instance().Enabled();
}

void SystemService::SetEnableVibration(bool enabled) {
    saveData.vibrationEnabled = enabled;
    Save();
}

void SystemService::VibrateWeak() {
    // The user's switch is applied here, so callers need not check it first.
    if (saveData.vibrationEnabled) {
        Quelt::HyperCasual::Vibrator::Instance().VibrateWeak();
    }
}

void SystemService::VibrateStrong() {
    if (saveData.vibrationEnabled) {
        Quelt::HyperCasual::Vibrator::Instance().VibrateStrong();
    }
}

} // namespace Quelt::HyperCasual
