#pragma once

#include "ads/IAdServiceOwner.h"
#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/core/ObjectTemplate.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/core/Runtime.h"
#include "service/AbTestEntry.h"
#include "service/AbTestValueList.h"
#include "service/IVibrator.h"
#include "service/ResolutionSettings.h"
#include "service/SaveData.h"
#include "service/SoundSwitch.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Engine {
class Button;
class Canvas;
class SceneObject;
} // namespace Engine

namespace Quelt {
class DebugMenuBase;
class HiddenCommand;
class NoConnectionWindow;
class SoundManager;
} // namespace Quelt

namespace Quelt::HyperCasual {

class AdService;
class AdjustWrapper;
class Analytics;
class CpiTestKit;
class FpsView;
class IFirebaseWrapper;
struct StoreItem;

/// The hub of the service layer: one component of the game scene that owns the save record, starts
/// and drives the ad service, the analytics queue, the attribution and analytics SDK wrappers and the
/// sound manager, reports level starts and ends, decides when interstitials may run, scales the
/// render resolution from measured frame times, assigns A/B groups and reports errors.
///
/// The game's Main calls ManualStart once at its own start; from then on Update (the per-frame step)
/// runs by itself. Everything runs on the main thread. It implements IVibrator over the shared
/// Vibrator, honouring the user's switch in the record.
class SystemService : public Engine::Behaviour, public IVibrator, public IAdServiceOwner {
public:
    using SaveData = SystemServiceSaveData;
    using ResolutionSettings = SystemServiceResolutionSettings;

    static constexpr const char* saveDataStoreKey = "Quelt.HyperCasual.SystemService.SaveData";

    SystemService();
    ~SystemService() override;

    // Scene settings.
    int reviewRequestTimeInSeconds = 1200;
    ResolutionSettings resolutionSettings;
    Engine::Ref<HiddenCommand> hiddenCommand;
    Engine::Ref<Quelt::SoundManager> soundManager;
    Engine::Ref<Engine::SceneObject> canvasTransform;
    Engine::ObjectTemplate debugMenuTemplate;
    Engine::Ref<AdService> adService;
    Engine::Ref<Engine::Canvas> canvas;
    Engine::Ref<Engine::SceneObject> levelButtonsRoot;
    Engine::Ref<Engine::Button> prevLevelButton;
    Engine::Ref<Engine::Button> nextLevelButton;

    /// Starts the hub (once, before its first frame): takes the kit's analytics and attribution
    /// wrapper, loads or creates the record, applies the stored resolution, assigns A/B groups if
    /// needed, subscribes to the log and low-memory notifications, starts the sound manager and
    /// begins the start routine. Throws the configuration error of ApplyResolution when no render
    /// profile is configured.
    void ManualStart(CpiTestKit& cpiTestKit,
                     std::optional<std::vector<std::optional<AbTestEntry>>> abTestEntries,
                     std::function<void()> onTestGroupAssign);

    /// The per-frame step.
    void Update() override;
    /// Before the SDKs shut down: the analytics SDK's start-up check gets a bounded wait to answer
    /// and the analytics queue is drained into it, so that no event accepted in this run is lost.
    void OnApplicationQuit() override;
    /// Longest wall time the quit waits for the analytics SDK's start-up check.
    static constexpr double kQuitCheckSeconds = 3.0;

    // Save record.
    void Save();
    void ResetSaveData();
    const SaveData& GetSaveData() const { return saveData; }
    bool HasUserData() const;
    template <class T> bool SaveUserData(const T& data);
    template <class T> T LoadUserData();
    /// Microseconds since the Unix epoch (whole seconds) of the earliest birth time of the data
    /// folders; 2^63 − 1 when none is known.
    std::int64_t GetInstallTimestamp();
    std::int64_t GetDirectoryCreateTimestamp(const std::string& path);

    void InitNoConnectionWindow(int torrelanceSeconds);
    void ShowDebugMenu();
    void SetShadowDistanceOverride(float value);
    void ClearShadowDistanceOverride();

    // Level hooks and the interstitial policy.
    void OnLevelStart(bool sendEvent);
    void OnLevelEnd(bool sendEvent);
    void OnPastLevelEnd(bool sendEvent);
    void OnLevelFail(bool sendEvent);
    void OnPastLevelFail(bool sendEvent);
    Engine::Routine CoTryShowInterstitial(float interval, std::optional<std::string> placement);
    void ResetInterstitialTimer() { interstitialTimer = 0.f; }
    Engine::Routine CoShowRewarded();
    void LoadRewarded();
    void OnPurchase(const StoreItem& item);
    bool LastRewardedReceived() const;
    bool RewardedReady() const;
    bool InterstitialReady() const;
    bool AdPlaying() const;
    void HideBanner();
    void ShowMediationDebugger();
    void ShowCreativeDebugger();
    void RequestInAppReviewForDebug();

    // Resolution auto-scaling.
    /// One notch down, the current configuration and one notch up, with the expected frame rate
    /// and the weight of each choice (its score raised to resoScorePower).
    struct ResolutionCandidate {
        float dpi;
        int msaa;
        bool shadowCascadeEnabled;
        float expectedFps;
        float weight;
    };
    struct ResolutionCandidates {
        ResolutionCandidate down;
        ResolutionCandidate stay;
        ResolutionCandidate up;
    };
    void TryChangeResolution(double avgFrameTime, bool downOnly);
    /// The candidates of a decision at frame rate `fps` from the record's current configuration and
    /// estimate (after the estimate has taken the frame rate in). The candidates' dpi is their
    /// weighted dpi, the value a decision hands on.
    ResolutionCandidates CalcResolutionCandidates(float fps, float maxFps) const;
    float CalcScoreDpi(float dpi, int msaa, bool shadowCascaded) const;
    float CalcResoScore(float fps, float dpi, int msaa, bool shadowCascaded, float maxFps) const;
    void UpResolution(float& dpi, int& msaa, bool& shadowCascadeEnabled) const;
    void DownResolution(float& dpi, int& msaa, bool& shadowCascadeEnabled) const;
    void TryApplyResolution(float newDpi, int newMsaa, bool newShadowCascadeEnabled, float fps);
    /// Sets the render size and profile for a dpi; returns the dpi applied. Throws std::runtime_error
    /// when no render profile is configured.
    float ApplyResolution(float dpi, int msaa, bool shadowCascadeEnabled);
    /// The render scale (at most 1) and the rendered longer side that ApplyResolution would use for
    /// a dpi; nothing is applied.
    struct RenderScale {
        float scale;
        float longerSide;
    };
    RenderScale RenderScaleFor(float dpi) const;
    static int RoundUp4(int x) { return (x + 3) & ~3; }
    float ScreenDpi() const { return saveData.urpDpi; }
    int MsaaSamples() const { return saveData.msaa; }
    bool ShadowCascaded() const { return saveData.shadowCascadeEnabled; }
    bool HasHighPerformance() const { return saveData.urpDpi >= physicalDpi; }

    // A/B tests.
    void InitializeAbTests(const std::optional<std::vector<std::optional<AbTestEntry>>>& entries);
    void InitializeAbTest(const std::optional<AbTestEntry>& entry);
    AbTestValueList GetAbTestValueList() const { return AbTestValueList(&saveData.testGroupValues); }

    // Reporting.
    void OnLogReceived(const std::string& logString, const std::string& stackTrace, Engine::LogType type);
    void OnException(const std::string& logString, const std::string& stackTrace);
    void OnLowMemory();
    void CheckAdjustNewAttStatus() override;

    // Debug switches.
    void SetEnableFpsView(bool enabled);
    void SetEnableLevelMoveDebug(bool enabled);

    // Vibration (IVibrator).
    IVibrator& Vibrator() { return *this; }
    bool HasVibrator() const override;
    bool VibrationEnabled() const override { return saveData.vibrationEnabled; }
    void SetEnableVibration(bool enabled) override;
    void VibrateWeak() override;
    void VibrateStrong() override;

    // The player's sound switch and the pause.
    bool SoundEnabled() const { return saveData.soundEnabled; }
    /// Stores the switch and fades the sound manager's master level to it (silence while paused).
    void SetEnableSound(bool enabled);
    /// While paused the play clocks (total play time, level clock and frames, interstitial timer)
    /// stand still and the sound fades out; resuming fades it back in when the switch is on.
    void SetPaused(bool paused);
    bool Paused() const { return paused; }
    const SoundSwitch& GetSoundSwitch() const { return soundSwitch; }

    // Properties.
    Engine::Ref<Quelt::SoundManager> SoundManager() const { return soundManager; }
    float InterstitialTimer() const { return interstitialTimer; }
    float LevelTime() const { return levelTime; }
    int LevelFrames() const { return levelFrames; }
    bool LastInterstitialShown() const { return lastInterstitialShown; }
    void SetLastInterstitialShown(bool value) { lastInterstitialShown = value; }
    int BuildVersion() const { return buildVersion; }
    void SetBuildVersion(int value) { buildVersion = value; }
    const std::function<void()>& OnPrevLevelButton() const { return onPrevLevelButton; }
    void SetOnPrevLevelButton(std::function<void()> callback) { onPrevLevelButton = std::move(callback); }
    const std::function<void()>& OnNextLevelButton() const { return onNextLevelButton; }
    void SetOnNextLevelButton(std::function<void()> callback) { onNextLevelButton = std::move(callback); }
    Analytics* GetAnalytics() const { return analytics.get(); }
    AdjustWrapper* GetAdjust() const;
    IFirebaseWrapper* GetFirebase() const { return firebase.get(); }
    int PhysicalWidth() const { return physicalWidth; }
    int PhysicalHeight() const { return physicalHeight; }
    float PhysicalDpi() const { return physicalDpi; }
    /// True once the start routine has ended (the analytics SDK wrapper exists).
    bool Started() const { return started; }

    /// Sets the native screen directly (tests of the scaling without a full start).
    void SetPhysicalScreen(int width, int height, float dpi) {
        physicalWidth = width;
        physicalHeight = height;
        physicalDpi = dpi;
    }
    SaveData& MutableSaveData() { return saveData; }

private:
    Engine::Routine CoStart();
    /// Creates the analytics SDK wrapper and hands it, with the user properties, to the event queue.
    void AttachAnalyticsSdk();
    void UpdateShadowDistance();
    void ReportAttribution();
    void LevelEndEvent(const char* logPrefix, bool sendEvent, std::optional<std::string> customName);
    void StepClocks(float dt);
    void UpdateCanvas(float dt);
    void StepSound(float dt);

    bool lastInterstitialShown = false;
    int buildVersion = 0;
    std::function<void()> onPrevLevelButton;
    std::function<void()> onNextLevelButton;

    SaveData saveData;
    std::unique_ptr<Analytics> analytics;
    std::shared_ptr<IFirebaseWrapper> firebase;
    Engine::Ref<DebugMenuBase> debugMenu;
    Engine::Ref<AdjustWrapper> adjust;
    bool attributionSent = false;
    Engine::Ref<NoConnectionWindow> noConnectionWindow;
    Engine::Ref<FpsView> fpsView;
    float levelTime = 0.f;
    int levelFrames = 0;
    int physicalWidth = 0;
    int physicalHeight = 0;
    float physicalDpi = 0.f;
    float interstitialTimer = 0.f;
    float shadowDistanceOverride = 0.f;
    std::optional<std::vector<std::optional<AbTestEntry>>> lastSetAbTestEntries;
    bool onceSaveDataReseted = false;
    bool started = false;
    bool paused = false;
    SoundSwitch soundSwitch;
    Engine::Log::ListenerId logListener = 0;
};

template <class T> bool SystemService::SaveUserData(const T& data) {
    try {
        saveData.userData = Engine::Json::Write(data);
    } catch (const std::exception& e) {
        Runtime().Log().Exception(e);
        return false;
    }
    Save();
    return true;
}

template <class T> T SystemService::LoadUserData() {
    T value{};
    if (saveData.userData.empty()) {
        return value;
    }
    if (auto read = Engine::Json::Read(saveData.userData, value); !read) {
        Runtime().Log().Error("SystemService.LoadUserData: " + read.ErrorMessage());
        return T{};
    }
    return value;
}

} // namespace Quelt::HyperCasual
