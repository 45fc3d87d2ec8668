/*
 * Sets up, steps and shuts down one runtime. The constructor gets the log going first so that
 * later set-up can report to it, then opens the store, files and resources. Step advances the
 * shared clocks, then takes dispatcher, scene, systems and routines through their phases in a
 * fixed order. Quit does its work once; the destructor runs it before taking anything apart.
 */
#include "platform/core/Runtime.h"

#include "platform/core/Resources.h"
#include "platform/core/SettingsStore.h"
#include "platform/fs/FileSystem.h"

#include <algorithm>
#include <filesystem>

namespace Engine {

namespace {
std::string StorePath(const RuntimeSettings& settings) {
    return settings.dataDirectory.empty() ? std::string() : settings.dataDirectory + "/settings.sqlite";
}
} // namespace

Runtime::Runtime(RuntimeSettings runtimeSettings)
    : settings(std::move(runtimeSettings))
    , random(settings.seed)
    , screen(settings.display)
    , routines(time, log)
    , scene(*this) {
    log.SetEcho(settings.echoLog);
    if (!settings.logFile.empty() && !log.OpenFile(settings.logFile)) {
        // Lines that go nowhere are lost failures: without its file the log goes to stderr.
        log.SetEcho(true);
        log.Error("Log: cannot open the log file " + settings.logFile + "; logging to stderr instead");
    }
    dispatcher.SetExceptionHandler([this](std::exception_ptr exception) { log.Exception(exception); });

    application.version = settings.version;
    application.persistentDataPath = settings.dataDirectory;
    if (!settings.resourceDirectory.empty()) {
        // Both paths hang off the parent folder: "game/assets/Resources" gives "game/assets" and
        // "game/assets/StreamingAssets".
        application.dataPath = std::filesystem::path(settings.resourceDirectory).parent_path().string();
        application.streamingAssetsPath = application.dataPath + "/StreamingAssets";
    }
    application.systemLanguage = settings.systemLanguage;

    settingsStore = std::make_unique<Engine::SettingsStore>(
        settings.dataDirectory.empty() ? Engine::SettingsStore::OpenInMemory(log)
                                       : Engine::SettingsStore::Open(StorePath(settings), log));
    files = std::make_unique<Engine::FileSystem>(dispatcher);
    resources = std::make_unique<Engine::Resources>(settings.resourceDirectory, log, &dispatcher);
}

Runtime::~Runtime() {
    Quit();
    // Routines first: their frames may hold references into the scene.
    routines.StopAll();
    scene.DestroyAll();
    // A system's destructor may still call GetSystem. With the cache emptied and no longer filled,
    // it cannot get a kept pointer to a system that is already gone.
    keepFoundSystems = false;
    foundSystems.clear();
    systems.clear();
    dispatcher.RunPending();
}

void Runtime::Step(double realDeltaSeconds) {
    realDeltaSeconds = std::max(0.0, realDeltaSeconds);
    const float realDelta = static_cast<float>(realDeltaSeconds);
    time.unscaledDeltaTime = realDelta;
    time.unscaledTime += realDeltaSeconds;
    // The cap applies before the scale: 0.5 s with a maximum of 0.1 and a scale of 2 gives 0.2,
    // while the unscaled clock takes the full 0.5.
    const float capped = std::min(realDelta, time.maximumDeltaTime);
    const float frameDelta = capped * time.timeScale;
    time.deltaTime = frameDelta;
    time.time += static_cast<double>(frameDelta);

    routines.BeginFrame();
    dispatcher.RunPending();
    scene.RunStarts();

    // Fixed steps see the fixed step as their frame time.
    time.fixedAccumulator += static_cast<double>(frameDelta);
    const double step = static_cast<double>(time.fixedDeltaTime);
    // A delta of 0.05 with a step of 0.02 runs two steps and carries 0.01 over. The small
    // tolerance keeps rounding from delaying a step that is due; the step must be above zero for
    // the loop to end.
    while (time.fixedAccumulator + 1e-9 >= step) {
        time.fixedAccumulator -= step;
        time.fixedTime += step;
        time.inFixedStep = true;
        time.deltaTime = time.fixedDeltaTime;
        scene.RunFixedUpdate();
        ForEachSystem([&](RuntimeSystem& system) { system.FixedStep(time.fixedDeltaTime); });
        time.inFixedStep = false;
    }
    time.deltaTime = frameDelta;

    ForEachSystem([](RuntimeSystem& system) { system.EventSystem(); });
    scene.RunUpdate();
    routines.ResumeFramePass();
    ForEachSystem([&](RuntimeSystem& system) { system.Tweens(frameDelta); });
    scene.RunLateUpdate();
    ForEachSystem([](RuntimeSystem& system) { system.Render(); });
    routines.ResumeEndOfFramePass();
    scene.FlushDestroyed();
    ++time.frameCount;
    log.Flush(); // the frame's information lines reach the log file
}

void Runtime::Quit() {
    if (quit) {
        return;
    }
    // Set first, so a hook that calls Quit again returns at once.
    quit = true;
    // Components and systems go before the save, so settings they change here are part of it.
    scene.BroadcastApplicationQuit();
    ForEachSystem([](RuntimeSystem& system) { system.Shutdown(); });
    (void)settingsStore->Save(); // a failed save is logged by the store and kept pending
    log.Flush();
}

} // namespace Engine
