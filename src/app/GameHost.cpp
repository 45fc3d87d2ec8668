#include "app/GameHost.h"

#include "ads/NoConnectionWindow.h"
#include "analytics/Analytics.h"
#include "app/DataFolderLock.h"
#include "app/GameScene.h"
#include "app/WindowRun.h"
#include "files/SaveDataPathUtil.h"
#include "game/Autopilot.h"
#include "game/HumanBodyMesh.h"
#include "game/Level.h"
#include "game/Main.h"
#include "game/StandInLevelTimer.h"
#include "platform/audio/AudioDeviceChoice.h"
#include "platform/core/Runtime.h"
#include "platform/core/SettingsStore.h"
#include "platform/fs/AssetsDirectory.h"
#include "platform/host/HeadlessHost.h"
#include "platform/host/window/InputScript.h"
#include "platform/host/window/InputScriptPlayer.h"
#include "platform/host/window/SdlLocales.h"
#include "platform/render/NullRenderer.h"
#include "platform/sdk/LocalAdNetwork.h"
#include "platform/sdk/LocalAnalyticsSdk.h"
#include "platform/sdk/LocalAttributionSdk.h"
#include "platform/sdk/LocalReviewService.h"
#include "platform/sdk/Reachability.h"
#include "platform/sdk/VibrationSdk.h"
#include "service/SystemService.h"
#include "service/Vibrator.h"

#include <fmt/format.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

namespace App {
namespace {

Engine::RuntimeSettings MakeRuntimeSettings(const Options& options, const std::string& dataDirectory) {
    Engine::RuntimeSettings settings;
    settings.dataDirectory = dataDirectory;
    settings.resourceDirectory = AssetsDirectory() + "/Resources";
    settings.seed = options.seed;
    settings.logFile = dataDirectory + "/mosquito.log";
    settings.echoLog = options.verbose;
    settings.systemLanguage =
        Engine::Application::DetectSystemLanguage(Engine::SdlPreferredLocales(), std::getenv("LC_ALL"),
                                                  std::getenv("LC_MESSAGES"), std::getenv("LANG"));
    settings.display = {options.screenWidth,
                        options.screenHeight,
                        options.dpi,
                        {static_cast<std::uint32_t>(options.refreshHz), 1}};
    return settings;
}

void AddLocalSdks(Engine::Runtime& runtime, const Options& options, const std::string& dataDirectory) {
    Sdk::LocalAnalyticsSettings analytics;
    analytics.storePath = dataDirectory + "/" + std::string(Sdk::LocalAnalyticsSdk::kStoreFileName);
    if (options.analyticsUnavailable) {
        analytics.reportedStatus = Sdk::DependencyStatus::UnavailableOther;
    }
    // A headless run supplies every frame's time, so its SDKs answer on that clock: the run depends
    // on its seed and options, not on how fast the machine opens its stores (the check's answer
    // comes after a time drawn from the seed, as a device's would vary). A window follows the wall
    // clock, and so do the answers there.
    const Sdk::AnswerClock answerClock =
        options.headless ? Sdk::AnswerClock::GameTime : Sdk::AnswerClock::WallTime;
    Engine::Random answerDelays(options.seed ^ 0x616e73776572ULL);
    analytics.answerClock = answerClock;
    analytics.checkSeconds = static_cast<double>(answerDelays.Range(0.1f, 0.6f));
    runtime.AddSystem<Sdk::LocalAnalyticsSdk>(runtime.Log(), runtime.Dispatcher(), runtime.Time(), analytics);

    Sdk::LocalAttributionSettings attribution;
    attribution.storePath = dataDirectory + "/" + std::string(Sdk::LocalAttributionSdk::kStoreFileName);
    attribution.attributionDelaySeconds = options.attributionDelay;
    attribution.answerClock = answerClock;
    runtime.AddSystem<Sdk::LocalAttributionSdk>(runtime.Log(), runtime.Dispatcher(), runtime.Time(),
                                                attribution);

    Sdk::LocalAdNetworkSettings ads;
    ads.fillRate = static_cast<float>(options.adFill);
    ads.loadLatencySeconds = static_cast<float>(options.adLatency);
    ads.adSeconds = static_cast<float>(options.adSeconds);
    if (!options.country.empty()) {
        ads.countryCode = options.country;
    }
    ads.seed = options.seed;
    runtime.AddSystem<Sdk::LocalAdNetwork>(runtime, ads);

    runtime.AddSystem<Sdk::LocalReviewService>(runtime, Sdk::LocalReviewSettings{});
    // A headless run's device is online unless --offline says otherwise, whatever this machine's
    // network: the run depends on its options, and a machine without one does not hold it in the
    // no-connection window. A window (a player's device) asks the machine.
    if (!options.headless || options.offline) {
        Sdk::ReachabilitySettings reachability;
        reachability.offline = options.offline;
        runtime.AddSystem<Sdk::Reachability>(runtime, reachability);
    }
}

/// Whether anything steers the mosquito in a run that nobody plays (headless, or SDL's offscreen window):
/// the autopilot or an input script. Empty when something does; otherwise what to tell the user.
std::string NothingSteers(const Options& options, bool autopilot) {
    const bool player = !options.headless && !options.offscreen;
    if (player || autopilot || !options.inputScriptPath.empty() || options.standInLevels) {
        return {};
    }
    return "nothing steers this run: the autopilot is off and no input script is given, so the mosquito "
           "stays where it starts (add --autopilot or --input FILE)";
}

// Ctrl+C, a polite kill or a closed terminal ends the run after the current frame, so that the stores
// are flushed.
std::atomic<bool> interrupted{false};
extern "C" void OnInterrupt(int) {
    interrupted.store(true);
}

/// Routes those signals to `interrupted` for its lifetime, and ignores SIGPIPE: a closed stdout
/// makes a write fail with EPIPE instead of killing the process with the stores unflushed.
class InterruptHandlers {
public:
    InterruptHandlers() {
        interrupted.store(false);
        for (const int signal : kSignals) {
            std::signal(signal, OnInterrupt);
        }
        std::signal(SIGPIPE, SIG_IGN);
    }
    ~InterruptHandlers() {
        for (const int signal : kSignals) {
            std::signal(signal, SIG_DFL);
        }
    }
    InterruptHandlers(const InterruptHandlers&) = delete;
    InterruptHandlers& operator=(const InterruptHandlers&) = delete;

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
};

} // namespace

int RunGame(const Options& options) {
    // Installed before any store opens: a polite kill at any moment of the start-up ends the run
    // after its first frame with the stores closed, instead of killing it with them open.
    const InterruptHandlers interruptHandlers;
    // The autopilot plays headless runs and their pictures; in a window the player does (--autopilot
    // lets it play there too).
    const bool windowed = !options.headless || !options.screenshotPath.empty();
    const bool autopilot = options.autopilot.value_or(!windowed || options.headless);
    if (const std::string nobody = NothingSteers(options, autopilot); !nobody.empty()) {
        std::fprintf(stderr, "mosquito: %s\n", nobody.c_str());
        if (options.levels) {
            // Counting level passes that cannot come would run for ever.
            std::fprintf(stderr, "mosquito: --levels needs something that plays the levels\n");
            return 2;
        }
    }
    std::shared_ptr<Engine::InputScriptPlayer> inputScript;
    if (!options.inputScriptPath.empty()) {
        auto script = Engine::ReadInputScript(options.inputScriptPath);
        if (!script) {
            std::fprintf(stderr, "mosquito: %s\n", script.ErrorMessage().c_str());
            return 2; // a broken script runs nothing of itself
        }
        inputScript = std::make_shared<Engine::InputScriptPlayer>(std::move(script.Value()));
    }
    if (!options.recordInputPath.empty() && !windowed) {
        std::fprintf(stderr, "mosquito: --record-input records a window's input; a headless run has none\n");
    }
    if (!options.headless) {
        // The human's skin is made while the stores open, the window opens and its shaders build,
        // not after: started as early as the run is known to draw.
        HumanBodyMesh::Prepare();
    }
    if (const auto assets = Engine::FindAssetsDirectory(); !assets) {
        std::fprintf(stderr, "mosquito: %s\n", assets.ErrorMessage().c_str());
        return 1;
    }
    const Engine::Result<std::string> folder = DataDirectoryFor(options.dataDirectory);
    if (!folder) {
        std::fprintf(stderr, "mosquito: %s\n", folder.ErrorMessage().c_str());
        return 1;
    }
    const std::string& dataDirectory = *folder;
    std::error_code error;
    std::filesystem::create_directories(dataDirectory, error);
    if (error) {
        std::fprintf(stderr, "mosquito: cannot create the data folder %s: %s\n", dataDirectory.c_str(),
                     error.message().c_str());
        return 1;
    }
    // Held until the run ends: a second game on the same folder would lose this one's progress.
    const Engine::Result<DataFolderLock> folderLock = DataFolderLock::Acquire(dataDirectory);
    if (!folderLock) {
        std::fprintf(stderr, "mosquito: %s\n", folderLock.ErrorMessage().c_str());
        return 1;
    }
    Quelt::SaveDataPathUtil::SetFolderPath(dataDirectory);

    Engine::Runtime runtime(MakeRuntimeSettings(options, dataDirectory));
    if (const std::string& unreadable = runtime.SettingsStore().Unreadable(); !unreadable.empty()) {
        // Playing on would start from level 0 and, once it can save, write over the stored progress.
        std::fprintf(stderr, "mosquito: cannot read the stored progress in %s (%s); not starting\n",
                     runtime.SettingsStore().Path().c_str(), unreadable.c_str());
        return 1;
    }
    runtime.Log().Info("System language: " +
                       Engine::Application::LanguageName(runtime.Application().systemLanguage));
    // The window (or the offscreen one for pictures) installs the GL renderer before anything asks.
    const GameWindow window = OpenGameWindow(runtime, options, inputScript);
    if (window.failed) {
        return 1;
    }
    Engine::InstallAudioDevice(runtime, Engine::AudioDeviceChoice::Loopback);
    if (!runtime.GetSystem<Engine::Renderer>()) {
        runtime.AddSystem<Engine::NullRenderer>(runtime); // headless: the scene model is walked, not drawn
    }
    AddLocalSdks(runtime, options, dataDirectory);
    // A save that starts failing is told at once on stderr: the log file may be on the same full disk.
    runtime.SettingsStore().SetSaveFailureListener([](const std::string& message) {
        std::fprintf(stderr, "mosquito: %s\n", message.c_str());
        std::fflush(stderr);
    });
    if (runtime.SettingsStore().ReadOnly() && !runtime.Log().Echo()) {
        // The store's warning went to the log file only; a player must hear it.
        std::fprintf(stderr,
                     "mosquito: %s cannot be written: playing from the stored progress, which this run will "
                     "not save\n",
                     runtime.SettingsStore().Path().c_str());
    }
    Sdk::LocalVibrationSdk vibration(runtime.Log(), false);
    Quelt::HyperCasual::Vibrator::SetPlugin(&vibration, &runtime.Log());

    GameScene scene;
    try {
        RegisterGameTemplates(runtime);
        GameSceneSettings sceneSettings;
        sceneSettings.levelSeconds = static_cast<float>(options.levelSeconds);
        sceneSettings.tapCursor = options.tapCursor;
        sceneSettings.useStandInLevels = options.standInLevels;
        sceneSettings.levelsDirectory = options.levelsDirectory;
        sceneSettings.onlyLevel = options.levelName;
        sceneSettings.autopilot = autopilot;
        sceneSettings.levelTimeLimit = static_cast<float>(options.levelTimeLimit);
        scene = BuildGameScene(runtime, sceneSettings);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mosquito: the game scene cannot be built: %s\n", e.what());
        Quelt::HyperCasual::Vibrator::SetPlugin(nullptr, nullptr);
        return 1;
    }

    // One line per finished level pass.
    Main& main = *scene.main;
    double passStart = 0.0;
    int outputError = 0; // errno of the first failed write to stdout
    main.onPassFinished = [&](const char* outcome, const Level& level) {
        std::string said = outcome;
        if (const auto* pilot = level.SceneObject().GetComponentInChildren<Autopilot>(true);
            pilot && pilot->TimedOut()) {
            said = fmt::format("not finished in {} s", pilot->timeLimit);
        }
        const Quelt::HyperCasual::SystemService& hub = *scene.systemService;
        const double now = runtime.Time().TimeSinceStart();
        // The level as a player counts it (a failed third level is level 3, not the two completed
        // before it) and by its name, since the list repeats.
        const std::string line =
            fmt::format("level {} ({}): {} in {:.2f} s, total play {:.1f} s, interstitial {}, review {}",
                        main.PassLevelNumber(), level.SceneObject().Name(), said, now - passStart,
                        hub.GetSaveData().totalPlayTime, hub.LastInterstitialShown() ? "shown" : "not shown",
                        hub.GetSaveData().reviewRequested ? "asked" : "not asked");
        runtime.Log().Info("Pass: " + line);
        errno = 0;
        const int written = std::printf("%s\n", line.c_str());
        if ((written < 0 || std::fflush(stdout) != 0) && outputError == 0) {
            // Nobody reads the progress any more (a closed pipe, a full disk): the run ends as on
            // SIGTERM, after this frame, with the stores flushed.
            outputError = errno != 0 ? errno : EIO;
        }
        passStart = now;
        if (options.levels && main.PassesFinished() >= *options.levels) {
            runtime.Application().Quit(); // before the next pass begins
        }
    };

    Engine::HeadlessRunSettings run;
    run.frames = options.frames.value_or(-1);
    run.frameTime = options.frameTime;
    if (inputScript && !window.host) {
        run.beforeFrame = [inputScript](Engine::Runtime& r, long long frame) {
            inputScript->FeedInput(r, frame);
        };
    }
    bool failed = false;
    // The no-connection window holds the game until the network is back, which nobody can bring about
    // in a run without a player (headless or offscreen): a run that counts level passes ends there,
    // saying so, instead of waiting for ever.
    bool heldOffline = false;
    const auto holdsOffline = [&] {
        if (heldOffline || !options.levels || !(options.headless || options.offscreen) ||
            !scene.noConnectionWindow || !scene.noConnectionWindow->Visible()) {
            return heldOffline;
        }
        heldOffline = true;
        errno = 0;
        const int written = std::printf("no-connection window: the device is offline and the game waits for "
                                        "the network; a run without a player ends here, after %d of %lld "
                                        "level passes\n",
                                        main.PassesFinished(), *options.levels);
        if ((written < 0 || std::fflush(stdout) != 0) && outputError == 0) {
            outputError = errno != 0 ? errno : EIO;
        }
        return true;
    };
    // A run without a player that a script steers has nobody left to play once the script has ended:
    // one that counts passes ends, saying so, when a level has then gone unfinished for as long as the
    // autopilot would be given.
    const bool scriptOnly = inputScript && !autopilot && (options.headless || options.offscreen);
    std::optional<std::pair<double, int>> scriptEnded; // game time and passes when the script ran out
    const auto scriptRanOut = [&] {
        if (!scriptOnly || !options.levels || !inputScript->Finished()) {
            return false;
        }
        const double now = runtime.Time().TimeSinceStart();
        if (!scriptEnded || scriptEnded->second != main.PassesFinished()) {
            scriptEnded = std::make_pair(now, main.PassesFinished());
            return false;
        }
        if (now - scriptEnded->first < options.levelTimeLimit) {
            return false;
        }
        std::printf(
            "input script: it ended at frame %lld and nothing steers the mosquito since; the run ends "
            "after %d of %lld level passes\n",
            inputScript->LastFrame(), main.PassesFinished(), *options.levels);
        std::fflush(stdout);
        return true;
    };
    const auto stop = [&] {
        if (main.FatalError()) {
            failed = true;
            return true;
        }
        return interrupted.load() || outputError != 0 ||
               (options.levels && main.PassesFinished() >= *options.levels) || holdsOffline() ||
               scriptRanOut();
    };
    const long long frames =
        window.host ? window.host->Run(stop) : Engine::HeadlessHost::Run(runtime, run, stop);
    const bool pictureFailed = !FinishGameWindow(window, options);
    Quelt::HyperCasual::Vibrator::SetPlugin(nullptr, nullptr);
    if (failed) {
        std::fprintf(stderr, "mosquito: configuration error: %s\n", main.FatalError()->c_str());
        return 1;
    }
    if (pictureFailed) {
        return 1;
    }
    if (outputError == 0) {
        errno = 0;
        const int written =
            std::printf("ran %lld frames, %d level passes, %.1f s of game time; data in %s\n", frames,
                        main.PassesFinished(), runtime.Time().TimeSinceStart(), dataDirectory.c_str());
        if (written < 0 || std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
            outputError = errno != 0 ? errno : EIO;
        }
    }
    // Failures are in the log file; a run without --verbose still says that there were some.
    const int problems =
        runtime.Log().Count(Engine::LogType::Error) + runtime.Log().Count(Engine::LogType::Exception);
    if (problems > 0 && !options.verbose) {
        std::fprintf(stderr, "mosquito: %d %s logged; see %s/mosquito.log\n", problems,
                     problems == 1 ? "error was" : "errors were", dataDirectory.c_str());
    }
    if (outputError != 0) {
        // The progress is saved as after SIGTERM, but whoever started the run did not get its output.
        std::fprintf(stderr, "mosquito: cannot write to stdout (%s); the run ended after %d level passes\n",
                     std::strerror(outputError), main.PassesFinished());
    }
    // Lost analytics records are said here too: the log that names them may be on the same full disk.
    bool recordsLost = false;
    if (const auto* analytics = runtime.GetSystem<Sdk::LocalAnalyticsSdk>()) {
        const Sdk::BatchWriterCounts counts = analytics->Counts();
        if (analytics->StoreUnusable()) {
            std::fprintf(stderr,
                         "mosquito: the analytics store %s could not be used: no event of this run is kept\n",
                         analytics->StorePath().c_str());
            recordsLost = true;
        } else if (counts.dropped + counts.refused > 0) {
            std::fprintf(stderr,
                         "mosquito: %llu of %llu analytics records of this run were not stored in %s\n",
                         static_cast<unsigned long long>(counts.dropped + counts.refused),
                         static_cast<unsigned long long>(counts.accepted + counts.refused),
                         analytics->StorePath().c_str());
            recordsLost = true;
        }
    }
    if (runtime.SettingsStore().LastSaveFailed()) {
        std::fprintf(stderr,
                     "mosquito: the last save to %s failed: the progress since the last save that worked "
                     "is not stored\n",
                     runtime.SettingsStore().Path().c_str());
        return 1;
    }
    return outputError != 0 || recordsLost ? 1 : 0;
}

} // namespace App
