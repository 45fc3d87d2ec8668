#pragma once

#include "platform/core/Application.h"
#include "platform/core/Dispatcher.h"
#include "platform/core/Log.h"
#include "platform/core/ObjectTemplate.h"
#include "platform/core/Random.h"
#include "platform/core/RenderProfiles.h"
#include "platform/core/RoutineScheduler.h"
#include "platform/core/RuntimeSystem.h"
#include "platform/core/Scene.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace Engine {

class FileSystem;
class Resources;
class SettingsStore;

/// How a runtime is set up. Every field has a usable default; tests change what they need.
struct RuntimeSettings {
    /// Folder of the persistent data: the settings store, the log file and the SDKs' stores. Empty:
    /// nothing is written to disk (the settings store lives in memory).
    std::string dataDirectory;
    /// The resource folder (assets/Resources). Empty: only registered templates are found.
    std::string resourceDirectory;
    /// Seed of the runtime's random numbers.
    std::uint64_t seed = 0x6d6f73717569746fULL;
    DisplayMode display{};
    SystemLanguage systemLanguage = SystemLanguage::English;
    std::string version = "0.1.0";
    /// Write the log to this file ("" for none).
    std::string logFile;
    /// Echo the log to stderr.
    bool echoLog = false;
};

/// Everything a running game has: time, screen, application information, log, random numbers,
/// resources, the settings store, file I/O, render profiles, the main-thread dispatcher, the frame
/// routines, the scene, and the systems added by the host (physics, renderer, audio, SDKs). There are
/// no global singletons: a test builds as many runtimes as it likes. Main thread only, apart from the
/// dispatcher's Post and the log.
class Runtime {
public:
    explicit Runtime(RuntimeSettings settings = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    /// Runs one frame that took `realDeltaSeconds` of real time: time advance → dispatcher → Start
    /// for new components → fixed steps (FixedUpdate, physics) → event system → Update → routines
    /// waiting for a frame, seconds or a condition → tweens → LateUpdate → render → routines waiting
    /// for the end of the frame → deferred destruction → frame counter.
    void Step(double realDeltaSeconds);

    /// Ends the run: OnApplicationQuit for every component, the systems' Shutdown, and a flush of
    /// the settings store. Called once by the host (also by the destructor if the host did not).
    void Quit();

    Engine::Time& Time() { return time; }
    Engine::Log& Log() { return log; }
    Engine::Random& Random() { return random; }
    Engine::Dispatcher& Dispatcher() { return dispatcher; }
    Engine::Screen& Screen() { return screen; }
    Engine::Application& Application() { return application; }
    Engine::RenderProfiles& RenderProfiles() { return renderProfiles; }
    Engine::RoutineScheduler& Routines() { return routines; }
    Engine::Scene& Scene() { return scene; }
    Engine::SettingsStore& SettingsStore() { return *settingsStore; }
    Engine::Resources& Resources() { return *resources; }
    Engine::FileSystem& Files() { return *files; }
    const RuntimeSettings& Configuration() const { return settings; }

    /// Adds a system; the runtime owns it and calls its phases every frame from now on.
    template <class T, class... Args> T& AddSystem(Args&&... args) {
        auto system = std::make_unique<T>(std::forward<Args>(args)...);
        T& added = *system;
        systems.push_back(std::move(system));
        return added;
    }
    template <class T> T& AddSystem(std::unique_ptr<T> system) {
        T& added = *system;
        systems.push_back(std::move(system));
        return added;
    }
    /// The first system of type T, or null. Systems are only ever added, so the first one found
    /// stays the answer: it is kept, and later calls (every frame, from hot paths) find it without
    /// casting their way through the list again.
    template <class T> T* GetSystem() const {
        const void* type = &typeid(T);
        for (const FoundSystem& known : foundSystems) {
            if (known.type == type) {
                return static_cast<T*>(known.system);
            }
        }
        for (const auto& system : systems) {
            if (auto* found = dynamic_cast<T*>(system.get())) {
                if (keepFoundSystems) {
                    foundSystems.push_back({type, found});
                }
                return found;
            }
        }
        return nullptr;
    }

    /// Builds an object from a template (see Scene::Instantiate).
    SceneObject& Instantiate(const ObjectTemplate& objectTemplate, SceneObject* parent = nullptr,
                             bool keepWorldPose = false) {
        return scene.Instantiate(objectTemplate, parent, keepWorldPose);
    }
    /// Starts a routine that belongs to no component; it runs until it ends or is stopped.
    RoutineHandle StartRoutine(Routine routine) { return routines.Start(std::move(routine), nullptr); }

private:
    /// Runs one phase of every system; a system that throws is logged and the others still run.
    template <class F> void ForEachSystem(F&& phase) {
        // Index loop: a system may add another while it runs.
        for (std::size_t i = 0; i < systems.size(); ++i) {
            try {
                phase(*systems[i]);
            } catch (...) {
                log.Exception(std::current_exception());
            }
        }
    }

    RuntimeSettings settings;
    Engine::Log log;
    Engine::Dispatcher dispatcher;
    Engine::Time time;
    Engine::Random random;
    Engine::Screen screen;
    Engine::Application application;
    Engine::RenderProfiles renderProfiles;
    std::unique_ptr<Engine::SettingsStore> settingsStore;
    std::unique_ptr<Engine::FileSystem> files;
    std::unique_ptr<Engine::Resources> resources;
    std::vector<std::unique_ptr<RuntimeSystem>> systems;
    struct FoundSystem {
        const void* type; // &typeid(T)
        void* system;     // the T* GetSystem<T> found
    };
    mutable std::vector<FoundSystem> foundSystems;
    bool keepFoundSystems = true; // off while the systems are destroyed
    Engine::RoutineScheduler routines;
    Engine::Scene scene;
    bool quit = false;
};

} // namespace Engine
